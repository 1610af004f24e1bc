// Byte readers and writers of binary XML: over a string or a stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "AnsiXml/XmlValue.h"

namespace AnsiXml {

class TXmlStream;

// The 14 bytes every binary XML document begins with.
constexpr std::string_view BinaryXmlSignature("< binary-xml >", 14);

// The buffer of binary stream readers and of every writer.
constexpr int32_t BinaryBufferSize = 65536;

// ----------------------------------------------------------------------------
// TBinXmlReader
// ----------------------------------------------------------------------------

// Reads the binary forms. Every count and length is checked against the bytes
// left before anything is allocated for it.
class TBinXmlReader {
public:
    virtual ~TBinXmlReader() = default;

    // The options word of the header.
    uint32_t Options = 0;

    // Copies the next count bytes of the input, or fails.
    virtual void ReadRaw(void* buffer, int32_t count) = 0;
    // The bytes of the input not yet handed out.
    int32_t BytesLeft() const noexcept { return BytesLeft_; }

    // A PackedInt.
    int32_t ReadPackedInt();
    // A PackedInt that counts items of at least itemSize bytes each: refused
    // when negative or when the input cannot hold that many.
    int32_t ReadCount(int32_t itemSize = 1);
    // A ByteString.
    std::string ReadByteString();
    // A Utf16String.
    std::u16string ReadUtf16String();
    // An OptionString, as 8-bit text.
    std::string ReadOptionString();
    // A kind code and its payload.
    void ReadValue(XmlValue& value);

protected:
    int32_t BytesLeft_ = 0;
};

// Reads a stream through a buffer, never beyond the stream's end.
class TStmXmlReader final : public TBinXmlReader {
public:
    // Reads the options word at the stream's position.
    TStmXmlReader(TXmlStream& stream, int32_t bufferSize);

    void ReadRaw(void* buffer, int32_t count) override;

private:
    TXmlStream& Stream_;
    std::unique_ptr<char[]> Buffer_;
    int32_t DataEnd_ = 0;
    int32_t ReadPos_ = 0;
    int32_t BufferSize_;
};

// Reads a string in place; skips its first 14 bytes unchecked.
class TStrXmlReader final : public TBinXmlReader {
public:
    // Skips the signature's place and reads the options word.
    explicit TStrXmlReader(std::string_view text);

    void ReadRaw(void* buffer, int32_t count) override;

private:
    std::string_view Text_;
    size_t ReadPos_ = 0;
};

// ----------------------------------------------------------------------------
// TBinXmlWriter
// ----------------------------------------------------------------------------

// Writes the binary forms; the signature and options word go out at once.
class TBinXmlWriter {
public:
    virtual ~TBinXmlWriter() = default;

    // The options word of the header.
    uint32_t Options;

    // Appends count bytes to the output.
    virtual void WriteRaw(const void* buffer, int32_t count) = 0;

    // A PackedInt.
    void WritePackedInt(int32_t v);
    // A ByteString.
    void WriteByteString(std::string_view text);
    // A Utf16String.
    void WriteUtf16String(std::u16string_view text);
    // An OptionString of 8-bit text.
    void WriteOptionString(std::string_view text);
    // A kind code and its payload.
    void WriteValue(const XmlValue& value);

protected:
    explicit TBinXmlWriter(uint32_t options) : Options(options) {}
    // Writes the signature and the options word.
    void WriteHeader();
};

// Writes to a stream through a buffer.
class TStmXmlWriter final : public TBinXmlWriter {
public:
    // Writes the header into the buffer.
    TStmXmlWriter(TXmlStream& stream, uint32_t options, int32_t bufferSize);
    // Writes out what is still buffered, also after a failure.
    ~TStmXmlWriter() override;

    void WriteRaw(const void* buffer, int32_t count) override;
    // Writes out the buffer; failures pass on.
    void Finish();

private:
    TXmlStream& Stream_;
    std::unique_ptr<char[]> Buffer_;
    int32_t WritePos_ = 0;
    int32_t BufferSize_;
};

// Writes to a string of its own.
class TStrXmlWriter final : public TBinXmlWriter {
public:
    // Writes the header into the buffer.
    TStrXmlWriter(uint32_t options, int32_t bufferSize);

    void WriteRaw(const void* buffer, int32_t count) override;
    // Appends the buffered bytes to the result.
    void Flush();

    std::string Result;

private:
    std::unique_ptr<char[]> Buffer_;
    int32_t WritePos_ = 0;
    int32_t BufferSize_;
};

}  // namespace AnsiXml
