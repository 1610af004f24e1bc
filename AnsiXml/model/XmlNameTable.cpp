// The name table: interning, lookup and the shared default table.
#include <bit>
#include <utility>

#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- TXmlNameTable ------------------------------------------------------------

TXmlNameTable::TXmlNameTable(int32_t bucketCount) : Buckets_(static_cast<size_t>(bucketCount < 1 ? 1 : bucketCount)) {
    TextId = NameToId("#text");
    CDataId = NameToId("#cdata-section");
    CommentId = NameToId("#comment");
    DocumentId = NameToId("#document");
    XmlId = NameToId("xml");
}

int32_t TXmlNameTable::NameToId(std::string_view name) {
    if (name.empty()) return -1;
    return NameToIdHashed(name, Hash(name));
}

// A new name goes into its bucket, the names and the lookup, or, when room
// for it cannot be had, into none of them.
int32_t TXmlNameTable::NameToIdHashed(std::string_view name, uint32_t hash) {
    if (int32_t id = Lookup_.Find(name, hash, Names_); id >= 0) return id;
    Lookup_.MakeRoom();
    TNameIndexArray& bucket = Buckets_[hash % static_cast<uint32_t>(Buckets_.size())];
    auto id = static_cast<int32_t>(Names_.size());
    bucket.push_back(id);
    try {
        Names_.emplace_back(name);
    } catch (...) {
        bucket.pop_back();  // the name is not held after all; the failure goes on
        throw;
    }
    Lookup_.Add(id, hash);
    return id;
}

std::string TXmlNameTable::IdToName(int32_t id) {
    if (id < 0) return {};
    return Names_[static_cast<size_t>(id)];
}

void TXmlNameTable::Assign(std::vector<std::string> names, std::vector<TNameIndexArray> buckets, TNameLookup lookup) {
    Names_ = std::move(names);
    Buckets_ = std::move(buckets);
    Lookup_ = std::move(lookup);
}

// ---- TNameLookup --------------------------------------------------------------

int32_t TNameLookup::Find(std::string_view name, uint32_t hash, const std::vector<std::string>& names) const noexcept {
    if (Used_ == 0) return -1;
    const size_t mask = Slots_.size() - 1;
    for (size_t i = Home(hash);; i = (i + 1) & mask) {
        const TSlot& slot = Slots_[i];
        if (slot.Id < 0) return -1;
        if (slot.Hash == hash && names[static_cast<size_t>(slot.Id)] == name) return slot.Id;
    }
}

// Doubles the slots when one more id would fill more than half of them.
void TNameLookup::MakeRoom() {
    if ((Used_ + 1) * 2 <= Slots_.size()) return;
    const size_t size = Slots_.empty() ? 16 : Slots_.size() * 2;
    std::vector<TSlot> old = std::exchange(Slots_, std::vector<TSlot>(size, TSlot{0, -1}));
    Shift_ = 32 - std::countr_zero(size);
    Used_ = 0;
    for (const TSlot& slot : old) {
        if (slot.Id >= 0) Add(slot.Id, slot.Hash);
    }
}

void TNameLookup::Add(int32_t id, uint32_t hash) noexcept {
    const size_t mask = Slots_.size() - 1;
    size_t i = Home(hash);
    while (Slots_[i].Id >= 0)
        i = (i + 1) & mask;
    Slots_[i] = {hash, id};
    ++Used_;
}

// ---- Library-wide tables ------------------------------------------------------

namespace {

// Holds the default table from library start to process end.
struct TDefaultNameTableHolder {
    TXmlNameTable* Table;
    TDefaultNameTableHolder() : Table(new TXmlNameTable(4096)) { Table->AddRef(); }
    ~TDefaultNameTableHolder() {
        Table->Release();
        Table = nullptr;
    }
};

TDefaultNameTableHolder& DefaultHolder() {
    static TDefaultNameTableHolder holder;
    return holder;
}

// Creates the default table when the library is loaded, not at first use.
const bool DefaultTableCreatedAtStart = (DefaultHolder(), true);

}  // namespace

TXmlNameTable& DefaultNameTableObject() {
    return *DefaultHolder().Table;
}

XmlPtr<IXmlNameTable> DefaultNameTable() {
    return XmlPtr<IXmlNameTable>(&DefaultNameTableObject());
}

XmlPtr<IXmlNameTable> CreateNameTable(int32_t bucketCount) {
    return XmlPtr<IXmlNameTable>(new TXmlNameTable(bucketCount));
}

}  // namespace AnsiXml
