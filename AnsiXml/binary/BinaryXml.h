// Binary XML: byte readers and writers over a string or a stream, the name
// table block, and whole documents. Internal to the library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "AnsiXml/XmlInterfaces.h"
#include "AnsiXml/XmlValue.h"
#include "model/XmlArena.h"

namespace AnsiXml {

class TXmlStream;
class TXmlNameTable;
class TXmlDocument;

// The 14 bytes every binary XML document begins with.
constexpr std::string_view BinaryXmlSignature("< binary-xml >", 14);

// The buffer of binary stream readers and of every writer.
constexpr int32_t BinaryBufferSize = 65536;

// The most items that a reader makes room for on the word of stored counts,
// in all the lists it is reading at once.
constexpr int32_t MaxReservation = 65536;

// ----------------------------------------------------------------------------
// TBinXmlReader
// ----------------------------------------------------------------------------

// Reads the binary forms. Every count and length is checked against the bytes
// left before anything is allocated for it. The unread bytes at hand (the
// whole rest of a string, or a stream reader's buffer) are a window that the
// reads take from directly; only a read that the window cannot serve calls
// the reader's virtual ReadRawSlow.
class TBinXmlReader {
public:
    virtual ~TBinXmlReader() = default;

    // The options word of the header.
    uint32_t Options = 0;

    // Copies the next count bytes of the input, or fails.
    void ReadRaw(void* buffer, int32_t count) {
        if (count >= 0 && count <= End_ - Cur_) {
            std::memcpy(buffer, Cur_, static_cast<size_t>(count));
            Cur_ += count;
            BytesLeft_ -= count;
            return;
        }
        ReadRawSlow(buffer, count);
    }
    // The bytes of the input not yet handed out.
    int32_t BytesLeft() const noexcept { return BytesLeft_; }

    // A PackedInt.
    int32_t ReadPackedInt() {
        if (End_ - Cur_ >= 5) {
            unsigned b = Cur_[0];
            if (b < 0x80) {
                Skip(1);
                return static_cast<int32_t>(b);
            }
            if (b != 0xFF) {
                unsigned c = Cur_[1];
                Skip(2);
                return static_cast<int32_t>((b - 0x80) * 256 + c);
            }
            uint32_t v = static_cast<uint32_t>(Cur_[1]) | static_cast<uint32_t>(Cur_[2]) << 8 |
                         static_cast<uint32_t>(Cur_[3]) << 16 | static_cast<uint32_t>(Cur_[4]) << 24;
            Skip(5);
            return static_cast<int32_t>(v);
        }
        return ReadPackedIntSlow();
    }
    // A PackedInt that counts items of at least itemSize bytes each: refused
    // when negative or when the input cannot hold that many.
    int32_t ReadCount(int32_t itemSize = 1) {
        const int32_t count = ReadPackedInt();
        if (count < 0 || static_cast<int64_t>(count) * itemSize > BytesLeft_) RaiseCountFailure();
        return count;
    }
    // How many of count items, of at least itemSize bytes each, to make room
    // for at once. The room is promised to them, and each item that fills it
    // settles its share with Arrived; all promises still open, of this list
    // and the enclosing ones, stay within what the bytes left can hold and
    // within MaxReservation items. Room is a guess: items beyond it grow the
    // storage as they come.
    int32_t Reservation(int32_t count, int32_t itemSize) noexcept {
        const int32_t room = Room(count, itemSize);
        Promised_ += static_cast<int64_t>(room) * itemSize;
        PromisedItems_ += room;
        return room;
    }
    // How many of count items to make room for when no other list reserves
    // room until they have all been read (the attributes of a node): the
    // room that Reservation would give, without the promise.
    int32_t Room(int32_t count, int32_t itemSize) const noexcept {
        const int64_t unpromised = std::max<int64_t>(BytesLeft_ - Promised_, 0);
        return static_cast<int32_t>(std::min<int64_t>({count, unpromised / itemSize, MaxReservation - PromisedItems_}));
    }
    // One promised item of itemSize bytes has arrived.
    void Arrived(int32_t itemSize) noexcept {
        Promised_ -= itemSize;
        --PromisedItems_;
    }
    // A ByteString.
    std::string ReadByteString();
    // A Utf16String.
    std::u16string ReadUtf16String();
    // An OptionString, as 8-bit text.
    std::string ReadOptionString();
    // An OptionString as a String value whose bytes lie in arena.
    XmlValue ReadOptionText(TXmlArena& arena) {
        // The usual one, 8-bit of up to 32511 bytes, read at once when it is
        // all in the window.
        if (!(Options & BinaryWideStrings) && End_ - Cur_ >= 2 && Cur_[0] != 0xFF) {
            const int32_t head = Cur_[0] < 0x80 ? 1 : 2;
            const size_t size = Cur_[0] < 0x80 ? Cur_[0] : (Cur_[0] - 0x80u) * 256 + Cur_[1];
            if (static_cast<ptrdiff_t>(size) <= End_ - Cur_ - head) {
                XmlValue text = arena.Text({reinterpret_cast<const char*>(Cur_ + head), size});
                Skip(head + static_cast<int32_t>(size));
                return text;
            }
        }
        return ReadAnyOptionText(arena);
    }
    // A kind code and its payload; the bytes of a text lie in arena, or on
    // the heap when arena is null.
    void ReadValue(XmlValue& value, TXmlArena* arena) {
        // The Empty value of most elements: one zero byte.
        if (Cur_ < End_ && Cur_[0] == 0x00) {
            if (!value.IsEmpty()) value.Clear();
            Skip(1);
            return;
        }
        // The usual value, a String of up to 32511 bytes (81 00, a length of
        // one or two bytes, then the bytes), read at once when it is all in
        // the window.
        if (End_ - Cur_ >= 4 && Cur_[0] == 0x81 && Cur_[1] == 0x00 && Cur_[2] != 0xFF) {
            const int32_t head = Cur_[2] < 0x80 ? 3 : 4;
            const size_t size = Cur_[2] < 0x80 ? Cur_[2] : (Cur_[2] - 0x80u) * 256 + Cur_[3];
            const ptrdiff_t after = End_ - Cur_ - head;  // the window's bytes from the text on
            if (static_cast<ptrdiff_t>(size) <= after) {
                if (!value.IsEmpty()) value.Clear();
                const char* text = reinterpret_cast<const char*>(Cur_ + head);
                if (size <= TXmlArena::InlineText && after >= static_cast<ptrdiff_t>(TXmlArena::InlineText)) {
                    TXmlArena::SetInlineText(value, text, size);  // the same inline value, on the heap or not
                } else if (arena != nullptr) {
                    arena->SetText(value, {text, size});
                } else {
                    value = XmlValue::FromString({text, size});
                }
                Skip(head + static_cast<int32_t>(size));
                return;
            }
        }
        ReadAnyValue(value, arena);
    }

    // ---- The window, for a loop of the caller's own over the usual forms ----
    // The unread bytes at hand: from Cursor to WindowEnd.
    const unsigned char* Cursor() const noexcept { return Cur_; }
    const unsigned char* WindowEnd() const noexcept { return End_; }
    // Hands out the bytes of the window before to.
    void Advance(const unsigned char* to) noexcept { Skip(static_cast<int32_t>(to - Cur_)); }

protected:
    // An OptionString as a String value whose bytes lie in arena, of any
    // form and length.
    XmlValue ReadAnyOptionText(TXmlArena& arena);
    // A kind code and its payload, of any kind.
    void ReadAnyValue(XmlValue& value, TXmlArena* arena);
    // Serves a read that the window cannot: refills it, or fails.
    virtual void ReadRawSlow(void* buffer, int32_t count) = 0;
    // A PackedInt read byte by byte through ReadRaw.
    int32_t ReadPackedIntSlow();
    // The failure of a count that the input cannot hold.
    [[noreturn]] static void RaiseCountFailure();
    // Passes over count bytes of the window.
    void Skip(int32_t count) noexcept {
        Cur_ += count;
        BytesLeft_ -= count;
    }

    const unsigned char* Cur_ = nullptr;  // the window: unread bytes at hand
    const unsigned char* End_ = nullptr;
    int32_t BytesLeft_ = 0;
    int64_t Promised_ = 0;       // bytes of the items that reserved room awaits
    int32_t PromisedItems_ = 0;  // and their number
};

// Reads a stream through a buffer, never beyond the stream's end.
class TStmXmlReader final : public TBinXmlReader {
public:
    // Reads the options word at the stream's position.
    TStmXmlReader(TXmlStream& stream, int32_t bufferSize);

protected:
    void ReadRawSlow(void* buffer, int32_t count) override;

private:
    TXmlStream& Stream_;
    std::unique_ptr<char[]> Buffer_;  // the window lies in it
    int32_t BufferSize_;
};

// Reads a string in place; skips its first 14 bytes unchecked.
class TStrXmlReader final : public TBinXmlReader {
public:
    // Skips the signature's place and reads the options word.
    explicit TStrXmlReader(std::string_view text);

protected:
    void ReadRawSlow(void* buffer, int32_t count) override;
};

// ----------------------------------------------------------------------------
// TBinXmlWriter
// ----------------------------------------------------------------------------

// Writes the binary forms; the signature and options word go out at once.
// Writes go straight into the writer's buffer while it has room; only a write
// that does not fit calls the writer's virtual WriteRawSlow.
class TBinXmlWriter {
public:
    virtual ~TBinXmlWriter() = default;

    // The options word of the header.
    uint32_t Options;

    // Appends count bytes to the output.
    void WriteRaw(const void* buffer, int32_t count) {
        if (count <= End_ - Pos_) {
            std::memcpy(Pos_, buffer, static_cast<size_t>(count));
            Pos_ += count;
            return;
        }
        WriteRawSlow(buffer, count);
    }

    // A PackedInt.
    void WritePackedInt(int32_t v) {
        if (End_ - Pos_ >= 2 && v >= 0 && v <= 32511) {
            if (v <= 127) {
                *Pos_++ = static_cast<char>(v);
            } else {
                Pos_[0] = static_cast<char>(0x80 + v / 256);
                Pos_[1] = static_cast<char>(v % 256);
                Pos_ += 2;
            }
            return;
        }
        WritePackedIntSlow(v);
    }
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
    // Writes what does not fit in the buffer's room.
    virtual void WriteRawSlow(const void* buffer, int32_t count) = 0;
    // A PackedInt of five bytes, or one without room for two.
    void WritePackedIntSlow(int32_t v);
    // The bytes in the buffer, which are then dropped from it.
    int32_t TakeBuffered() noexcept {
        auto n = static_cast<int32_t>(Pos_ - Start_);
        Pos_ = Start_;
        return n;
    }

    char* Start_ = nullptr;  // the buffer: written bytes, then the room
    char* Pos_ = nullptr;
    char* End_ = nullptr;
};

// Writes to a stream through a buffer.
class TStmXmlWriter final : public TBinXmlWriter {
public:
    // Writes the header into the buffer.
    TStmXmlWriter(TXmlStream& stream, uint32_t options, int32_t bufferSize);
    // Writes out what is still buffered, also after a failure.
    ~TStmXmlWriter() override;

    // Writes out the buffer; failures pass on.
    void Finish();

protected:
    void WriteRawSlow(const void* buffer, int32_t count) override;

private:
    TXmlStream& Stream_;
    std::unique_ptr<char[]> Buffer_;
    int32_t BufferSize_;
};

// Writes to a string of its own.
class TStrXmlWriter final : public TBinXmlWriter {
public:
    // Writes the header into the buffer.
    TStrXmlWriter(uint32_t options, int32_t bufferSize);

    // Appends the buffered bytes to the result.
    void Flush();

    std::string Result;

protected:
    void WriteRawSlow(const void* buffer, int32_t count) override;

private:
    std::unique_ptr<char[]> Buffer_;
    int32_t BufferSize_;
};

// ----------------------------------------------------------------------------
// Name tables and documents
// ----------------------------------------------------------------------------

// Writes the name table block.
void WriteNameTable(TBinXmlWriter& writer, const TXmlNameTable& table);
// Reads a name table block into table, or fails on the first fault without
// changing the table.
void ReadNameTable(TBinXmlReader& reader, TXmlNameTable& table);

// Writes the document's binary form after the header: its name table block,
// which first takes the names of nodes that stand on another table, and its
// body.
void WriteBinaryDocument(TBinXmlWriter& writer, TXmlDocument& document);
// Reads the binary form after the header into the document's own name table
// and the document, which must be empty; what was read stays on a failure.
void ReadBinaryDocument(TBinXmlReader& reader, TXmlDocument& document);

// Loads a whole binary XML text, whose signature is not checked, into the
// empty document on a fresh name table (the table stays when the text is too
// short for the header).
void LoadBinaryString(TXmlDocument& document, std::string_view text);
// Loads binary XML from a stream whose signature has just been read into the
// empty document on a fresh name table.
void LoadBinaryStream(TXmlDocument& document, TXmlStream& stream);
// The document's binary form, options word 0.
std::string SaveBinaryString(TXmlDocument& document);
// Writes the document's binary form to the stream with the options word; what
// was buffered goes out also on a failure.
void SaveBinaryStream(TXmlDocument& document, TXmlStream& stream, uint32_t options);

}  // namespace AnsiXml
