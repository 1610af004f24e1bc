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

class TXmlArena;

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
// longer texts, wide texts and byte arrays own a heap copy, or, inside a
// document, lie in the document's own memory. Values are copied, never
// shared: a copy always owns its bytes.
class ANSIXML_EXPORT XmlValue {
public:
    // The Empty value.
    XmlValue() noexcept { std::memset(Raw_, 0, sizeof Raw_); }
    // Copying copies the payload (bad_alloc when there is no memory for it);
    // moving takes it over and leaves the other Empty.
    XmlValue(const XmlValue& other);
    XmlValue(XmlValue&& other) noexcept {
        std::memcpy(Raw_, other.Raw_, sizeof Raw_);
        std::memset(other.Raw_, 0, sizeof other.Raw_);
    }
    XmlValue& operator=(const XmlValue& other);
    XmlValue& operator=(XmlValue&& other) noexcept;
    ~XmlValue() {
        if (IsHeap()) FreeHeap();
    }

    // ---- Making values ----

    // A value of the kind that the name says, holding v as it is: the
    // numbers, a Currency from its count of ten-thousandths, a DateTime (an
    // OLE Automation date), a Boolean with all 16 bits set for true (or with
    // the 16 bits given, FromBooleanBits), the Null value.
    static XmlValue MakeNull() noexcept;
    static XmlValue FromInt8(int8_t v) noexcept { return Scalar(ValueKind::Int8, v); }
    static XmlValue FromUInt8(uint8_t v) noexcept { return Scalar(ValueKind::UInt8, v); }
    static XmlValue FromInt16(int16_t v) noexcept { return Scalar(ValueKind::Int16, v); }
    static XmlValue FromUInt16(uint16_t v) noexcept { return Scalar(ValueKind::UInt16, v); }
    static XmlValue FromInt32(int32_t v) noexcept { return Scalar(ValueKind::Int32, v); }
    static XmlValue FromUInt32(uint32_t v) noexcept { return Scalar(ValueKind::UInt32, v); }
    static XmlValue FromInt64(int64_t v) noexcept { return Scalar(ValueKind::Int64, v); }
    static XmlValue FromFloat32(float v) noexcept;
    static XmlValue FromFloat64(double v) noexcept;
    static XmlValue FromCurrency(int64_t tenThousandths) noexcept {
        return Scalar(ValueKind::Currency, tenThousandths);
    }
    static XmlValue FromDateTime(XmlDateTime v) noexcept;
    static XmlValue FromBoolean(bool v) noexcept { return Scalar(ValueKind::Boolean, v ? 0xFFFF : 0); }
    static XmlValue FromBooleanBits(uint16_t bits) noexcept { return Scalar(ValueKind::Boolean, bits); }
    // A String of 8-bit text, a WideString of UTF-16 text or a ByteArray,
    // holding a copy; fails with length_error beyond 4 Gi units, bad_alloc
    // without memory.
    static XmlValue FromString(std::string_view text);
    static XmlValue FromWideString(std::u16string_view text);
    static XmlValue FromByteArray(std::string_view bytes);

    // ---- Kind ----

    // The value's kind; true for the Empty value.
    ValueKind Kind() const noexcept {
        uint16_t k;
        std::memcpy(&k, Raw_, 2);
        return static_cast<ValueKind>(k);
    }
    bool IsEmpty() const noexcept { return Kind() == ValueKind::Empty; }
    // Makes the value Empty, freeing its payload.
    void Clear() noexcept;

    // ---- Payloads ----

    // The payload as the kind holds it: an integer kind's widened to 64 bits,
    // a Float32's, a Float64's or DateTime's, a Currency's count of
    // ten-thousandths, a Boolean's 16 bits, the bytes or code units of a
    // String, WideString or ByteArray. The number getters give 0 and the text
    // getters an empty view for a value of another kind; a view lives as long
    // as the value stays unchanged.
    int64_t IntegerPayload() const noexcept;
    float Float32Payload() const noexcept;
    double Float64Payload() const noexcept;
    int64_t CurrencyPayload() const noexcept { return Bits64(); }
    uint16_t BooleanPayload() const noexcept { return static_cast<uint16_t>(Bits64()); }
    std::string_view StringPayload() const noexcept;
    std::u16string_view WideStringPayload() const noexcept;
    std::string_view ByteArrayPayload() const noexcept;

    // Same kind and same payload, bit for bit (floats by their bits, so a
    // not-a-number equals itself); ValuesEqual compares as the typed reads do.
    bool operator==(const XmlValue& other) const noexcept;

private:
    // Documents make values whose bytes lie in their own memory.
    friend class TXmlArena;

    static constexpr unsigned char HeapFlag = 0xFF;      // the bytes are the value's own
    static constexpr unsigned char BorrowedFlag = 0xFE;  // the bytes are a document's
    static constexpr size_t InlineCapacity = 13;

    static XmlValue Scalar(ValueKind kind, int64_t bits) noexcept;
    static XmlValue Bytes(ValueKind kind, const void* data, size_t byteCount, uint32_t length);

    bool IsHeap() const noexcept { return Raw_[2] == HeapFlag; }
    bool HasPointer() const noexcept { return Raw_[2] >= BorrowedFlag; }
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

    // [0..1] kind, [2] inline text length, HeapFlag or BorrowedFlag, [3..15]
    // inline text; heap and borrowed: [4..7] length in units, [8..15] data;
    // scalars: [8..15].
    alignas(8) unsigned char Raw_[16];
};

// ----------------------------------------------------------------------------
// Text forms
// ----------------------------------------------------------------------------
//
// The library's own text forms, which the writers use: the same whatever the
// regional settings.

// The text of a value as the writer writes it: decimal integers, floats and
// currencies by FormatFloatText, a date-time by FormatDateTimeText, "1" or
// "0" for a Boolean, a WideString in windows-1251 (up to a zero unit, a
// character the page lacks as "?"), base64 of a ByteArray, "{{null}}" for
// Null, nothing for Empty. Never fails.
ANSIXML_EXPORT std::string ValueToText(const XmlValue& value);
// A double in the general form with 15 significant digits and "." as its
// point, and the way back from a decimal number written with "." or "," as
// its point; a text that is no number fails with "'TEXT' is not a valid
// floating point value".
ANSIXML_EXPORT std::string FormatFloatText(double x);
ANSIXML_EXPORT double ParseFloatText(std::string_view text);
// A date-time as yyyy-mm-ddThh-nn-ss, and the way back from the fields of
// that pattern (those missing at its end are 0); fields that make no date
// and time fail with "''FIELDS'' is not a valid date and time".
ANSIXML_EXPORT std::string FormatDateTimeText(XmlDateTime x);
ANSIXML_EXPORT XmlDateTime ParseDateTimeText(std::string_view text);
// Base64 of count bytes at data, cut into lines of lineLength characters
// separated by CR LF when lineLength is 1 or more; and the bytes of a base64
// text, whose blanks and control characters are skipped.
ANSIXML_EXPORT std::string EncodeBase64(const void* data, int32_t count, int32_t lineLength);
ANSIXML_EXPORT std::string DecodeBase64(std::string_view text);

// ----------------------------------------------------------------------------
// Conversions of typed access
// ----------------------------------------------------------------------------
//
// What the typed reads of attributes make of a value. A value that cannot be
// read as the type fails with "Could not convert variant of type (KIND) into
// type (TYPE)", or with the failure of the text form it is read through.

// The plain text of a value: decimal integers, "True" or "False", numbers and
// dates in the regional format, a WideString in windows-1251, nothing for
// Empty; Null and ByteArray have none.
ANSIXML_EXPORT std::string ValuePlainText(const XmlValue& value);
// The value as a truth value: a number is true when not 0, a text when it is
// "True" (in any letter case) or a number that is not 0, Empty is false.
ANSIXML_EXPORT bool ValueToBool(const XmlValue& value);
// The value as a signed 32-bit integer: floats and currencies rounded, a half
// to the even neighbour; a text in decimal, blanks around it allowed, or
// "True" or "False" (1 and 0); Empty is 0. Beyond 32 bits fails.
ANSIXML_EXPORT int32_t ValueToInt(const XmlValue& value);
// The value as a double or a date-time: numbers as they are, a Boolean's true
// as -1, texts through ParseFloatText or ParseDateTimeText.
ANSIXML_EXPORT double ValueToFloat(const XmlValue& value);
ANSIXML_EXPORT XmlDateTime ValueToDateTime(const XmlValue& value);
// A text value read as hexadecimal, up to 8 significant digits, into 32 bits;
// anything else, an empty text among them, fails ("'$TEXT' is not a valid
// integer value", for a number the conversion failure). And the way back:
// the 32 bits as upper-case digits, zero-filled to at least digits.
ANSIXML_EXPORT int32_t ValueToHex(const XmlValue& value);
ANSIXML_EXPORT std::string FormatHexText(int32_t value, int32_t digits);
// Value equality as the comparisons of selections make it: Empty and Null
// only equal themselves, texts by their characters, numbers by value, a text
// and a number by reading the text as a number; fails where no conversion
// leads from one to the other.
ANSIXML_EXPORT bool ValuesEqual(const XmlValue& a, const XmlValue& b);
// The position of the value's plain text among values, ignoring letter case
// (Latin and Cyrillic), or -1; fails where the value has no plain text.
ANSIXML_EXPORT int32_t FindEnumText(const XmlValue& value, std::span<const std::string> values);

}  // namespace AnsiXml
