// The name table: interning, lookup and the shared default table.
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

int32_t TXmlNameTable::NameToIdHashed(std::string_view name, uint32_t hash) {
    TNameIndexArray& bucket = Buckets_[hash % static_cast<uint32_t>(Buckets_.size())];
    for (int32_t id : bucket) {
        if (Names_[static_cast<size_t>(id)] == name) return id;
    }
    auto id = static_cast<int32_t>(Names_.size());
    Names_.emplace_back(name);
    bucket.push_back(id);
    return id;
}

std::string TXmlNameTable::IdToName(int32_t id) {
    if (id < 0) return {};
    return Names_[static_cast<size_t>(id)];
}

void TXmlNameTable::Assign(std::vector<std::string> names, std::vector<TNameIndexArray> buckets) {
    Names_ = std::move(names);
    Buckets_ = std::move(buckets);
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
