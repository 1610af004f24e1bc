// XmlValue storage: scalars and short texts inline, the rest in an owned,
// exactly sized heap block or in a document's memory.
#include "AnsiXml/XmlValue.h"

#include <bit>
#include <limits>
#include <new>
#include <stdexcept>

namespace AnsiXml {

// ---- Kinds --------------------------------------------------------------------

bool IsKnownValueKind(uint16_t code) noexcept {
    // There is no default label, so a code outside the list leaves the switch and gives false; a
    // new kind counts as known only once it is listed here.
    switch (static_cast<ValueKind>(code)) {
        case ValueKind::Empty:
        case ValueKind::Null:
        case ValueKind::Int16:
        case ValueKind::Int32:
        case ValueKind::Float32:
        case ValueKind::Float64:
        case ValueKind::Currency:
        case ValueKind::DateTime:
        case ValueKind::WideString:
        case ValueKind::Boolean:
        case ValueKind::Int8:
        case ValueKind::UInt8:
        case ValueKind::UInt16:
        case ValueKind::UInt32:
        case ValueKind::Int64:
        case ValueKind::String:
        case ValueKind::ByteArray:
            return true;
    }
    return false;
}

// ---- Construction -------------------------------------------------------------

XmlValue XmlValue::Scalar(ValueKind kind, int64_t bits) noexcept {
    // The kind code fills bytes 0-1 and the 64 payload bits bytes 8-15, the same eight bytes where
    // Bytes puts its block pointer.
    XmlValue v;
    auto code = static_cast<uint16_t>(kind);
    std::memcpy(v.Raw_, &code, 2);
    std::memcpy(v.Raw_ + 8, &bits, 8);
    return v;
}

// byteCount is in bytes and length in text units: a WideString of 3 units comes with byteCount 6
// and length 3.
XmlValue XmlValue::Bytes(ValueKind kind, const void* data, size_t byteCount, uint32_t length) {
    XmlValue v;
    auto code = static_cast<uint16_t>(kind);
    std::memcpy(v.Raw_, &code, 2);
    // Only a String goes inline, with its size in byte 2 and its text from byte 3: "abc" stores 3,
    // then bytes 3-5. Short WideString and ByteArray values still take the pointer form.
    if (kind == ValueKind::String && byteCount <= InlineCapacity) {
        v.Raw_[2] = static_cast<unsigned char>(byteCount);
        if (byteCount > 0) std::memcpy(v.Raw_ + 3, data, byteCount);
        return v;
    }
    // An empty WideString or ByteArray keeps a null block with length 0. The flag and pointer are
    // written after the allocation, so if operator new throws, v refers to no block.
    char* block = nullptr;
    if (byteCount > 0) {
        block = static_cast<char*>(::operator new(byteCount));
        std::memcpy(block, data, byteCount);
    }
    v.Raw_[2] = HeapFlag;
    std::memcpy(v.Raw_ + 4, &length, 4);
    std::memcpy(v.Raw_ + 8, &block, sizeof block);
    return v;
}

namespace {

// The length of a text in units, which the layout holds in 32 bits.
uint32_t CheckedLength(size_t units) {
    // 4294967295 units still fit; one more throws before Bytes allocates anything.
    if (units > std::numeric_limits<uint32_t>::max()) throw std::length_error("XmlValue: text too long");
    return static_cast<uint32_t>(units);
}

}  // namespace

XmlValue XmlValue::MakeNull() noexcept {
    XmlValue v;
    auto code = static_cast<uint16_t>(ValueKind::Null);
    std::memcpy(v.Raw_, &code, 2);
    return v;
}

XmlValue XmlValue::FromFloat32(float v) noexcept {
    // Going through uint32_t leaves the upper half zero even when the float's sign bit is set:
    // -1.0f is stored as 0x00000000BF800000.
    return Scalar(ValueKind::Float32, static_cast<int64_t>(std::bit_cast<uint32_t>(v)));
}

XmlValue XmlValue::FromFloat64(double v) noexcept {
    return Scalar(ValueKind::Float64, std::bit_cast<int64_t>(v));
}

XmlValue XmlValue::FromDateTime(XmlDateTime v) noexcept {
    return Scalar(ValueKind::DateTime, std::bit_cast<int64_t>(v));
}

XmlValue XmlValue::FromString(std::string_view text) {
    return Bytes(ValueKind::String, text.data(), text.size(), CheckedLength(text.size()));
}

XmlValue XmlValue::FromWideString(std::u16string_view text) {
    uint32_t length = CheckedLength(text.size());
    return Bytes(ValueKind::WideString, text.data(), text.size() * sizeof(char16_t), length);
}

XmlValue XmlValue::FromByteArray(std::string_view bytes) {
    return Bytes(ValueKind::ByteArray, bytes.data(), bytes.size(), CheckedLength(bytes.size()));
}

// ---- Copy, move and release -----------------------------------------------------

XmlValue::XmlValue(const XmlValue& other) {
    if (!other.HasPointer()) {
        std::memcpy(Raw_, other.Raw_, sizeof Raw_);
        return;
    }
    // The stored length counts units, so it must be scaled back to bytes: a WideString of length 5
    // copies 10 bytes.
    size_t unit = other.Kind() == ValueKind::WideString ? sizeof(char16_t) : 1;
    uint32_t length = other.HeapLength();
    // Bytes chooses the form anew, so the copy never shares other's memory, and a short String
    // comes out inline even if other held a pointer.
    XmlValue copy = Bytes(other.Kind(), other.HeapData(), length * unit, length);
    std::memcpy(Raw_, copy.Raw_, sizeof Raw_);
    // The block now belongs to this object; zeroing the temporary keeps it from releasing the same
    // block.
    std::memset(copy.Raw_, 0, sizeof copy.Raw_);
}

XmlValue& XmlValue::operator=(const XmlValue& other) {
    // The copy is complete before the old value is touched, so a failed allocation leaves this
    // object unchanged.
    if (this != &other) *this = XmlValue(other);
    return *this;
}

XmlValue& XmlValue::operator=(XmlValue&& other) noexcept {
    if (this != &other) {
        // The old block must go before its pointer is overwritten; the self-check above keeps a
        // self-move from freeing its own data.
        if (IsHeap()) FreeHeap();
        std::memcpy(Raw_, other.Raw_, sizeof Raw_);
        std::memset(other.Raw_, 0, sizeof other.Raw_);
    }
    return *this;
}

// Raw_ keeps the stale pointer, so a caller must overwrite it at once, as Clear and the move
// assignment do.
void XmlValue::FreeHeap() noexcept {
    ::operator delete(const_cast<char*>(HeapData()));
}

void XmlValue::Clear() noexcept {
    if (IsHeap()) FreeHeap();
    std::memset(Raw_, 0, sizeof Raw_);
}

// ---- Payloads -------------------------------------------------------------------

int64_t XmlValue::IntegerPayload() const noexcept {
    int64_t bits = Bits64();
    switch (Kind()) {
        case ValueKind::Int8:
            // The cast keeps the low bits and restores the sign: low byte 0xFF gives -1 here and
            // 255 for UInt8.
            return static_cast<int8_t>(bits);
        case ValueKind::UInt8:
            return static_cast<uint8_t>(bits);
        case ValueKind::Int16:
            return static_cast<int16_t>(bits);
        case ValueKind::UInt16:
            return static_cast<uint16_t>(bits);
        case ValueKind::Int32:
            return static_cast<int32_t>(bits);
        case ValueKind::UInt32:
            return static_cast<uint32_t>(bits);
        case ValueKind::Int64:
            return bits;
        // Other kinds, Boolean and Currency included, also give 0, so check Kind() to tell that
        // from a stored zero.
        default:
            return 0;
    }
}

float XmlValue::Float32Payload() const noexcept {
    if (Kind() != ValueKind::Float32) return 0.0f;
    return std::bit_cast<float>(static_cast<uint32_t>(Bits64()));
}

double XmlValue::Float64Payload() const noexcept {
    if (Kind() != ValueKind::Float64 && Kind() != ValueKind::DateTime) return 0.0;
    return std::bit_cast<double>(Bits64());
}

std::string_view XmlValue::StringPayload() const noexcept {
    if (Kind() != ValueKind::String) return {};
    if (HasPointer()) return {HeapData(), HeapLength()};
    // This view points into the object itself, so it is good only while the object lives and keeps
    // its value.
    return {reinterpret_cast<const char*>(Raw_ + 3), Raw_[2]};
}

std::u16string_view XmlValue::WideStringPayload() const noexcept {
    if (Kind() != ValueKind::WideString || !HasPointer() || HeapLength() == 0) return {};
    return {reinterpret_cast<const char16_t*>(HeapData()), HeapLength()};
}

std::string_view XmlValue::ByteArrayPayload() const noexcept {
    if (Kind() != ValueKind::ByteArray || !HasPointer()) return {};
    return {HeapData(), HeapLength()};
}

// ---- Comparison -----------------------------------------------------------------

bool XmlValue::operator==(const XmlValue& other) const noexcept {
    // Kinds are not converted: an Int32 of 5 differs from an Int64 of 5.
    if (Kind() != other.Kind()) return false;
    switch (Kind()) {
        case ValueKind::Empty:
        case ValueKind::Null:
            return true;
        case ValueKind::String:
            // Comparing views makes an inline text equal to the same text held by pointer.
            return StringPayload() == other.StringPayload();
        case ValueKind::WideString:
            return WideStringPayload() == other.WideStringPayload();
        case ValueKind::ByteArray:
            return ByteArrayPayload() == other.ByteArrayPayload();
        case ValueKind::Boolean:
            return BooleanPayload() == other.BooleanPayload();
        case ValueKind::Float32:
            // Floats compare by bits: 0.0f differs from -0.0f, and a NaN equals one with the same
            // bits.
            return static_cast<uint32_t>(Bits64()) == static_cast<uint32_t>(other.Bits64());
        case ValueKind::Float64:
        case ValueKind::DateTime:
        case ValueKind::Currency:
            return Bits64() == other.Bits64();
        default:
            return IntegerPayload() == other.IntegerPayload();
    }
}

}  // namespace AnsiXml
