// The arena: pages cut from both ends, large blocks beside them, values whose
// bytes lie in it, the tables its nodes use, and going whole.
#include "model/XmlArena.h"

#include <new>
#include <utility>

#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Making and going ---------------------------------------------------------

// The arena lies in its own first page, after the page's head.
TXmlArena& TXmlArena::Create() {
    void* page = TakeXmlPage();
    auto* head = static_cast<TPageHead*>(page);
    MarkUsable(head, sizeof(TPageHead) + sizeof(TXmlArena));
    auto* arena = new (head + 1) TXmlArena(head);
    head->Arena = arena;
    head->Next = nullptr;
    return *arena;
}

TXmlArena::TXmlArena(TPageHead* first) noexcept : Pages_(first) {
    Low_ = reinterpret_cast<char*>(first) + ((sizeof(TPageHead) + sizeof(TXmlArena) + 15) & ~size_t{15});
    High_ = reinterpret_cast<char*>(first) + XmlPageSize;
}

// The objects that hold something outside the arena let go of it; then the
// tables, the large blocks and the pages go. Nothing refers to the arena any
// more, so nothing of it is visited beyond those objects.
void TXmlArena::Free() noexcept {
    std::unordered_set<TXmlBase*>* finalise;
    {
        std::lock_guard<std::mutex> lock(Lock_);
        finalise = std::exchange(Finalise_, nullptr);
    }
    if (finalise != nullptr) {
        for (TXmlBase* object : *finalise)
            object->Finalise();
        delete finalise;
    }
    delete SideRecords_;  // after finalising, which may read the records
    for (TXmlNameTable* table : Tables_)
        table->Release();
    for (TLargeHead* large = Large_; large != nullptr;) {
        TLargeHead* next = large->Next;
        ::operator delete(large);
        large = next;
    }
    TPageHead* pages = Pages_;
    this->~TXmlArena();
    while (pages != nullptr) {
        TPageHead* next = pages->Next;
        GiveBackXmlPage(pages);
        pages = next;
    }
}

// ---- Memory -------------------------------------------------------------------

void TXmlArena::NewPage() {
    auto* head = static_cast<TPageHead*>(TakeXmlPage());
    MarkUsable(head, sizeof(TPageHead));
    head->Arena = this;
    head->Next = Pages_;
    Pages_ = head;
    Low_ = reinterpret_cast<char*>(head + 1);
    High_ = reinterpret_cast<char*>(head) + XmlPageSize;
}

// A block too large for the room left: a large one from the heap, or the
// block from a new page (the room left in the old one stays unused).
void* TXmlArena::AllocateSlow(size_t bytes, bool fromTop) {
    if (bytes > LargeBlock) {
        auto* large = static_cast<TLargeHead*>(::operator new(sizeof(TLargeHead) + bytes));
        std::lock_guard<std::mutex> lock(Lock_);
        large->Prev = nullptr;
        large->Next = Large_;
        if (Large_ != nullptr) Large_->Prev = large;
        Large_ = large;
        return large + 1;
    }
    NewPage();
    return fromTop ? static_cast<void*>(AllocateBytes(bytes)) : Allocate(bytes);
}

bool TXmlArena::ResizeLast(void* block, size_t bytes, size_t newBytes) noexcept {
    bytes = (bytes + 7) & ~size_t{7};
    newBytes = (newBytes + 7) & ~size_t{7};
    char* start = static_cast<char*>(block);
    if (start == nullptr || bytes > LargeBlock || newBytes > LargeBlock || start + bytes != Low_) return false;
    if (newBytes > bytes) {
        if (newBytes - bytes > static_cast<size_t>(High_ - Low_)) return false;
        MarkUsable(Low_, newBytes - bytes);
    } else {
        MarkUnusable(start + newBytes, bytes - newBytes);
    }
    Low_ = start + newBytes;
    return true;
}

void TXmlArena::Forget(const void* block, size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes > LargeBlock) {
        auto* large = const_cast<TLargeHead*>(static_cast<const TLargeHead*>(block) - 1);
        {
            std::lock_guard<std::mutex> lock(Lock_);
            (large->Prev ? large->Prev->Next : Large_) = large->Next;
            if (large->Next != nullptr) large->Next->Prev = large->Prev;
        }
        ::operator delete(large);
        return;
    }
    MarkUnusable(block, bytes);
}

// ---- Values -------------------------------------------------------------------

XmlValue TXmlArena::Text(std::string_view text) {
    XmlValue value;
    SetText(value, text);
    return value;
}

// The layout of XmlValue::FromString, the bytes of a long text here.
void TXmlArena::SetText(XmlValue& target, std::string_view text) {
    if (text.size() <= XmlValue::InlineCapacity) {
        SetInline(target, text);
        return;
    }
    if (text.size() > UINT32_MAX) XmlValue::FromString(text);  // refuses it as too long
    char* bytes = AllocateBytes(text.size());
    std::memcpy(bytes, text.data(), text.size());
    SetBorrowed(target, bytes, static_cast<uint32_t>(text.size()));
}

void TXmlArena::KeepText(XmlValue& target, char* room, size_t used) noexcept {
    if (used <= XmlValue::InlineCapacity) {
        SetInline(target, {room, used});
    } else {
        // Moved up to where AllocateBytes would cut it: kept in place, the
        // text would cost the alignment of the object cut after it.
        char* bytes = High_ - used;
        if (bytes - room < static_cast<ptrdiff_t>(used)) {
            std::memmove(bytes, room, used);  // the two overlap: a page nearly full
        } else if (used >= 16) {
            // Sixteen bytes at a time, the last sixteen overlapping the ones
            // before: no call for a copy that is mostly short.
            for (size_t i = 0; i + 16 < used; i += 16)
                std::memcpy(bytes + i, room + i, 16);
            std::memcpy(bytes + used - 16, room + used - 16, 16);
        } else {
            std::memcpy(bytes, room, 8);
            std::memcpy(bytes + used - 8, room + used - 8, 8);
        }
        High_ = bytes;
        SetBorrowed(target, bytes, static_cast<uint32_t>(used));  // a page's room: far below 4 GiB
    }
    MarkUnusable(Low_, static_cast<size_t>(High_ - Low_));
}

void TXmlArena::SetInline(XmlValue& target, std::string_view text) noexcept {
    const auto kind = static_cast<uint16_t>(ValueKind::String);
    std::memset(target.Raw_, 0, sizeof target.Raw_);
    std::memcpy(target.Raw_, &kind, 2);
    target.Raw_[2] = static_cast<unsigned char>(text.size());
    if (!text.empty()) std::memcpy(target.Raw_ + 3, text.data(), text.size());
}

void TXmlArena::SetBorrowed(XmlValue& target, const char* bytes, uint32_t length) noexcept {
    const auto kind = static_cast<uint16_t>(ValueKind::String);
    std::memcpy(target.Raw_, &kind, 2);
    target.Raw_[2] = XmlValue::BorrowedFlag;
    target.Raw_[3] = 0;
    std::memcpy(target.Raw_ + 4, &length, 4);
    std::memcpy(target.Raw_ + 8, &bytes, sizeof bytes);
}

// Wide texts keep their code units aligned.
XmlValue TXmlArena::Copy(const XmlValue& value) {
    XmlValue copy;
    std::memcpy(copy.Raw_, value.Raw_, sizeof copy.Raw_);
    if (!value.HasPointer()) return copy;
    const bool wide = value.Kind() == ValueKind::WideString;
    const size_t size = value.HeapLength() * (wide ? sizeof(char16_t) : 1);
    char* bytes = nullptr;
    if (size > 0) {
        bytes = wide ? static_cast<char*>(Allocate(size)) : AllocateBytes(size);
        std::memcpy(bytes, value.HeapData(), size);
    }
    copy.Raw_[2] = XmlValue::BorrowedFlag;
    std::memcpy(copy.Raw_ + 8, &bytes, sizeof bytes);
    return copy;
}

XmlValue TXmlArena::Adopt(XmlValue&& value) {
    if (!value.IsHeap()) return std::move(value);
    XmlValue copy = Copy(value);
    value.Clear();
    return copy;
}

// ---- Names --------------------------------------------------------------------

void TXmlArena::UseTable(TXmlNameTable& table) {
    if (&table == LastTable_) return;
    for (TXmlNameTable* used : Tables_) {
        if (used == &table) {
            LastTable_ = &table;
            return;
        }
    }
    Tables_.push_back(&table);
    table.AddRef();
    LastTable_ = &table;
}

// ---- Records beside objects ---------------------------------------------------

void* TXmlArena::MakeSideRecord(const void* object, size_t bytes) {
    void* record = Allocate(bytes);
    std::memset(record, 0, bytes);
    std::lock_guard<std::mutex> lock(Lock_);
    if (SideRecords_ == nullptr) SideRecords_ = new std::unordered_map<const void*, void*>;
    SideRecords_->emplace(object, record);
    return record;
}

void* TXmlArena::FindSideRecord(const void* object) noexcept {
    std::lock_guard<std::mutex> lock(Lock_);
    if (SideRecords_ == nullptr) return nullptr;
    auto found = SideRecords_->find(object);
    return found != SideRecords_->end() ? found->second : nullptr;
}

void TXmlArena::ForgetSideRecord(const void* object, size_t bytes) noexcept {
    void* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(Lock_);
        if (SideRecords_ == nullptr) return;
        auto found = SideRecords_->find(object);
        if (found == SideRecords_->end()) return;
        record = found->second;
        SideRecords_->erase(found);
    }
    Forget(record, bytes);
}

// ---- Finalising ---------------------------------------------------------------

void TXmlArena::NeedsFinalising(TXmlBase& object) {
    std::lock_guard<std::mutex> lock(Lock_);
    if (Finalise_ == nullptr) Finalise_ = new std::unordered_set<TXmlBase*>;
    Finalise_->insert(&object);
    object.MarkFinalised(true);
}

void TXmlArena::Finalised(TXmlBase& object) noexcept {
    std::lock_guard<std::mutex> lock(Lock_);
    if (Finalise_ != nullptr) Finalise_->erase(&object);
    object.MarkFinalised(false);
}

}  // namespace AnsiXml
