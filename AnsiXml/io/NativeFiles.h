// The system layer of io/: files, paths and the steps of a safe save as the
// system has them. One of io/PosixFiles.cpp and io/WindowsFiles.cpp, as CMake
// picks, defines what this header declares; the rest of io/ is the same on
// every system. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "AnsiXml/XmlStream.h"

namespace AnsiXml {

class TFileSystem;

// ----------------------------------------------------------------------------
// Native files
// ----------------------------------------------------------------------------

#ifdef _WIN32
using TNativeFile = void*;         // a HANDLE
using TErrorCode = unsigned long;  // a GetLastError code (a DWORD)
using TNativePath = std::wstring;
#else
using TNativeFile = int;  // a file descriptor
using TErrorCode = int;   // an errno value
using TNativePath = std::string;
#endif

// No file: what a failed open gives.
extern const TNativeFile NoFile;
// The system's codes of a full disk, of a denied access and of a name taken.
extern const TErrorCode kDiskFull;
extern const TErrorCode kAccessDenied;
extern const TErrorCode kFileExists;

// Longest single system read or write; larger requests are split.
constexpr size_t kMaxChunk = size_t{1} << 30;

// Moves count bytes in pieces of at most kMaxChunk: step(done, ask, error)
// moves up to ask bytes after the done first ones and gives how many moved,
// 0 at the end or, with the system's code in error, on a failure. Gives how
// many bytes moved in all; error stays 0 unless a step failed.
template <class TStep>
size_t MoveInChunks(size_t count, TErrorCode& error, TStep&& step) {
    size_t done = 0;
    error = 0;
    while (done < count) {
        const size_t moved = step(done, count - done < kMaxChunk ? count - done : kMaxChunk, error);
        if (moved == 0) break;
        done += moved;
    }
    return done;
}

// The system's text for an error code, without a closing period or line break.
std::string ErrorText(TErrorCode code);
// The code of the last failure of a system call.
TErrorCode LastErrorCode();

// The file operations of the streams. A size, position or seek that fails
// raises "Stream read error"; reads and writes give how many bytes moved, and
// put the system's code of a short one in error (0 at the end of the file).
int64_t NativeSize(TNativeFile file);
int64_t NativePosition(TNativeFile file);
void NativeSetPosition(TNativeFile file, int64_t position);
size_t NativeRead(TNativeFile file, void* buffer, size_t count, TErrorCode& error);
size_t NativeWrite(TNativeFile file, const void* buffer, size_t count, TErrorCode& error);
// Puts what was written on the disk; false with the system's code in error.
bool NativeFlush(TNativeFile file, TErrorCode& error);
// Closes the file; false when the system reports a failure.
bool NativeClose(TNativeFile file);
// Opens an existing file for reading (shared with other readers when
// shareRead), or creates or truncates one for reading and writing; shared with
// no other stream. Fails with the file layer's message.
TNativeFile OpenNative(std::string_view path, bool create, bool shareRead);

// ----------------------------------------------------------------------------
// Failures
// ----------------------------------------------------------------------------

constexpr const char* kReadError = "Stream read error";
constexpr const char* kWriteError = "Stream write error";

// Raises a failure with the message and the system's reason for it.
[[noreturn]] void RaiseWithReason(std::string message, std::string reason);
// Raises "Cannot open file ..." or "Cannot create file ..." for a full path.
[[noreturn]] void RaiseFileFailure(bool create, std::string_view fullPath, std::string_view reason);

// ----------------------------------------------------------------------------
// Safe save
// ----------------------------------------------------------------------------

// A new temporary file name: ".ansixml-", twelve random letters and digits,
// ".tmp", the same short length whatever the target's name.
std::string NewTempName();
// Offers new temporary names to take until take(name) takes one: it gives
// true when it made its file under the name, false when the name was taken
// (or lost to another save), and raises any other failure. Fails as a create
// of fullPath whose name is taken once a hundred names were taken.
void TakeNewTempName(const std::string& fullPath, const std::function<bool(const std::string& name)>& take);
// True for a name that NewTempName gives.
bool IsTempName(std::string_view name);
// True for the name of a temporary file that an earlier version of the
// library made for the target of that name ("NAME.tmp-" and six letters and
// digits).
bool IsOldTempName(std::string_view name, std::string_view targetName);

// One safe save of a file, as the system makes it: Begin gives the file to
// write, Finish puts it on the disk, Commit puts it in the target's place.
// Whichever way the save ends, nothing it made is left behind but a target
// that Commit replaced.
class TNativeSave {
public:
    virtual ~TNativeSave() = default;

    // The file to write: a new temporary file beside the target, once the
    // temporary files of killed saves have been removed (or the target itself,
    // when it is a device, pipe or socket that is written in place).
    virtual TNativeFile Begin() = 0;
    // Gives the written file the target's attributes, flushes and closes it.
    virtual void Finish() = 0;
    // Moves the finished file over the target, durably.
    virtual void Commit() = 0;
    // Fails as Begin would where the target's folder is not there or takes no
    // new file (never for a target written in place); makes nothing.
    virtual void CheckFolder() = 0;
};

// Finds the file that a save to the full path replaces, symbolic links
// followed, and refuses one that cannot be written: a folder, a read-only
// file, or one that another stream holds. The save makes its files through
// files.
std::unique_ptr<TNativeSave> PrepareSave(const std::string& fullPath, TFileSystem& files);

}  // namespace AnsiXml
