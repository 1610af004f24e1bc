// Attributes: storage in first-set order, and the typed reads and writes.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlError.h"
#include "model/XmlAttrIndex.h"
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Storage ------------------------------------------------------------------

TXmlAttrData* TXmlNode::FindAttr(int32_t nameId) noexcept {
    TXmlAttrData* attrs = Attrs();
    for (int32_t i = 0; i < AttrCount_; ++i) {
        if (attrs[i].NameId == nameId) return &attrs[i];
    }
    return nullptr;
}

// Values are relocatable byte for byte, so records move with memcpy.
TXmlNodeStore& TXmlNode::GrowAttrs() {
    ResizeAttrs(GrowCapacity(AttrCapacity()));
    // ResizeAttrs goes through NeedStore, so a store exists here even for a node that had none
    // before.
    return *Store();
}

void TXmlNode::ReserveAttrs(int32_t capacity) {
    if (capacity > AttrCapacity()) ResizeAttrs(capacity);
}

// Records that are the last memory cut from the node's arena grow in place.
void TXmlNode::ResizeAttrs(int32_t capacity) {
    TXmlNodeStore& store = NeedStore();
    const size_t bytes = sizeof(TXmlAttrData) * static_cast<size_t>(capacity);
    // The old size passed is that of the whole capacity, not of the records in use. On success the
    // records stay where they are; otherwise they move to new memory below.
    if (InArena() && ArenaOf(this).ResizeLast(store.Attrs_,
                                              sizeof(TXmlAttrData) * static_cast<size_t>(store.AttrCapacity_), bytes)) {
        store.AttrCapacity_ = capacity;
        return;
    }
    void* attrs = AllocateMemory(bytes);
    // The copied bytes take over what the old records owned, so no destructor runs on the old
    // ones; running one would release a value that the copy still uses. With no records the copy
    // is skipped, because Attrs_ may be null.
    if (AttrCount_ > 0)
        std::memcpy(attrs, static_cast<void*>(store.Attrs_), sizeof(TXmlAttrData) * static_cast<size_t>(AttrCount_));
    FreeMemory(store.Attrs_, sizeof(TXmlAttrData) * static_cast<size_t>(store.AttrCapacity_));
    store.Attrs_ = static_cast<TXmlAttrData*>(attrs);
    store.AttrCapacity_ = capacity;
}

// Gives the unused tail of the records back to the arena: with capacity 8 and 3 attributes, room
// for 5 returns. This works only while the records are the last memory cut from the arena;
// otherwise the spare room stays for later appends.
void TXmlNode::FitAttrs() noexcept {
    TXmlNodeStore* store = Store();
    if (!InArena() || store == nullptr || store->AttrCapacity_ == AttrCount_) return;
    const auto size = [](int32_t count) { return sizeof(TXmlAttrData) * static_cast<size_t>(count); };
    if (!ArenaOf(this).ResizeLast(store->Attrs_, size(store->AttrCapacity_), size(AttrCount_))) return;
    store->AttrCapacity_ = AttrCount_;
    if (AttrCount_ == 0) store->Attrs_ = nullptr;  // its room is the arena's again
}

// A value that owns heap memory lists the node to be finalised first.
void TXmlNode::SetAttr(int32_t nameId, const XmlValue& value) {
    // Copying first also lets value refer to an attribute of this same node: AppendAttr may move
    // the records, but the copy is unaffected.
    XmlValue copy = value;
    SetAttr(nameId, std::move(copy));
}

void TXmlNode::SetAttr(int32_t nameId, XmlValue&& value) {
    if (TXmlArena::OwnsHeap(value)) WillHoldHeap();
    // A replaced value keeps its record, and so its place in first-set order; only a new name goes
    // to the end.
    if (TXmlAttrData* attr = FindAttr(nameId)) {
        attr->Value = std::move(value);
        return;
    }
    AppendAttr(nameId, std::move(value));
}

// Does not look for nameId, so the caller must already know that the node lacks it, or the node
// would hold the name twice and FindAttr would see only the first record.
TXmlAttrData& TXmlNode::AppendAttr(int32_t nameId, XmlValue&& value) {
    TXmlNodeStore* store = Store();
    if (store == nullptr || AttrCount_ == store->AttrCapacity_) store = &GrowAttrs();
    auto* attr = new (&store->Attrs_[AttrCount_]) TXmlAttrData{nameId, std::move(value)};
    ++AttrCount_;
    return *attr;
}

void TXmlNode::RemoveAttr(int32_t nameId) noexcept {
    TXmlAttrData* attr = FindAttr(nameId);
    if (attr == nullptr) return;
    attr->~TXmlAttrData();
    TXmlAttrData* last = Attrs() + AttrCount_ - 1;
    // Closes the gap and keeps the order: with 4 records and the second removed, last - attr is 2,
    // so two records slide down by one. The slot left at the end then counts as raw memory.
    std::memmove(static_cast<void*>(attr), attr + 1, sizeof(TXmlAttrData) * static_cast<size_t>(last - attr));
    --AttrCount_;
}

void TXmlNode::RemoveAllAttributes() {
    TXmlAttrData* attrs = Attrs();
    for (int32_t i = 0; i < AttrCount_; ++i)
        attrs[i].~TXmlAttrData();
    AttrCount_ = 0;
}

// ---- The readers' index --------------------------------------------------------

void TXmlAttrIndex::SetAny(TXmlNode& node, int32_t nameId, XmlValue&& value) {
    if (node.AttrCount_ < ScannedAttrs) {
        node.SetAttr(nameId, std::move(value));
        return;
    }
    // Rebuilds when Begin has started another node, when Used_ no longer matches the node's count,
    // or when one more name would fill over half the slots. The count differs, for one, after
    // TXmlAttrIndex::SetText takes back a record whose text failed, while its slot stays. With 128
    // slots, the 65th name rebuilds: (64 + 1) * 2 is 130.
    if (!Built_ || Used_ != static_cast<size_t>(node.AttrCount_) || (Used_ + 1) * 2 > Slots_.size()) Rebuild(node);
    const size_t mask = Slots_.size() - 1;
    size_t i = Home(nameId);
    // Linear probing: a slot of another round ends the search, and at least half the slots are
    // such, so the loop ends. A new name then goes into that slot.
    for (; Slots_[i].Round == Round_; i = (i + 1) & mask) {
        if (Slots_[i].NameId == nameId) {
            node.Attrs()[Slots_[i].Index].Value = std::move(value);
            return;
        }
    }
    node.AppendAttr(nameId, std::move(value));
    // The slot keeps a position and not a pointer, because growing may move the records. It is
    // filled after the append, so an exception there leaves Used_ equal to AttrCount_.
    Slots_[i] = {Round_, nameId, node.AttrCount_ - 1};
    ++Used_;
}

// Searches as SetAny does, but a name already present yields null instead of being overwritten.
// The pointer given is good only until the next append, which may move the records.
XmlValue* TXmlAttrIndex::FreshAny(TXmlNode& node, int32_t nameId) {
    if (node.AttrCount_ < ScannedAttrs) {
        if (node.FindAttr(nameId) != nullptr) return nullptr;
        return &node.AppendAttr(nameId, XmlValue()).Value;
    }
    if (!Built_ || Used_ != static_cast<size_t>(node.AttrCount_) || (Used_ + 1) * 2 > Slots_.size()) Rebuild(node);
    const size_t mask = Slots_.size() - 1;
    size_t i = Home(nameId);
    for (; Slots_[i].Round == Round_; i = (i + 1) & mask) {
        if (Slots_[i].NameId == nameId) return nullptr;
    }
    XmlValue& fresh = node.AppendAttr(nameId, XmlValue()).Value;
    Slots_[i] = {Round_, nameId, node.AttrCount_ - 1};
    ++Used_;
    return &fresh;
}

void TXmlAttrIndex::Rebuild(const TXmlNode& node) {
    size_t size = Slots_.empty() ? 64 : Slots_.size();
    // Leaves at most a quarter of the slots in use. For 16 attributes, 4 * 17 is 68, so a table of
    // 64 doubles to 128; the table never shrinks between nodes.
    while (size < 4 * static_cast<size_t>(node.AttrCount_ + 1))
        size *= 2;
    if (size != Slots_.size()) {
        Slots_.assign(size, TSlot{0, 0, 0});
        Round_ = 0;
    }
    // A new round number frees every slot at once without clearing the table, which keeps the
    // start of a node cheap after a large one.
    if (++Round_ == 0) {  // wrapped around: no slot may look used
        std::fill(Slots_.begin(), Slots_.end(), TSlot{0, 0, 0});
        Round_ = 1;
    }
    // Home keeps the top bits of a 32-bit product: 128 slots give a shift of 25, leaving 7 bits,
    // so a slot from 0 to 127.
    Shift_ = 32 - std::countr_zero(size);
    const size_t mask = size - 1;
    const TXmlAttrData* attrs = node.Attrs();
    for (int32_t index = 0; index < node.AttrCount_; ++index) {
        size_t i = Home(attrs[index].NameId);
        // Names are not compared, since a node holds each id once; only a free slot is sought.
        while (Slots_[i].Round == Round_)
            i = (i + 1) & mask;
        Slots_[i] = {Round_, attrs[index].NameId, index};
    }
    Used_ = static_cast<size_t>(node.AttrCount_);
    Built_ = true;
}

// ---- Access by position ---------------------------------------------------------

int32_t TXmlNode::AttrNameId(int32_t index) {
    if (index < 0 || index >= AttrCount_) RaiseXmlError("Ошибка получения атрибута: индекс выходит за пределы");
    return Attrs()[index].NameId;
}

std::string TXmlNode::AttrName(int32_t index) {
    return NameTableObj->IdToName(AttrNameId(index));
}

// ---- Presence and kinds -------------------------------------------------------

void TXmlNode::RemoveAttribute(std::string_view name) {
    // Here and below, the form taking a name looks up its id in the node's own name table and
    // leaves the rest to the ById form.
    RemoveAttributeById(NameTableObj->NameToId(name));
}
void TXmlNode::RemoveAttributeById(int32_t nameId) {
    RemoveAttr(nameId);
}

bool TXmlNode::HasAttribute(std::string_view name) {
    return HasAttributeById(NameTableObj->NameToId(name));
}
bool TXmlNode::HasAttributeById(int32_t nameId) {
    return FindAttr(nameId) != nullptr;
}

ValueKind TXmlNode::AttributeType(std::string_view name) {
    return AttributeTypeById(NameTableObj->NameToId(name));
}
ValueKind TXmlNode::AttributeTypeById(int32_t nameId) {
    TXmlAttrData* attr = FindAttr(nameId);
    // A missing attribute also reports String; HasAttribute tells it from one that holds text.
    return attr ? attr->Value.Kind() : ValueKind::String;
}

// ---- Any value ----------------------------------------------------------------

XmlValue TXmlNode::GetVarAttribute(std::string_view name, const XmlValue& defaultValue) {
    return GetVarAttributeById(NameTableObj->NameToId(name), defaultValue);
}
XmlValue TXmlNode::GetVarAttributeById(int32_t nameId, const XmlValue& defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    return attr ? attr->Value : defaultValue;
}

void TXmlNode::SetVarAttribute(std::string_view name, const XmlValue& value) {
    SetVarAttributeById(NameTableObj->NameToId(name), value);
}
void TXmlNode::SetVarAttributeById(int32_t nameId, const XmlValue& value) {
    SetAttr(nameId, value);
}

// ---- Text ---------------------------------------------------------------------

std::string TXmlNode::NeedAttribute(std::string_view name) {
    return NeedAttributeById(NameTableObj->NameToId(name));
}
std::string TXmlNode::NeedAttributeById(int32_t nameId) {
    TXmlAttrData* attr = FindAttr(nameId);
    if (attr == nullptr) {
        RaiseXmlError(FillMessage("Не задан атрибут \"%s\"", {Cp1251ToUtf8(NameTableObj->IdToName(nameId))}));
    }
    return ValuePlainText(attr->Value);
}

std::string TXmlNode::GetAttribute(std::string_view name, std::string_view defaultText) {
    return GetAttributeById(NameTableObj->NameToId(name), defaultText);
}
std::string TXmlNode::GetAttributeById(int32_t nameId, std::string_view defaultText) {
    TXmlAttrData* attr = FindAttr(nameId);
    // The default stands in for a missing attribute only, not for one whose text is empty.
    return attr ? ValuePlainText(attr->Value) : std::string(defaultText);
}

void TXmlNode::SetAttribute(std::string_view name, std::string_view text) {
    SetAttributeById(NameTableObj->NameToId(name), text);
}
void TXmlNode::SetAttributeById(int32_t nameId, std::string_view text) {
    SetAttr(nameId, XmlValue::FromString(text));
}

// ---- Typed reads and writes ---------------------------------------------------

bool TXmlNode::GetBoolAttribute(std::string_view name, bool defaultValue) {
    return GetBoolAttributeById(NameTableObj->NameToId(name), defaultValue);
}
bool TXmlNode::GetBoolAttributeById(int32_t nameId, bool defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    // As in the other typed reads, the default covers absence only; a value that is present goes
    // to the conversion, whatever that makes of it.
    return attr ? ValueToBool(attr->Value) : defaultValue;
}
void TXmlNode::SetBoolAttribute(std::string_view name, bool value) {
    SetBoolAttributeById(NameTableObj->NameToId(name), value);
}
void TXmlNode::SetBoolAttributeById(int32_t nameId, bool value) {
    SetAttr(nameId, XmlValue::FromBoolean(value));
}

int32_t TXmlNode::GetIntAttribute(std::string_view name, int32_t defaultValue) {
    return GetIntAttributeById(NameTableObj->NameToId(name), defaultValue);
}
int32_t TXmlNode::GetIntAttributeById(int32_t nameId, int32_t defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    return attr ? ValueToInt(attr->Value) : defaultValue;
}
void TXmlNode::SetIntAttribute(std::string_view name, int32_t value) {
    SetIntAttributeById(NameTableObj->NameToId(name), value);
}
void TXmlNode::SetIntAttributeById(int32_t nameId, int32_t value) {
    SetAttr(nameId, XmlValue::FromInt32(value));
}

XmlDateTime TXmlNode::GetDateTimeAttribute(std::string_view name, XmlDateTime defaultValue) {
    return GetDateTimeAttributeById(NameTableObj->NameToId(name), defaultValue);
}
XmlDateTime TXmlNode::GetDateTimeAttributeById(int32_t nameId, XmlDateTime defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    return attr ? ValueToDateTime(attr->Value) : defaultValue;
}
void TXmlNode::SetDateTimeAttribute(std::string_view name, XmlDateTime value) {
    SetDateTimeAttributeById(NameTableObj->NameToId(name), value);
}
void TXmlNode::SetDateTimeAttributeById(int32_t nameId, XmlDateTime value) {
    SetAttr(nameId, XmlValue::FromDateTime(value));
}

double TXmlNode::GetFloatAttribute(std::string_view name, double defaultValue) {
    return GetFloatAttributeById(NameTableObj->NameToId(name), defaultValue);
}
double TXmlNode::GetFloatAttributeById(int32_t nameId, double defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    return attr ? ValueToFloat(attr->Value) : defaultValue;
}
void TXmlNode::SetFloatAttribute(std::string_view name, double value) {
    SetFloatAttributeById(NameTableObj->NameToId(name), value);
}
void TXmlNode::SetFloatAttributeById(int32_t nameId, double value) {
    SetAttr(nameId, XmlValue::FromFloat64(value));
}

int32_t TXmlNode::GetHexAttribute(std::string_view name, int32_t defaultValue) {
    return GetHexAttributeById(NameTableObj->NameToId(name), defaultValue);
}
int32_t TXmlNode::GetHexAttributeById(int32_t nameId, int32_t defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    return attr ? ValueToHex(attr->Value) : defaultValue;
}
void TXmlNode::SetHexAttribute(std::string_view name, int32_t value, int32_t digits) {
    SetHexAttributeById(NameTableObj->NameToId(name), value, digits);
}
// Unlike the other typed writes, this one stores finished text: the number of digits is settled
// here, and GetHexAttribute turns the text back into a number through ValueToHex.
void TXmlNode::SetHexAttributeById(int32_t nameId, int32_t value, int32_t digits) {
    SetAttr(nameId, XmlValue::FromString(FormatHexText(value, digits)));
}

// ---- Enumerated reads ---------------------------------------------------------

namespace {

// The invalid-value failure: three lines joined by CR LF.
[[noreturn]] void RaiseInvalidEnumValue(TXmlNode& node, int32_t nameId, std::span<const std::string> values) {
    std::string list;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) list += "\r\n";
        list += values[i];
    }
    RaiseXmlError(FillMessage(
        "Неверное значение атрибута \"%s\" элемента \"%s\".\r\nДопустимые значения:\r\n%s",
        {Cp1251ToUtf8(node.NameTableObj->IdToName(nameId)), Cp1251ToUtf8(node.NodeName()), Cp1251ToUtf8(list)}));
}

}  // namespace

int32_t TXmlNode::GetEnumAttribute(std::string_view name, std::span<const std::string> values, int32_t defaultValue) {
    return GetEnumAttributeById(NameTableObj->NameToId(name), values, defaultValue);
}
// The result is the position of the matching text in values. The default is returned for a missing
// attribute only and need not be a valid position, so -1 can stand for absence; a value that
// matches nothing raises instead of falling back to it.
int32_t TXmlNode::GetEnumAttributeById(int32_t nameId, std::span<const std::string> values, int32_t defaultValue) {
    TXmlAttrData* attr = FindAttr(nameId);
    if (attr == nullptr) return defaultValue;
    int32_t index = FindEnumText(attr->Value, values);
    if (index < 0) RaiseInvalidEnumValue(*this, nameId, values);
    return index;
}

int32_t TXmlNode::NeedEnumAttribute(std::string_view name, std::span<const std::string> values) {
    return NeedEnumAttributeById(NameTableObj->NameToId(name), values);
}
// Two failures with separate messages: a missing attribute, and a value outside the list.
// RaiseInvalidEnumValue does not return, so the index returned is at least 0.
int32_t TXmlNode::NeedEnumAttributeById(int32_t nameId, std::span<const std::string> values) {
    TXmlAttrData* attr = FindAttr(nameId);
    if (attr == nullptr) {
        RaiseXmlError(FillMessage("Не найден атрибут \"%s\"", {Cp1251ToUtf8(NameTableObj->IdToName(nameId))}));
    }
    int32_t index = FindEnumText(attr->Value, values);
    if (index < 0) RaiseInvalidEnumValue(*this, nameId, values);
    return index;
}

}  // namespace AnsiXml
