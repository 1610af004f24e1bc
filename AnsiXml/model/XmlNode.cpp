// The common part of every node: links, names, values, ownership, copies and
// the move between name tables.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "model/XmlFormats.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Lifetime -----------------------------------------------------------------

// A document counts its table itself; the arena of a node counts it for all
// its nodes.
TXmlNode::~TXmlNode() {
    if (!HasFlag(BranchFlag)) ReleaseContent();  // a branch let go of its own store as it went
    if (!InArena()) NameTableObj->Release();
}

void TXmlNode::ReleaseContent() noexcept {
    if (TXmlNodeList* list = MadeChildList()) {
        list->Disown();  // before the list goes: its children may outlive it
        list->ReleaseLinkFrom(Arena());
    } else {
        ClearChildren();
    }
    TXmlAttrData* attrs = Attrs();
    for (int32_t i = 0; i < AttrCount_; ++i)
        attrs[i].~TXmlAttrData();
    FreeMemory(attrs, sizeof(TXmlAttrData) * static_cast<size_t>(AttrCapacity()));
    ForgetSideStore();
}

// ---- Store ----------------------------------------------------------------------

// A leaf lies in an arena, as every node but a document does.
TXmlNodeStore& TXmlNode::MakeLeafStore() {
    auto* store = static_cast<TXmlNodeStore*>(ArenaOf(this).MakeSideRecord(this, sizeof(TXmlNodeStore)));
    SetFlag(SideStoreFlag, true);
    return *store;
}

TXmlNodeStore* TXmlNode::LeafStore() noexcept {
    if (!HasFlag(SideStoreFlag)) return nullptr;
    return static_cast<TXmlNodeStore*>(ArenaOf(this).FindSideRecord(this));
}

void TXmlNode::ForgetSideStore() noexcept {
    if (HasFlag(SideStoreFlag)) ArenaOf(this).ForgetSideRecord(this, sizeof(TXmlNodeStore));
}

// ---- Children -----------------------------------------------------------------

TXmlNodeList& TXmlNode::ChildList() {
    if (TXmlNodeList* list = MadeChildList()) return *list;
    return MakeChildList(HasChildren() ? 1 : 0);
}

// A single child moves into the new list with its link: both lie in the
// node's arena, so no count changes.
TXmlNodeList& TXmlNode::MakeChildList(int32_t capacity) {
    TXmlNodeStore& store = NeedStore();
    auto* list = MakeObject<TXmlNodeList>(Arena(), this);
    list->SetFirstLink();  // a link from its own arena, or from a document to its heap list
    try {
        list->Reserve(capacity);
    } catch (...) {
        list->ReleaseLinkFrom(Arena());
        throw;
    }
    if (HasChildren()) list->TakeOver(ChildAt(0));
    store.Children_ = reinterpret_cast<uintptr_t>(list);
    return *list;
}

// As a list lets go of a node: the Parent goes only when it names this node.
void TXmlNode::ClearChildren() noexcept {
    if (TXmlNodeList* list = MadeChildList()) {
        list->Clear();
        return;
    }
    if (!HasChildren()) return;
    TXmlNode* child = ChildAt(0);
    Store()->Children_ = SingleChildTag;
    if (child->Parent == this) child->Parent = nullptr;
    child->ReleaseLinkFrom(Arena());
}

// A node on the heap (a document) always keeps a list: DropContent counts
// the links of its list.
void TXmlNode::MakeFirstChildRoom(int32_t hint) {
    TXmlNodeList* list = MadeChildList();
    if (list == nullptr) {
        if (!HasChildren() && hint <= 1 && InArena()) {
            NeedStore();  // the room of a single child
            return;
        }
        list = &MakeChildList(HasChildren() ? std::max(hint, GrowCapacity(1)) : hint);
    } else {
        list->Reserve(hint);
    }
    list->MakeRoom();
}

void TXmlNode::ReplaceNameTable(TXmlNameTable& table) {
    if (InArena()) {
        ArenaOf(this).UseTable(table);
    } else {
        table.AddRef();
        NameTableObj->Release();
    }
    NameTableObj = &table;
}

void TXmlNode::FreeMemory(const void* block, size_t bytes) noexcept {
    if (block == nullptr) return;
    if (InArena()) {
        ArenaOf(this).Forget(block, bytes);
    } else {
        ::operator delete(const_cast<void*>(block));
    }
}

// The arena goes whole: only heap memory is freed, nothing is released.
void TXmlNode::Finalise() noexcept {
    TXmlAttrData* attrs = Attrs();
    for (int32_t i = 0; i < AttrCount_; ++i)
        attrs[i].Value.Clear();
    FinaliseOwn();
}

// ---- Plain reads --------------------------------------------------------------

XmlPtr<IXmlNameTable> TXmlNode::NameTable() {
    return XmlPtr<IXmlNameTable>(NameTableObj);
}

std::string TXmlNode::NodeName() {
    return NameTableObj->IdToName(NodeNameId());
}

XmlPtr<IXmlNode> TXmlNode::ParentNode() {
    return Parent ? Parent->Intf() : nullptr;
}

TXmlDocument* TXmlNode::OwnerDocumentObject() noexcept {
    for (TXmlNode* node = this; node != nullptr; node = node->Parent) {
        if (TXmlDocument* document = node->DocumentObject()) return document;
    }
    return nullptr;
}

XmlPtr<IXmlDocument> TXmlNode::OwnerDocument() {
    TXmlDocument* document = OwnerDocumentObject();
    return document ? XmlPtr<IXmlDocument>(document) : nullptr;
}

bool TXmlNode::KeepsWhitespace() noexcept {
    TXmlDocument* document = OwnerDocumentObject();
    return document ? document->KeepWhitespace_ : DefaultKeepWhitespace;
}

XmlPtr<IXmlNodeList> TXmlNode::ChildNodes() {
    return XmlPtr<IXmlNodeList>(&ChildList());
}

// ---- Values -------------------------------------------------------------------

ValueKind TXmlNode::ValueType() {
    return ValueKind::String;
}

XmlValue TXmlNode::NodeValue() {
    return XmlValue::FromString(Text());
}

void TXmlNode::SetNodeValue(const XmlValue& value) {
    SetText(ValuePlainText(value));
}

std::string TXmlNode::Xml() {
    std::string out;
    XmlFormats().WriteXml(*this, out);
    return out;
}

// Joined text: the non-empty texts of the element, text and CDATA nodes below,
// in document order, with one blank between two. A child element with
// children contributes its own joined text, which is the same sequence, so the
// walk goes down the tree with an explicit stack.
std::string TXmlNode::JoinedChildText() {
    std::string result;
    auto add = [&result](const std::string& part) {
        if (part.empty()) return;
        if (!result.empty()) result += ' ';
        result += part;
    };
    struct TFrame {
        TXmlNode* Node;
        int32_t Next;
    };
    std::vector<TFrame> stack;
    if (HasChildren()) stack.push_back({this, 0});
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (frame.Next >= frame.Node->ChildCount()) {
            stack.pop_back();
            continue;
        }
        TXmlNode* child = frame.Node->ChildAt(frame.Next++);
        switch (child->NodeType()) {
            case ELEMENT_NODE:
                if (child->HasChildren()) {
                    stack.push_back({child, 0});
                } else {
                    add(child->Text());
                }
                break;
            case TEXT_NODE:
            case CDATA_SECTION_NODE:
                add(child->Text());
                break;
            default:
                break;
        }
    }
    return result;
}

// ---- Copies -------------------------------------------------------------------

void TXmlNode::CopyAttributesFrom(const TXmlNode& other) {
    if (other.AttrCount_ == 0) return;
    const auto count = static_cast<size_t>(other.AttrCount_);
    TXmlNodeStore& store = NeedStore();
    store.Attrs_ = static_cast<TXmlAttrData*>(AllocateMemory(sizeof(TXmlAttrData) * count));
    store.AttrCapacity_ = other.AttrCount_;
    TXmlArena* arena = Arena();
    const TXmlAttrData* from = other.Attrs();
    for (int32_t i = 0; i < other.AttrCount_; ++i) {
        const TXmlAttrData& attr = from[i];
        new (&store.Attrs_[i]) TXmlAttrData{attr.NameId, arena ? arena->Copy(attr.Value) : attr.Value};
        AttrCount_ = i + 1;
    }
}

// A deep copy walks the source with an explicit stack of (source, copy)
// pairs; the copies of a node's children go to the arena of the node's copy.
XmlPtr<IXmlNode> TXmlNode::CloneNode(bool deep) {
    TXmlNode* rootCopy = CloneShallow(DocumentObject() ? nullptr : &CreationArena());
    XmlPtr<IXmlNode> result(rootCopy->Intf());
    if (!deep || !HasChildren()) return result;
    std::vector<std::pair<TXmlNode*, TXmlNode*>> stack{{this, rootCopy}};
    while (!stack.empty()) {
        auto [source, copy] = stack.back();
        stack.pop_back();
        TXmlArena& arena = copy->CreationArena();
        for (int32_t i = 0; i < source->ChildCount(); ++i) {
            TXmlNode* child = source->ChildAt(i);
            TXmlNode* childCopy = child->CloneShallow(&arena);
            XmlPtr<IXmlNode> hold(childCopy->Intf());
            copy->ChildList().Insert(childCopy, -1);
            if (child->HasChildren()) stack.emplace_back(child, childCopy);
        }
    }
    return result;
}

// ---- Moving to another name table ---------------------------------------------

// Translates every name id of the subtree into the target table. Each source
// table's map is built once for the whole move, covering all of its ids.
void TXmlNode::MoveToNameTable(TXmlNameTable& table) {
    struct TMap {
        TXmlNameTable* Source;
        std::vector<int32_t> Ids;
    };
    std::vector<TMap> maps;
    auto mapFor = [&](TXmlNameTable* source) -> const std::vector<int32_t>& {
        for (const TMap& map : maps) {
            if (map.Source == source) return map.Ids;
        }
        TMap map{source, std::vector<int32_t>(static_cast<size_t>(source->NameCount()))};
        for (int32_t id = 0; id < source->NameCount(); ++id)
            map.Ids[static_cast<size_t>(id)] = table.NameToId(source->Name(id));
        maps.push_back(std::move(map));
        return maps.back().Ids;
    };
    auto translate = [](const std::vector<int32_t>& ids, int32_t id) {
        return id >= 0 && static_cast<size_t>(id) < ids.size() ? ids[static_cast<size_t>(id)] : id;
    };

    std::vector<TXmlNode*> stack{this};
    while (!stack.empty()) {
        TXmlNode* node = stack.back();
        stack.pop_back();
        if (node->NameTableObj == &table) continue;
        const std::vector<int32_t>& ids = mapFor(node->NameTableObj);
        node->SetNodeNameId(translate(ids, node->NodeNameId()));
        TXmlAttrData* attrs = node->Attrs();
        for (int32_t i = 0; i < node->AttrCount_; ++i)
            attrs[i].NameId = translate(ids, attrs[i].NameId);
        node->ReplaceNameTable(table);
        for (int32_t i = node->ChildCount() - 1; i >= 0; --i)
            stack.push_back(node->ChildAt(i));
    }
}

}  // namespace AnsiXml
