// Byte streams that documents load from and save to, and the file layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// TXmlStream
// ----------------------------------------------------------------------------

// A seekable byte stream. Loading and saving borrow a stream: they neither
// close nor free it.
class ANSIXML_EXPORT TXmlStream {
public:
    virtual ~TXmlStream() = default;

    // The total size in bytes.
    virtual int64_t Size() = 0;
    // The current position.
    virtual int64_t Position() = 0;
    // Moves the current position.
    virtual void SetPosition(int64_t position) = 0;
    // Reads up to count bytes; gives how many were read.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Writes up to count bytes; gives how many were written.
    virtual size_t Write(const void* buffer, size_t count) = 0;

    // Reads exactly count bytes, or fails with "Stream read error".
    void ReadBuffer(void* buffer, size_t count);
    // Writes exactly count bytes, or fails with "Stream write error".
    void WriteBuffer(const void* buffer, size_t count);
};

// ----------------------------------------------------------------------------
// TXmlStringStream
// ----------------------------------------------------------------------------

// A stream over a string of its own, for tests and for in-memory work.
class ANSIXML_EXPORT TXmlStringStream : public TXmlStream {
public:
    // An empty stream, or one holding a copy of data, positioned at 0.
    explicit TXmlStringStream(std::string data = {}) : Data_(std::move(data)) {}

    int64_t Size() override { return static_cast<int64_t>(Data_.size()); }
    int64_t Position() override { return Position_; }
    void SetPosition(int64_t position) override { Position_ = position; }
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;

    // The bytes held.
    const std::string& Data() const noexcept { return Data_; }

private:
    std::string Data_;
    int64_t Position_ = 0;
};

// ----------------------------------------------------------------------------
// TXmlFileStream
// ----------------------------------------------------------------------------

// A file opened for one load or save, shared with no one while open (or,
// opened with OpenReadShared, with other readers only). Paths are UTF-8.
class ANSIXML_EXPORT TXmlFileStream : public TXmlStream {
public:
    // How the file is opened.
    enum class Mode {
        OpenRead,        // an existing file, read only: "Cannot open file ..."
        OpenReadShared,  // the same, while others may read it too
        Create,          // created or truncated, read and write: "Cannot create file ..."
    };

    // Opens or creates the file, or fails with the file layer's message.
    TXmlFileStream(std::string_view path, Mode mode);
    // Closes the file.
    ~TXmlFileStream() override;
    TXmlFileStream(const TXmlFileStream&) = delete;
    TXmlFileStream& operator=(const TXmlFileStream&) = delete;

    int64_t Size() override;
    int64_t Position() override;
    void SetPosition(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;

    // Writes the system's buffers to the disk, or fails with "Stream write error".
    void Flush();

private:
    void* Handle_ = nullptr;  // a HANDLE on Windows
    int Fd_ = -1;             // a file descriptor elsewhere
};

// ----------------------------------------------------------------------------
// File helpers
// ----------------------------------------------------------------------------

// The full path of a UTF-8 path, as the failure messages name it.
ANSIXML_EXPORT std::string ExpandFileName(std::string_view path);
// The system's text for its last file failure (errno, or GetLastError).
ANSIXML_EXPORT std::string LastSystemErrorText();
// True when path names an existing directory (a file does not count).
ANSIXML_EXPORT bool DirectoryExists(std::string_view path);
// True when path names an existing file or directory.
ANSIXML_EXPORT bool FileExists(std::string_view path);

// Replaces the file at path safely: write fills a new temporary file in the
// same folder, which is flushed and then moved over the target, keeping the
// target's permission bits. On failure the target is untouched and the
// temporary file removed. A read-only target is refused with
// "Cannot create file ...".
ANSIXML_EXPORT void SaveFileSafely(std::string_view path, const std::function<void(TXmlStream&)>& write);

}  // namespace AnsiXml
