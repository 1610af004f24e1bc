// What each node kind adds: the text and value of elements, text nodes,
// CDATA sections, comments and instructions, and their shallow copies.
#include <new>

#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- TXmlElement --------------------------------------------------------------

const XmlValue TXmlElement::NoValue;

// The value was built by placement new in NeedStoredValue, so its destructor is called by hand and
// the block goes back with the same size it was allocated with.
TXmlElement::~TXmlElement() {
    if (StoredValue_ == nullptr) return;
    StoredValue_->~XmlValue();
    FreeMemory(StoredValue_, sizeof(XmlValue));
}

XmlValue& TXmlElement::NeedStoredValue() {
    if (StoredValue_ == nullptr) StoredValue_ = new (AllocateMemory(sizeof(XmlValue))) XmlValue();
    return *StoredValue_;
}

// Children take precedence over the stored value, which counts only while the element has none.
std::string TXmlElement::Text() {
    if (HasChildren()) return JoinedChildText();
    const XmlValue& stored = StoredValue();
    return stored.IsEmpty() ? std::string() : ValueToText(stored);
}

void TXmlElement::SetText(std::string_view text) {
    XmlValue value = XmlValue::FromString(text);
    // The steps that may throw come before ClearChildren, so a failure leaves the children and the
    // old value in place.
    XmlValue& stored = NeedStoredValue();
    if (TXmlArena::OwnsHeap(value)) WillHoldHeap();
    ClearChildren();
    stored = std::move(value);
}

ValueKind TXmlElement::ValueType() {
    if (HasChildren() || StoredValue().IsEmpty()) return ValueKind::String;
    return StoredValue().Kind();
}

// An element with children gives their joined text as a string; without children the stored value
// keeps its own kind.
XmlValue TXmlElement::NodeValue() {
    if (HasChildren()) return XmlValue::FromString(JoinedChildText());
    return StoredValue();
}

void TXmlElement::SetNodeValue(const XmlValue& value) {
    // The argument may refer to this element's own stored value or to one held by a child, so it
    // is copied before ClearChildren can destroy it.
    XmlValue copy = value;
    XmlValue& stored = NeedStoredValue();
    if (TXmlArena::OwnsHeap(copy)) WillHoldHeap();
    ClearChildren();
    stored = std::move(copy);
}

// The copy of a node on its own holds nothing outside its arena, so a copy
// whose attributes cannot be made is left there unused.
TXmlNode* TXmlElement::CloneShallow(TXmlArena* arena) {
    // The arena must not be null here; CloneNode passes null only for a document. The name id is
    // reused untranslated because the copy gets the same name table.
    auto* copy = MakeNode<TXmlElement>(*arena, *NameTableObj, Store_.OwnNameId);
    copy->CopyAttributesFrom(*this);
    return copy;
}

// ---- TXmlText -----------------------------------------------------------------

void TXmlText::SetText(std::string_view text) {
    XmlValue value = XmlValue::FromString(text);
    if (TXmlArena::OwnsHeap(value)) WillHoldHeap();
    Value = std::move(value);
}

void TXmlText::SetNodeValue(const XmlValue& value) {
    XmlValue copy = value;
    if (TXmlArena::OwnsHeap(copy)) WillHoldHeap();
    Value = std::move(copy);
}

TXmlNode* TXmlText::CloneShallow(TXmlArena* arena) {
    return MakeNode<TXmlText>(*arena, *NameTableObj, arena->Copy(Value));
}

// ---- TXmlCharacterData --------------------------------------------------------

std::string TXmlCharacterData::Text() {
    // Trimming happens on reading and Data keeps its blanks, so the result can change when the
    // node moves under a document with another whitespace setting.
    std::string_view data = Data.View();
    if (KeepsWhitespace()) return std::string(data);
    size_t begin = 0, end = data.size();
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be cut as
    // blanks: 0xC0 would compare as -64. Text of blanks alone ends with begin == end and gives an
    // empty string.
    while (begin < end && static_cast<unsigned char>(data[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(data[end - 1]) <= 0x20)
        --end;
    return std::string(data.substr(begin, end - begin));
}

void TXmlCharacterData::SetText(std::string_view text) {
    XmlValue value = XmlValue::FromString(text);
    if (TXmlArena::OwnsHeap(value)) WillHoldHeap();
    Data = TNodeString(std::move(value));
}

TXmlNode* TXmlCDATASection::CloneShallow(TXmlArena* arena) {
    // Data is copied rather than Text(), so the copy keeps the outer blanks.
    return MakeNode<TXmlCDATASection>(*arena, *NameTableObj, arena->Text(Data));
}

TXmlNode* TXmlComment::CloneShallow(TXmlArena* arena) {
    return MakeNode<TXmlComment>(*arena, *NameTableObj, arena->Text(Data));
}

// ---- TXmlProcessingInstruction ------------------------------------------------

void TXmlProcessingInstruction::SetText(std::string_view text) {
    // Only Data is replaced; the attributes stay as they were.
    XmlValue value = XmlValue::FromString(text);
    if (TXmlArena::OwnsHeap(value)) WillHoldHeap();
    Data = TNodeString(std::move(value));
}

// The attributes go with the copy: a declaration that was read holds its
// version and encoding in them.
TXmlNode* TXmlProcessingInstruction::CloneShallow(TXmlArena* arena) {
    auto* copy = MakeNode<TXmlProcessingInstruction>(*arena, *NameTableObj, Store_.OwnNameId, arena->Text(Data));
    copy->CopyAttributesFrom(*this);
    return copy;
}

}  // namespace AnsiXml
