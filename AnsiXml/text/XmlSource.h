// Character sources of the XML text reader: a string read in place, or a
// stream read through a buffer. Both expose a window of bytes so that the
// reader scans runs without a call per byte; only a window's end costs a call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// TXmlSource
// ----------------------------------------------------------------------------

// The abstract source: the current character is *Cur_ while Cur_ < End_;
// Cur_ == End_ only at the end of the input.
class TXmlSource {
public:
    virtual ~TXmlSource() = default;

    // True when the input is exhausted.
    bool AtEnd() const noexcept { return Cur_ == End_; }
    // The byte under the read position; 0 at the end.
    unsigned char CurrentChar() const noexcept { return Cur_ < End_ ? static_cast<unsigned char>(*Cur_) : 0; }
    // Advances by one byte; false when that reaches the end.
    bool Next() {
        if (Cur_ < End_) ++Cur_;
        if (Cur_ < End_) return true;
        return Refill();
    }
    // Input offset of the read position, for failure positions.
    int64_t Offset() const noexcept { return WindowOffset_ + (Cur_ - WindowStart_); }
    // Raises a reader failure with the message at the current position.
    [[noreturn]] void Fail(std::string message) const { throw EXmlError(std::move(message), Offset()); }

    // ---- Window access for the reader's scanning loops ----
    // First unread byte of the window.
    const char* Cur() const noexcept { return Cur_; }
    // End of the window.
    const char* End() const noexcept { return End_; }
    // True when bytes behind Cur stay valid after the window's end is passed
    // (a string read in place).
    bool Stable() const noexcept { return Stable_; }
    // Moves the read position to p within the window, refilling at its end.
    void Seek(const char* p) {
        Cur_ = p;
        if (Cur_ == End_) Refill();
    }
    // Moves the read position back to an earlier input offset; a stream
    // reads its bytes again from there when they are no longer at hand.
    void Rewind(int64_t offset) {
        if (offset >= WindowOffset_) {
            Cur_ = WindowStart_ + (offset - WindowOffset_);
        } else {
            Reload(offset);
        }
    }

protected:
    // Loads the next window; false (and at the end) when there is none.
    virtual bool Refill() = 0;
    // Loads the window that begins at an offset before the current window.
    virtual void Reload(int64_t offset) = 0;

    const char* Cur_ = nullptr;
    const char* End_ = nullptr;
    const char* WindowStart_ = nullptr;
    int64_t WindowOffset_ = 0;
    bool Stable_ = false;
};

// ----------------------------------------------------------------------------
// TXmlStrSource
// ----------------------------------------------------------------------------

// Reads a string in place; the caller's text is never copied.
class TXmlStrSource final : public TXmlSource {
public:
    // A source over text, which must outlive it.
    explicit TXmlStrSource(std::string_view text) noexcept {
        Cur_ = WindowStart_ = text.data();
        End_ = text.data() + text.size();
        Stable_ = true;
    }

protected:
    bool Refill() override { return false; }
    void Reload(int64_t) override {}  // the whole string is one window
};

// ----------------------------------------------------------------------------
// TXmlStmSource
// ----------------------------------------------------------------------------

// Reads a stream through a buffer; the stream is borrowed. The count to fetch
// starts as the stream's whole size, so the stream must stand at its start.
class TXmlStmSource final : public TXmlSource {
public:
    // Reads the first buffer (the stream's read-exactly operation).
    TXmlStmSource(TXmlStream& stream, int32_t bufferSize);

protected:
    bool Refill() override;
    void Reload(int64_t offset) override;

private:
    TXmlStream& Stream_;
    std::unique_ptr<char[]> Buffer_;
    int32_t BufferSize_;
    int64_t Start_;  // the stream's position at offset 0
    int64_t Size_;   // the bytes to read in all
    int64_t ToFetch_;
};

}  // namespace AnsiXml
