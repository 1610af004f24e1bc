// Tree editing and selection: adding, replacing and removing children, named
// children, selections, value paths, and an element's CDATA and base64 content.
#include <unordered_set>
#include <vector>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlNames.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

namespace {

// The not-supported failure of selections by anything but a plain name.
void CheckPlainName(std::string_view name) {
    if (!IsXmlName(name)) RaiseXmlError("Данная возможность не поддерживается AnsiXml");
}

// The node that is to become a child of parent, refused when parent is that
// node or stands below it: the tree would hold itself (never released, and
// written for ever).
TXmlNode* ChildFor(TXmlNode& parent, const XmlPtr<IXmlNode>& node) {
    TXmlNode* child = ToNode(node.Get());
    if (child->Contains(parent)) RaiseXmlError("Узел не может быть добавлен в собственное поддерево");
    return child;
}

}  // namespace

// ---- Adding and removing children --------------------------------------------

// A node may stand in several child lists (it is never taken out of one by
// being added to another), so the walk follows the child lists rather than
// the Parent links, and visits each node that has children once.
bool TXmlNode::Contains(const TXmlNode& node) const {
    if (&node == this) return true;
    if (!HasChildren()) return false;
    std::vector<const TXmlNode*> stack{this};
    std::unordered_set<const TXmlNode*> seen{this};
    while (!stack.empty()) {
        const TXmlNode& parent = *stack.back();
        stack.pop_back();
        for (int32_t i = 0; i < parent.ChildCount(); ++i) {
            const TXmlNode* child = parent.ChildAt(i);
            if (child == &node) return true;
            if (child->HasChildren() && seen.insert(child).second) stack.push_back(child);
        }
    }
    return false;
}

void TXmlNode::AppendChild(const XmlPtr<IXmlNode>& node) {
    ChildList().Insert(ChildFor(*this, node), -1);
}

void TXmlNode::InsertBefore(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& refChild) {
    TXmlNodeList& list = ChildList();
    int32_t position = refChild ? list.IndexOf(ToNode(refChild.Get())) : list.Size();
    list.Insert(ChildFor(*this, newChild), position);
}

void TXmlNode::ReplaceChild(const XmlPtr<IXmlNode>& newChild, const XmlPtr<IXmlNode>& oldChild) {
    TXmlNodeList& list = ChildList();
    int32_t position = list.IndexOf(ToNode(oldChild.Get()));
    if (position >= 0) list.SetItem(position, ChildFor(*this, newChild));
}

int32_t TXmlNode::RemoveChild(const XmlPtr<IXmlNode>& node) {
    return ChildList().Remove(ToNode(node.Get()));
}

// A document's content goes with its arena, whole when nothing else holds it.
void TXmlNode::RemoveAllChildren() {
    if (TXmlDocument* document = DocumentObject()) {
        document->DropContent();
        return;
    }
    ChildList().Clear();
}

// ---- New children -------------------------------------------------------------

XmlPtr<IXmlElement> TXmlNode::AppendElementById(int32_t nameId) {
    auto* element = MakeNode<TXmlElement>(CreationArena(), *NameTableObj, nameId);
    XmlPtr<IXmlElement> result(element);
    ChildList().Insert(element, -1);
    return result;
}

XmlPtr<IXmlElement> TXmlNode::AppendElement(std::string_view name) {
    return AppendElementById(NameTableObj->NameToId(name));
}

namespace {

// Appends a new node of a text-holding kind (text, CDATA, comment) with the
// text, made in the parent's creation arena.
template <class TNode, class TInterface>
XmlPtr<TInterface> AppendTextKind(TXmlNode& parent, std::string_view text) {
    TXmlArena& arena = parent.CreationArena();
    auto* node = MakeNode<TNode>(arena, *parent.NameTableObj, arena.Text(text));
    XmlPtr<TInterface> result(node);
    parent.ChildList().Insert(node, -1);
    return result;
}

}  // namespace

XmlPtr<IXmlText> TXmlNode::AppendText(std::string_view text) {
    return AppendTextKind<TXmlText, IXmlText>(*this, text);
}

XmlPtr<IXmlCDATASection> TXmlNode::AppendCDATA(std::string_view text) {
    return AppendTextKind<TXmlCDATASection, IXmlCDATASection>(*this, text);
}

XmlPtr<IXmlComment> TXmlNode::AppendComment(std::string_view text) {
    return AppendTextKind<TXmlComment, IXmlComment>(*this, text);
}

XmlPtr<IXmlProcessingInstruction> TXmlNode::AppendProcessingInstructionById(int32_t targetId, std::string_view data) {
    TXmlArena& arena = CreationArena();
    auto* node = MakeNode<TXmlProcessingInstruction>(arena, *NameTableObj, targetId, arena.Text(data));
    XmlPtr<IXmlProcessingInstruction> result(node);
    ChildList().Insert(node, -1);
    return result;
}

XmlPtr<IXmlProcessingInstruction> TXmlNode::AppendProcessingInstruction(std::string_view target,
                                                                        std::string_view data) {
    return AppendProcessingInstructionById(NameTableObj->NameToId(target), data);
}

// ---- Named children -----------------------------------------------------------

// A child's name id is one of its own table. A child that was added to a
// second parent on another table was moved to that one while it still stands
// here, so its name is compared as text.
bool TXmlNode::ChildHasName(TXmlNode& child, int32_t nameId) noexcept {
    if (child.NameTableObj == NameTableObj) return child.NodeNameId() == nameId;
    if (nameId < 0 || nameId >= NameTableObj->NameCount()) return false;
    const int32_t childId = child.NodeNameId();
    return childId >= 0 && child.NameTableObj->Name(childId) == NameTableObj->Name(nameId);
}

TXmlNode* TXmlNode::FindChildById(int32_t nameId) noexcept {
    for (int32_t i = 0; i < ChildCount(); ++i) {
        TXmlNode* child = ChildAt(i);
        if (ChildHasName(*child, nameId)) return child;
    }
    return nullptr;
}

std::string TXmlNode::GetChildText(std::string_view name, std::string_view defaultText) {
    return GetChildTextById(NameTableObj->NameToId(name), defaultText);
}

std::string TXmlNode::GetChildTextById(int32_t nameId, std::string_view defaultText) {
    TXmlNode* child = FindChildById(nameId);
    return child ? child->Text() : std::string(defaultText);
}

void TXmlNode::SetChildText(std::string_view name, std::string_view text) {
    SetChildTextById(NameTableObj->NameToId(name), text);
}

void TXmlNode::SetChildTextById(int32_t nameId, std::string_view text) {
    if (TXmlNode* child = FindChildById(nameId)) {
        child->SetText(text);
        return;
    }
    AppendElementById(nameId)->SetText(text);
}

XmlPtr<IXmlNode> TXmlNode::NeedChildById(int32_t nameId) {
    TXmlNode* child = FindChildById(nameId);
    if (child == nullptr) {
        RaiseXmlError(
            FillMessage("Ошибка: не найден дочерний элемент \"%s\".", {Cp1251ToUtf8(NameTableObj->IdToName(nameId))}));
    }
    return child->Intf();
}

XmlPtr<IXmlNode> TXmlNode::NeedChild(std::string_view name) {
    return NeedChildById(NameTableObj->NameToId(name));
}

XmlPtr<IXmlNode> TXmlNode::EnsureChildById(int32_t nameId) {
    if (TXmlNode* child = FindChildById(nameId)) return child->Intf();
    return AppendElementById(nameId);
}

XmlPtr<IXmlNode> TXmlNode::EnsureChild(std::string_view name) {
    return EnsureChildById(NameTableObj->NameToId(name));
}

// ---- Selections ---------------------------------------------------------------

XmlPtr<IXmlNodeList> TXmlNode::SelectNodes(std::string_view name) {
    CheckPlainName(name);
    TXmlNodeList& children = ChildList();
    int32_t nameId = NameTableObj->NameToId(name);
    auto* selection = new TXmlNodeList(nullptr);
    XmlPtr<IXmlNodeList> result(selection);
    for (int32_t i = 0; i < children.Size(); ++i) {
        TXmlNode* child = children.Get(i);
        if (child->NodeType() == ELEMENT_NODE && ChildHasName(*child, nameId)) selection->Insert(child, -1);
    }
    return result;
}

XmlPtr<IXmlNode> TXmlNode::SelectSingleNode(std::string_view name) {
    CheckPlainName(name);
    TXmlNodeList& children = ChildList();
    int32_t nameId = NameTableObj->NameToId(name);
    for (int32_t i = 0; i < children.Size(); ++i) {
        TXmlNode* child = children.Get(i);
        if (child->NodeType() == ELEMENT_NODE && ChildHasName(*child, nameId)) return child->Intf();
    }
    return nullptr;
}

XmlPtr<IXmlElement> TXmlNode::FindElement(std::string_view name, std::string_view attrName, const XmlValue& attrValue) {
    if (!HasChildListOrSingle()) return nullptr;
    int32_t nameId = NameTableObj->NameToId(name);
    int32_t attrId = NameTableObj->NameToId(attrName);
    for (int32_t i = 0; i < ChildCount(); ++i) {
        TXmlNode* child = ChildAt(i);
        if (child->NodeType() != ELEMENT_NODE || !ChildHasName(*child, nameId)) continue;
        TXmlAttrData* attr =
            child->FindAttr(child->NameTableObj == NameTableObj ? attrId : child->NameTableObj->NameToId(attrName));
        if (attr == nullptr) continue;
        try {
            if (ValuesEqual(attr->Value, attrValue)) return child->AsElement();
        } catch (const EXmlError&) {
            // A value that cannot be compared (a text that is no number) is
            // simply not the one searched for.
        }
    }
    return nullptr;
}

// ---- Value paths --------------------------------------------------------------

XmlValue TXmlNode::GetValue(std::string_view path) {
    if (path.empty()) return NodeValue();
    if (path.front() == '@') return GetVarAttribute(path.substr(1), XmlValue::FromString(""));
    XmlPtr<IXmlNode> child = SelectSingleNode(path);
    return child ? child->NodeValue() : XmlValue::FromString("");
}

void TXmlNode::SetValue(std::string_view path, const XmlValue& value) {
    if (path.empty()) {
        SetNodeValue(value);
    } else if (path.front() == '@') {
        SetVarAttribute(path.substr(1), value);
    } else {
        XmlPtr<IXmlNode> child = SelectSingleNode(path);
        if (!child) child = AppendElement(path);
        child->SetNodeValue(value);
    }
}

// ---- Element content ----------------------------------------------------------

void TXmlElement::RemoveTextContent() {
    TXmlNodeList& children = ChildList();
    for (int32_t i = children.Size() - 1; i >= 0; --i) {
        int32_t type = children.Get(i)->NodeType();
        if (type == TEXT_NODE || type == CDATA_SECTION_NODE) children.Delete(i);
    }
}

void TXmlElement::SetCDATA(std::string_view text) {
    RemoveTextContent();
    for (;;) {
        size_t end = text.find("]]>");
        if (end == std::string_view::npos) break;
        AppendCDATA(text.substr(0, end + 1));
        text.remove_prefix(end + 1);
    }
    AppendCDATA(text);
}

void TXmlElement::SetBinaryData(const void* buffer, int32_t size, int32_t lineLength) {
    RemoveTextContent();
    AppendText(EncodeBase64(buffer, size, lineLength));
}

std::string TXmlElement::BinaryData() {
    return DecodeBase64(Text());
}

}  // namespace AnsiXml
