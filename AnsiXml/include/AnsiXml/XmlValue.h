// XmlValue, the tagged value of attributes, elements and text nodes, and its
// text forms.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// ValueKind
// ----------------------------------------------------------------------------

// The kind of an XmlValue: the OLE Automation VARIANT codes plus 256 and 8209.
enum class ValueKind : uint16_t {
    Empty = 0,
    Null = 1,
    Int16 = 2,
    Int32 = 3,
    Float32 = 4,
    Float64 = 5,
    Currency = 6,
    DateTime = 7,
    WideString = 8,
    Boolean = 11,
    Int8 = 16,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    Int64 = 20,
    String = 256,
    ByteArray = 8209,
};

// True for the codes of the kind table, false for any other 16-bit code.
ANSIXML_EXPORT bool IsKnownValueKind(uint16_t code) noexcept;

// An OLE Automation date: days from 30 December 1899, time as the fraction.
using XmlDateTime = double;

// ----------------------------------------------------------------------------
// XmlValue
// ----------------------------------------------------------------------------

// One value of one kind, 16 bytes. Texts of up to 13 bytes live inline;
// longer texts, wide texts and byte arrays own a heap copy. Values are copied,
// never shared.
class ANSIXML_EXPORT XmlValue {
public:
    // The Empty value.
    XmlValue() noexcept { std::memset(Raw_, 0, sizeof Raw_); }
    // A deep copy.
    XmlValue(const XmlValue& other);
    // Takes over the payload; the other becomes Empty.
    XmlValue(XmlValue&& other) noexcept {
        std::memcpy(Raw_, other.Raw_, sizeof Raw_);
        std::memset(other.Raw_, 0, sizeof other.Raw_);
    }
    // Replaces this value by a deep copy of other.
    XmlValue& operator=(const XmlValue& other);
    // Replaces this value by the other's payload; the other becomes Empty.
    XmlValue& operator=(XmlValue&& other) noexcept;
    // Frees an owned payload.
    ~XmlValue() {
        if (IsHeap()) FreeHeap();
    }

    // The Null value.
    static XmlValue MakeNull() noexcept;
    // An Int8 value.
    static XmlValue FromInt8(int8_t v) noexcept { return Scalar(ValueKind::Int8, v); }
    // A UInt8 value.
    static XmlValue FromUInt8(uint8_t v) noexcept { return Scalar(ValueKind::UInt8, v); }
    // An Int16 value.
    static XmlValue FromInt16(int16_t v) noexcept { return Scalar(ValueKind::Int16, v); }
    // A UInt16 value.
    static XmlValue FromUInt16(uint16_t v) noexcept { return Scalar(ValueKind::UInt16, v); }
    // An Int32 value.
    static XmlValue FromInt32(int32_t v) noexcept { return Scalar(ValueKind::Int32, v); }
    // A UInt32 value.
    static XmlValue FromUInt32(uint32_t v) noexcept { return Scalar(ValueKind::UInt32, v); }
    // An Int64 value.
    static XmlValue FromInt64(int64_t v) noexcept { return Scalar(ValueKind::Int64, v); }
    // A Float32 value.
    static XmlValue FromFloat32(float v) noexcept;
    // A Float64 value.
    static XmlValue FromFloat64(double v) noexcept;
    // A Currency value from its count of ten-thousandths.
    static XmlValue FromCurrency(int64_t tenThousandths) noexcept {
        return Scalar(ValueKind::Currency, tenThousandths);
    }
    // A DateTime value.
    static XmlValue FromDateTime(XmlDateTime v) noexcept;
    // A Boolean value; true is stored as all bits set (0xFFFF).
    static XmlValue FromBoolean(bool v) noexcept { return Scalar(ValueKind::Boolean, v ? 0xFFFF : 0); }
    // A Boolean value holding these 16 bits as they are.
    static XmlValue FromBooleanBits(uint16_t bits) noexcept { return Scalar(ValueKind::Boolean, bits); }
    // A String value holding a copy of the 8-bit text.
    static XmlValue FromString(std::string_view text);
    // A WideString value holding a copy of the UTF-16 text.
    static XmlValue FromWideString(std::u16string_view text);
    // A ByteArray value holding a copy of the bytes.
    static XmlValue FromByteArray(std::string_view bytes);

    // The value's kind.
    ValueKind Kind() const noexcept {
        uint16_t k;
        std::memcpy(&k, Raw_, 2);
        return static_cast<ValueKind>(k);
    }
    // True for the Empty value.
    bool IsEmpty() const noexcept { return Kind() == ValueKind::Empty; }
    // Becomes the Empty value, releasing the payload.
    void Clear() noexcept;

    // The payload of an integer kind (Int8 to Int64, UInt8 to UInt32), widened.
    int64_t IntegerPayload() const noexcept;
    // The payload of a Float32.
    float Float32Payload() const noexcept;
    // The payload of a Float64 or DateTime.
    double Float64Payload() const noexcept;
    // The count of ten-thousandths of a Currency.
    int64_t CurrencyPayload() const noexcept { return Bits64(); }
    // The 16 bits of a Boolean.
    uint16_t BooleanPayload() const noexcept { return static_cast<uint16_t>(Bits64()); }
    // The bytes of a String (empty for other kinds).
    std::string_view StringPayload() const noexcept;
    // The code units of a WideString (empty for other kinds).
    std::u16string_view WideStringPayload() const noexcept;
    // The bytes of a ByteArray (empty for other kinds).
    std::string_view ByteArrayPayload() const noexcept;

    // Same kind and same payload, bit for bit (floats by their bits).
    bool operator==(const XmlValue& other) const noexcept;

private:
    static constexpr unsigned char HeapFlag = 0xFF;
    static constexpr size_t InlineCapacity = 13;

    static XmlValue Scalar(ValueKind kind, int64_t bits) noexcept;
    static XmlValue Bytes(ValueKind kind, const void* data, size_t byteCount, uint32_t length);

    bool IsHeap() const noexcept { return Raw_[2] == HeapFlag; }
    void FreeHeap() noexcept;
    int64_t Bits64() const noexcept {
        int64_t v;
        std::memcpy(&v, Raw_ + 8, 8);
        return v;
    }
    uint32_t HeapLength() const noexcept {
        uint32_t n;
        std::memcpy(&n, Raw_ + 4, 4);
        return n;
    }
    const char* HeapData() const noexcept {
        const char* p;
        std::memcpy(&p, Raw_ + 8, sizeof p);
        return p;
    }

    // [0..1] kind, [2] inline text length or HeapFlag, [3..15] inline text;
    // heap: [4..7] length in units, [8..15] data; scalars: [8..15].
    alignas(8) unsigned char Raw_[16];
};

// ----------------------------------------------------------------------------
// Text forms
// ----------------------------------------------------------------------------

// The library's own text of a value, independent of regional settings.
ANSIXML_EXPORT std::string ValueToText(const XmlValue& value);
// A double in the general form with 15 significant digits and ".".
ANSIXML_EXPORT std::string FormatFloatText(double x);
// Reads a decimal number written with "." or "," as its decimal point.
ANSIXML_EXPORT double ParseFloatText(std::string_view text);
// A date-time as yyyy-mm-ddThh-nn-ss.
ANSIXML_EXPORT std::string FormatDateTimeText(XmlDateTime x);
// Reads the fields of the FormatDateTimeText pattern into a date-time.
ANSIXML_EXPORT XmlDateTime ParseDateTimeText(std::string_view text);
// Base64 of the bytes, cut into CR LF separated lines when lineLength >= 1.
ANSIXML_EXPORT std::string EncodeBase64(const void* data, int32_t count, int32_t lineLength);
// The bytes of a base64 text; blanks and control characters are skipped.
ANSIXML_EXPORT std::string DecodeBase64(std::string_view text);

// ----------------------------------------------------------------------------
// Conversions of typed access
// ----------------------------------------------------------------------------

// The plain text of a value (decimal, "True"/"False", regional numbers and
// dates); a Null raises the conversion failure.
ANSIXML_EXPORT std::string ValuePlainText(const XmlValue& value);
// The value as a truth value, or the conversion failure.
ANSIXML_EXPORT bool ValueToBool(const XmlValue& value);
// The value as a signed 32-bit integer, or the conversion failure.
ANSIXML_EXPORT int32_t ValueToInt(const XmlValue& value);
// The value as a double (texts through ParseFloatText).
ANSIXML_EXPORT double ValueToFloat(const XmlValue& value);
// The value as a date-time (texts through ParseDateTimeText).
ANSIXML_EXPORT XmlDateTime ValueToDateTime(const XmlValue& value);
// The value read as a hexadecimal text ("$" joined in front), 32 bits.
ANSIXML_EXPORT int32_t ValueToHex(const XmlValue& value);
// The 32 bits of value as upper-case hexadecimal, zero-filled to digits.
ANSIXML_EXPORT std::string FormatHexText(int32_t value, int32_t digits);
// Value equality as the value comparison does it: Empty and Null only equal
// themselves, texts by their bytes, numbers by value, a text and a number by
// reading the text as a number. A failed conversion raises its failure.
ANSIXML_EXPORT bool ValuesEqual(const XmlValue& a, const XmlValue& b);
// Position of the value's plain text among values, ignoring letter case
// (Latin and Cyrillic), or -1.
ANSIXML_EXPORT int32_t FindEnumText(const XmlValue& value, std::span<const std::string> values);

}  // namespace AnsiXml
