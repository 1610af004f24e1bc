// Byte streams that documents load from and save to, and the file layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// TXmlStream
// ----------------------------------------------------------------------------

// A seekable byte stream, which the formats read and write. Loading and
// saving borrow a stream: they neither close nor free it.
class ANSIXML_EXPORT TXmlStream {
public:
    virtual ~TXmlStream() = default;

    // What a stream gives: its size in bytes, its position and a move of it,
    // and reads and writes at the position of up to count bytes, which move
    // it and give how many bytes moved (0 at the end, or on a failure). A
    // file stream fails a size, position or move the system refuses with
    // "Stream read error".
    virtual int64_t Size() = 0;
    virtual int64_t Position() = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t count) = 0;

    // The system's reason why the last Read or Write moved fewer bytes than
    // asked ("No space left on device"), or empty when it gave none.
    virtual std::string FailureReason() { return {}; }

    // Reads or writes exactly count bytes, or fails with "Stream read error"
    // or "Stream write error", carrying FailureReason as the system's reason;
    // what moved before the failure stays moved.
    void ReadBuffer(void* buffer, size_t count);
    void WriteBuffer(const void* buffer, size_t count);
};

// ----------------------------------------------------------------------------
// TXmlStringStream
// ----------------------------------------------------------------------------

// A stream over a string of its own, for work in memory. A write past the end
// makes the string longer (a gap before the position fills with zero bytes).
class ANSIXML_EXPORT TXmlStringStream : public TXmlStream {
public:
    // A stream holding data (nothing by default), positioned at 0.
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

    // Opens or creates the file, or fails with the message of its mode and
    // the system's reason ("Cannot open file "FULL PATH". REASON"); a file
    // that another stream holds is refused as Windows refuses it.
    TXmlFileStream(std::string_view path, Mode mode);
    // Closes the file; a close that fails is not reported (Flush tells
    // whether the bytes reached the disk).
    ~TXmlFileStream() override;
    TXmlFileStream(const TXmlFileStream&) = delete;
    TXmlFileStream& operator=(const TXmlFileStream&) = delete;

    int64_t Size() override;
    int64_t Position() override;
    void SetPosition(int64_t position) override;
    size_t Read(void* buffer, size_t count) override;
    size_t Write(const void* buffer, size_t count) override;
    std::string FailureReason() override;

    // Writes the system's buffers to the disk, or fails with "Stream write
    // error" and the system's reason.
    void Flush();

private:
    struct TNative;  // the system's open file (io/)
    std::unique_ptr<TNative> Native_;
};

// ----------------------------------------------------------------------------
// File helpers
// ----------------------------------------------------------------------------

// The full path of a UTF-8 path, as the failure messages name it and the safe
// save writes it. On POSIX a relative path is joined to the current directory,
// "." and repeated slashes are dropped, and "x/.." is left to the file system:
// the part up to the last ".." is resolved through it (symbolic links
// followed), or kept as written when that folder cannot be reached. Windows
// applies its own text rules.
ANSIXML_EXPORT std::string ExpandFileName(std::string_view path);
// The system's text for its last file failure (errno, or GetLastError).
ANSIXML_EXPORT std::string LastSystemErrorText();
// The whole content of the file at path, read while others may read it too;
// fails as TXmlFileStream fails to open it with OpenReadShared, or with
// "Stream read error" and the system's reason.
ANSIXML_EXPORT std::string ReadFileBytes(std::string_view path);
// True when path names an existing directory (a file does not count).
ANSIXML_EXPORT bool DirectoryExists(std::string_view path);
// True when path names an existing file or directory.
ANSIXML_EXPORT bool FileExists(std::string_view path);
// True when the last component of path is a symbolic link (on Windows any
// reparse point), also one that leads nowhere; the folders before it are
// followed.
ANSIXML_EXPORT bool IsSymbolicLink(std::string_view path);

// Replaces the file at path safely: write fills a new temporary file in the
// same folder, which is flushed, closed and then moved over the target,
// keeping the target's permission bits; symbolic links to the target are
// followed, and a device, pipe or socket (POSIX) is written in place. On
// failure the target is untouched and the temporary file removed. A target
// that cannot be replaced (a folder, a read-only file, one another save
// holds) is refused with "Cannot create file "FULL PATH". REASON" before
// write runs; a failure of write itself passes on as it is.
//
// The temporary file has a name of fixed length (".ansixml-" and twelve
// letters and digits, then ".tmp"), so that any target name the folder takes
// can be saved. Where the system allows (Linux), it gets that name only once
// it is complete, so that a process killed while writing leaves nothing.
// Otherwise a killed save leaves it behind, and every later save in the same
// folder removes the temporary files that no running process holds (on
// Windows once they are a minute old), as well as the "NAME.tmp-XXXXXX" files
// of earlier versions of the library beside a target no one else is saving.
// Write failures carry the system's reason.
ANSIXML_EXPORT void SaveFileSafely(std::string_view path, const std::function<void(TXmlStream&)>& write);

// Fails as SaveFileSafely would fail on path before writing anything (a
// folder, a read-only target or one that another save holds; a folder that is
// missing or takes no new file), with the same message; writes nothing. For a
// preview of a save. A save can still fail later, on a full disk for one.
ANSIXML_EXPORT void CheckFileReplaceable(std::string_view path);

}  // namespace AnsiXml
