// The document: the arena of its content, its element, new content, and the
// factory of its nodes.
#include "AnsiXml/XmlError.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- The arena of the content ---------------------------------------------------

// A child list that a caller still holds keeps its nodes (and with them the
// arena) after the document has gone; otherwise the content goes now.
TXmlDocument::~TXmlDocument() {
    if (MadeChildList() != nullptr && MadeChildList()->HeldElsewhere()) {
        if (Content_ != nullptr) std::exchange(Content_, nullptr)->Disown();
        return;
    }
    DropContent();
}

TXmlArena& TXmlDocument::CreationArena() {
    if (Content_ == nullptr) Content_ = &TXmlArena::Create();
    return *Content_;
}

// The document's list counts a link to each of its children from outside
// the arena. When those links and the document's ownership are all that
// refer into the arena (nothing else holds a node of it, and no caller holds
// the list), the arena goes whole and its nodes are not visited. Otherwise
// the children are let go one by one, which detaches every node that is held
// elsewhere, and the arena stays until its last outside reference goes.
void TXmlDocument::DropContent() noexcept {
    TXmlArena* arena = std::exchange(Content_, nullptr);
    TXmlNodeList* list = MadeChildList();  // a document holds its children in a list
    if (arena == nullptr) {
        if (list != nullptr) list->Clear();
        return;
    }
    uint32_t links = 0;
    if (list != nullptr) {
        for (int32_t i = 0; i < list->Size(); ++i) {
            TXmlNode* child = list->Get(i);
            if (child->InArena() && &ArenaOf(child) == arena) ++links;
        }
    }
    if (arena->OwnerOnly(links) && (list == nullptr || !list->HeldElsewhere())) {
        if (list != nullptr) list->ForgetArena(*arena);
        arena->DropWhole();
        return;
    }
    if (list != nullptr) list->Clear();
    arena->Disown();
}

// ---- Content ------------------------------------------------------------------

void TXmlDocument::SetText(std::string_view text) {
    TXmlNodeList& children = ChildList();
    DropContent();
    TXmlArena& arena = CreationArena();
    auto* node = MakeNode<TXmlText>(arena, *NameTableObj, arena.Text(text));
    XmlPtr<IXmlText> hold(node);
    children.Insert(node, -1);
}

TXmlNode* TXmlDocument::CloneShallow(TXmlArena*) {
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
    DropContent();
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
    DropContent();
    std::string data = "version=\"";
    data.append(version);
    data += "\" encoding=\"";
    data.append(encoding.empty() ? DefaultEncoding : encoding);
    data += '"';
    TXmlArena& arena = CreationArena();
    auto* declaration =
        MakeNode<TXmlProcessingInstruction>(arena, *NameTableObj, NameTableObj->XmlId, arena.Text(data));
    XmlPtr<IXmlNode> holdDeclaration(declaration->Intf());
    children.Insert(declaration, 0);
    auto* root = MakeNode<TXmlElement>(arena, *NameTableObj, rootNameId);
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
    return XmlPtr<IXmlElement>(MakeNode<TXmlElement>(CreationArena(), *NameTableObj, nameId));
}

XmlPtr<IXmlElement> TXmlDocument::CreateElement(std::string_view name) {
    return CreateElementById(NameTableObj->NameToId(name));
}

XmlPtr<IXmlText> TXmlDocument::CreateText(std::string_view text) {
    TXmlArena& arena = CreationArena();
    return XmlPtr<IXmlText>(MakeNode<TXmlText>(arena, *NameTableObj, arena.Text(text)));
}

XmlPtr<IXmlCDATASection> TXmlDocument::CreateCDATASection(std::string_view text) {
    TXmlArena& arena = CreationArena();
    return XmlPtr<IXmlCDATASection>(MakeNode<TXmlCDATASection>(arena, *NameTableObj, arena.Text(text)));
}

XmlPtr<IXmlComment> TXmlDocument::CreateComment(std::string_view text) {
    TXmlArena& arena = CreationArena();
    return XmlPtr<IXmlComment>(MakeNode<TXmlComment>(arena, *NameTableObj, arena.Text(text)));
}

XmlPtr<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstruction(std::string_view target,
                                                                            std::string_view data) {
    return CreateProcessingInstructionById(NameTableObj->NameToId(target), data);
}

XmlPtr<IXmlProcessingInstruction> TXmlDocument::CreateProcessingInstructionById(int32_t targetId,
                                                                                std::string_view data) {
    TXmlArena& arena = CreationArena();
    return XmlPtr<IXmlProcessingInstruction>(
        MakeNode<TXmlProcessingInstruction>(arena, *NameTableObj, targetId, arena.Text(data)));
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
