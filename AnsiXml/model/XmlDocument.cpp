// The document: its element, new content, and the factory of its nodes.
#include "AnsiXml/XmlError.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Content ------------------------------------------------------------------

void TXmlDocument::SetText(std::string_view text) {
    auto* node = new TXmlText(*NameTableObj, XmlValue::FromString(text));
    XmlPtr<IXmlText> hold(node);
    TXmlNodeList& children = ChildList();
    children.Clear();
    children.Insert(node, -1);
}

TXmlNode* TXmlDocument::CloneShallow() {
    return new TXmlDocument(*NameTableObj);
}

XmlPtr<IXmlElement> TXmlDocument::DocumentElement() {
    TXmlNodeList& children = ChildList();
    for (int32_t i = 0; i < children.Size(); ++i) {
        TXmlNode* child = children.Get(i);
        if (child->NodeType() == ELEMENT_NODE) return child->AsElement();
    }
    return nullptr;
}

void TXmlDocument::ClearContent() {
    RemoveAllChildren();
    RemoveAllAttributes();
}

TXmlNameTable& TXmlDocument::ReplaceWithFreshNameTable() {
    auto* table = new TXmlNameTable(4096);
    ReplaceNameTable(*table);
    return *table;
}

XmlPtr<IXmlElement> TXmlDocument::NewDocumentById(std::string_view version, std::string_view encoding,
                                                  int32_t rootNameId) {
    TXmlNodeList& children = ChildList();
    children.Clear();
    std::string data = "version=\"";
    data.append(version);
    data += "\" encoding=\"";
    data.append(encoding.empty() ? DefaultEncoding : encoding);
    data += '"';
    auto* declaration = new TXmlProcessingInstruction(*NameTableObj, NameTableObj->XmlId, data);
    XmlPtr<IXmlNode> holdDeclaration(declaration->Intf());
    children.Insert(declaration, 0);
    auto* root = new TXmlElement(*NameTableObj, rootNameId);
    XmlPtr<IXmlElement> result(root);
    children.Insert(root, 1);
    return result;
}

XmlPtr<IXmlElement> TXmlDocument::NewDocument(std::string_view version, std::string_view encoding,
                                              std::string_view rootName) {
    return NewDocumentById(version, encoding, NameTableObj->NameToId(rootName));
}

// ---- Factory ------------------------------------------------------------------

XmlPtr<IXmlElement> TXmlDocument::CreateElementById(int32_t nameId) {
    return XmlPtr<IXmlElement>(new TXmlElement(*NameTableObj, nameId));
}

XmlPtr<IXmlElement> TXmlDocument::CreateElement(std::string_view name) {
    return CreateElementById(NameTableObj->NameToId(name));
}

XmlPtr<IXmlText> TXmlDocument::CreateText(std::string_view text) {
    return XmlPtr<IXmlText>(new TXmlText(*NameTableObj, XmlValue::FromString(text)));
}

XmlPtr<IXmlCDATASection> TXmlDocument::CreateCDATASection(std::string_view text) {
    return XmlPtr<IXmlCDATASection>(new TXmlCDATASection(*NameTableObj, text));
}

XmlPtr<IXmlComment> TXmlDocument::CreateComment(std::string_view text) {
    return XmlPtr<IXmlComment>(new TXmlComment(*NameTableObj, text));
}

XmlPtr<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstruction(std::string_view target,
                                                                            std::string_view data) {
    return CreateProcessingInstructionById(NameTableObj->NameToId(target), data);
}

XmlPtr<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstructionById(int32_t targetId,
                                                                                std::string_view data) {
    return XmlPtr<IXmlProcessingInstruction>(new TXmlProcessingInstruction(*NameTableObj, targetId, data));
}

// ---- Library functions --------------------------------------------------------

XmlPtr<IXmlDocument> CreateXmlDocument(std::string_view rootName, std::string_view version, std::string_view encoding,
                                       const XmlPtr<IXmlNameTable>& nameTable) {
    TXmlNameTable* table = &DefaultNameTableObject();
    if (nameTable) {
        table = dynamic_cast<TXmlNameTable*>(nameTable->ImplementingObject());
        if (table == nullptr) RaiseInvalidCast();
    }
    XmlPtr<IXmlDocument> document(new TXmlDocument(*table));
    if (!rootName.empty()) document->NewDocument(version, encoding, rootName);
    return document;
}

XmlPtr<IXmlDocument> LoadXmlDocument(std::string_view fileName) {
    XmlPtr<IXmlDocument> document(new TXmlDocument(DefaultNameTableObject()));
    document->Load(fileName);
    return document;
}

}  // namespace AnsiXml
