// Child lists and selections: counted links, Parent links, growth.
#include <cstdlib>
#include <cstring>
#include <new>

#include "AnsiXml/XmlError.h"
#include "model/XmlFormats.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Lifetime -----------------------------------------------------------------

TXmlNodeList::~TXmlNodeList() {
    Clear();
    FreeItems();
}

// A list of an arena that holds a node of another arena, or of none, is
// finalised when its arena goes whole: it lets go of those nodes.
void TXmlNodeList::Finalise() noexcept {
    const TXmlArena& home = ArenaOf(this);
    for (int32_t i = 0; i < Count_; ++i) {
        TXmlNode* node = Items_[i];
        if (node->Arena() != &home) LetGo(node);
    }
}

// ---- Reading ------------------------------------------------------------------

XmlPtr<IXmlNode> TXmlNodeList::Item(int32_t index) {
    if (index < 0 || index >= Count_) RaiseXmlError("Ошибка получения элемента списка: индекс выходит за пределы");
    return Items_[index]->Intf();
}

// Each node is written as its own Xml would be.
std::string TXmlNodeList::Xml() {
    std::string out;
    IXmlFormats& formats = XmlFormats();
    for (int32_t i = 0; i < Count_; ++i)
        formats.WriteXml(*Items_[i], out);
    return out;
}

int32_t TXmlNodeList::IndexOf(const TXmlNode* node) const noexcept {
    for (int32_t i = 0; i < Count_; ++i) {
        if (Items_[i] == node) return i;
    }
    return -1;
}

// ---- Storage ------------------------------------------------------------------

// The entries of a list of an arena lie in it; those of a list on the heap
// on the heap.
void* TXmlNodeList::AllocateItems(int32_t capacity) {
    const size_t bytes = sizeof(TXmlNode*) * static_cast<size_t>(capacity);
    return InArena() ? ArenaOf(this).Allocate(bytes) : ::operator new(bytes);
}

void TXmlNodeList::FreeItems() noexcept {
    if (Items_ == nullptr) return;
    if (InArena()) {
        ArenaOf(this).Forget(Items_, sizeof(TXmlNode*) * static_cast<size_t>(Capacity_));
    } else {
        ::operator delete(Items_);
    }
}

void TXmlNodeList::Grow(int32_t capacity) {
    auto** items = static_cast<TXmlNode**>(AllocateItems(capacity));
    if (Count_ > 0) std::memcpy(items, Items_, sizeof(TXmlNode*) * static_cast<size_t>(Count_));
    FreeItems();
    Items_ = items;
    Capacity_ = capacity;
}

void TXmlNodeList::Reserve(int32_t capacity) {
    if (capacity > Capacity_) Grow(capacity);
}

// The list is the owner's before its entries are cut, so that nothing is
// lost should that fail.
TXmlNodeList& TXmlNodeList::MakeChildList(TXmlNode& owner, TXmlArena& arena, int32_t capacity) {
    auto* list = MakeObject<TXmlNodeList>(&arena, &owner);
    list->SetFirstLink();  // a link from its own arena
    owner.TakeChildList(*list);
    if (capacity > 0) {
        list->Items_ = static_cast<TXmlNode**>(arena.Allocate(sizeof(TXmlNode*) * static_cast<size_t>(capacity)));
        list->Capacity_ = capacity;
    }
    return *list;
}

// ---- Adding and removing ------------------------------------------------------

// A node of another arena (or of none) makes a list of an arena one to
// finalise, before anything changes.
void TXmlNodeList::NoteForeign(const TXmlNode& node) {
    if (InArena() && node.Arena() != &ArenaOf(this)) NeedsFinalising();
}

void TXmlNodeList::Adopt(TXmlNode* node) {
    const TXmlArena* home = Arena();
    node->AddLinkFrom(home);
    if (Owner_ == nullptr) return;
    node->Parent = Owner_;
    if (node->NameTableObj != Owner_->NameTableObj) node->MoveToNameTable(*Owner_->NameTableObj);
}

// A node that another list took later names that list's owner as its Parent,
// and keeps it.
void TXmlNodeList::LetGo(TXmlNode* node) noexcept {
    if (Owner_ != nullptr && node->Parent == Owner_) node->Parent = nullptr;
    node->ReleaseLinkFrom(Arena());
}

void TXmlNodeList::Insert(TXmlNode* node, int32_t index) {
    if (index < 0) index = Count_;
    NoteForeign(*node);
    if (Count_ == Capacity_) Grow(GrowCapacity(Capacity_));
    std::memmove(Items_ + index + 1, Items_ + index, sizeof(TXmlNode*) * static_cast<size_t>(Count_ - index));
    Items_[index] = node;
    ++Count_;
    Adopt(node);
}

void TXmlNodeList::Delete(int32_t index) {
    TXmlNode* node = Items_[index];
    std::memmove(Items_ + index, Items_ + index + 1, sizeof(TXmlNode*) * static_cast<size_t>(Count_ - index - 1));
    --Count_;
    LetGo(node);
}

void TXmlNodeList::Clear() noexcept {
    int32_t count = Count_;
    Count_ = 0;
    for (int32_t i = 0; i < count; ++i)
        LetGo(Items_[i]);
}

void TXmlNodeList::ForgetArena(const TXmlArena& arena) noexcept {
    int32_t count = Count_;
    Count_ = 0;
    for (int32_t i = 0; i < count; ++i) {
        TXmlNode* node = Items_[i];
        if (node->Arena() != &arena) LetGo(node);
    }
}

void TXmlNodeList::Disown() noexcept {
    for (int32_t i = 0; i < Count_; ++i) {
        if (Items_[i]->Parent == Owner_) Items_[i]->Parent = nullptr;
    }
    Owner_ = nullptr;
}

int32_t TXmlNodeList::Remove(TXmlNode* node) {
    int32_t index = IndexOf(node);
    if (index >= 0) Delete(index);
    return index;
}

void TXmlNodeList::SetItem(int32_t index, TXmlNode* node) {
    TXmlNode* old = Items_[index];
    if (old == node) return;
    NoteForeign(*node);
    Items_[index] = node;
    LetGo(old);
    Adopt(node);
}

}  // namespace AnsiXml
