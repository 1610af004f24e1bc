// What each node kind adds: the text and value of elements, text nodes,
// CDATA sections and comments, and their shallow copies.
#include "model/XmlNodes.h"

namespace AnsiXml {

// ---- Copies -------------------------------------------------------------------

namespace {

// A new copy (not yet counted by anyone) given the attributes of source; the
// copy goes again when they cannot be copied.
template <class TNode>
TXmlNode* WithAttributesOf(const TXmlNode& source, TNode* copy) {
    try {
        copy->CopyAttributesFrom(source);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

}  // namespace

// ---- TXmlElement --------------------------------------------------------------

std::string TXmlElement::Text() {
    if (HasChildren()) return JoinedChildText();
    return StoredValue.IsEmpty() ? std::string() : ValueToText(StoredValue);
}

void TXmlElement::SetText(std::string_view text) {
    XmlValue value = XmlValue::FromString(text);
    if (ChildList_ != nullptr) ChildList_->Clear();
    StoredValue = std::move(value);
}

ValueKind TXmlElement::ValueType() {
    if (HasChildren() || StoredValue.IsEmpty()) return ValueKind::String;
    return StoredValue.Kind();
}

XmlValue TXmlElement::NodeValue() {
    if (HasChildren()) return XmlValue::FromString(JoinedChildText());
    return StoredValue;
}

void TXmlElement::SetNodeValue(const XmlValue& value) {
    XmlValue copy = value;
    if (ChildList_ != nullptr) ChildList_->Clear();
    StoredValue = std::move(copy);
}

TXmlNode* TXmlElement::CloneShallow() {
    return WithAttributesOf(*this, new TXmlElement(*NameTableObj, NameId));
}

// ---- TXmlText -----------------------------------------------------------------

TXmlNode* TXmlText::CloneShallow() {
    return new TXmlText(*NameTableObj, Value);
}

// ---- TXmlCharacterData --------------------------------------------------------

std::string TXmlCharacterData::Text() {
    if (KeepsWhitespace()) return Data;
    size_t begin = 0, end = Data.size();
    while (begin < end && static_cast<unsigned char>(Data[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(Data[end - 1]) <= 0x20)
        --end;
    return Data.substr(begin, end - begin);
}

TXmlNode* TXmlCDATASection::CloneShallow() {
    return new TXmlCDATASection(*NameTableObj, Data);
}

TXmlNode* TXmlComment::CloneShallow() {
    return new TXmlComment(*NameTableObj, Data);
}

// ---- TXmlProcessingInstruction ------------------------------------------------

// The attributes go with the copy: a declaration that was read holds its
// version and encoding in them.
TXmlNode* TXmlProcessingInstruction::CloneShallow() {
    return WithAttributesOf(*this, new TXmlProcessingInstruction(*NameTableObj, TargetId, Data));
}

}  // namespace AnsiXml
