// Streams and the file layer: exact reads and writes, file streams opened with
// the platform's failure messages, path helpers, and the safe replace-on-save
// that never leaves a half-written file in place of the old one.
#if !defined(_WIN32) && !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64  // 64-bit offsets on 32-bit POSIX systems too
#endif

#include "AnsiXml/XmlStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "text/FileFaults.h"

#ifdef _WIN32
#include "AnsiXml/CodePage.h"
#include "WinApi.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#endif

namespace AnsiXml {

namespace {

// ---- Messages ----

constexpr const char* kReadError = "Stream read error";
constexpr const char* kWriteError = "Stream write error";

// Longest single system read or write; larger requests are split.
constexpr size_t kMaxChunk = size_t{1} << 30;
// Most attempts at finding a free temporary file name.
constexpr int kMaxNameAttempts = 100;

// Raises a failure with the message and the system's reason for it.
[[noreturn]] void RaiseWithReason(std::string message, std::string reason) {
    EXmlError error(std::move(message));
    error.SetSystemReason(std::move(reason));
    throw error;
}

// Raises "Cannot open file ..." or "Cannot create file ..." for a full path.
[[noreturn]] void RaiseFileFailure(bool create, std::string_view fullPath, std::string_view reason) {
    std::string message = create ? "Cannot create file \"" : "Cannot open file \"";
    message += fullPath;
    message += "\". ";
    message += reason;
    RaiseWithReason(std::move(message), std::string(reason));
}

// ---- Save faults ----

std::optional<SaveStage> PendingSaveFault;
bool NamedTempFilesForced = false;

// ---- Temporary names ----

// A temporary file is ".ansixml-", twelve random letters and digits, ".tmp":
// the same short length whatever the target's name.
constexpr std::string_view kTempPrefix = ".ansixml-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempRandomLength = 12;
// Earlier versions named it after the target: "NAME.tmp-" and six of them.
constexpr std::string_view kOldTempMark = ".tmp-";
constexpr size_t kOldTempRandomLength = 6;
constexpr std::string_view kRandomAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

// Random letters and digits that make a temporary file name unique.
std::string RandomText(size_t length) {
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        const auto now = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{device(), device(), now};
        return std::mt19937_64(seed);
    }();
    std::uniform_int_distribution<size_t> pick(0, kRandomAlphabet.size() - 1);
    std::string text(length, '0');
    for (char& c : text)
        c = kRandomAlphabet[pick(generator)];
    return text;
}

// True when text is exactly length letters and digits of the alphabet.
bool IsRandomText(std::string_view text, size_t length) {
    return text.size() == length && text.find_first_not_of(kRandomAlphabet) == std::string_view::npos;
}

// A new temporary file name.
std::string NewTempName() {
    return std::string(kTempPrefix) + RandomText(kTempRandomLength) + std::string(kTempSuffix);
}

// True for a name that NewTempName gives.
bool IsTempName(std::string_view name) {
    return name.size() == kTempPrefix.size() + kTempRandomLength + kTempSuffix.size() &&
           name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix) &&
           IsRandomText(name.substr(kTempPrefix.size(), kTempRandomLength), kTempRandomLength);
}

// True for the name of a temporary file that an earlier version made for the
// target of that name.
bool IsOldTempName(std::string_view name, std::string_view targetName) {
    const size_t mark = targetName.size();
    return !targetName.empty() && name.size() == mark + kOldTempMark.size() + kOldTempRandomLength &&
           name.starts_with(targetName) && name.substr(mark, kOldTempMark.size()) == kOldTempMark &&
           IsRandomText(name.substr(mark + kOldTempMark.size()), kOldTempRandomLength);
}

#ifdef _WIN32

// ---- Native files (Windows) ----

using TNativeFile = HANDLE;
using TErrorCode = DWORD;

constexpr TErrorCode kDiskFull = ERROR_DISK_FULL;
constexpr TErrorCode kAccessDenied = ERROR_ACCESS_DENIED;

// The UTF-16 form of a UTF-8 text, as the W functions take it.
std::wstring Wide(std::string_view text) {
    const std::u16string utf16 = Utf8ToUtf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

// The UTF-8 form of a UTF-16 text.
std::string Narrow(std::wstring_view text) {
    return Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

// The system's text for an error code, without its closing period and line break.
std::string ErrorText(TErrorCode code) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() <= L' ' || text.back() == L'.'))
        text.pop_back();
    if (text.empty()) return "System error " + std::to_string(code);
    return Narrow(text);
}

// The code of the last failure of a system call.
TErrorCode LastErrorCode() {
    return GetLastError();
}

// The handle a TXmlFileStream keeps.
TNativeFile FileOf(void* handle, int) {
    return static_cast<HANDLE>(handle);
}

// The file operations of the streams. A size, position or seek that fails
// raises "Stream read error"; reads and writes give how many bytes moved.
int64_t NativeSize(TNativeFile file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) RaiseXmlError(kReadError);
    return size.QuadPart;
}

int64_t NativePosition(TNativeFile file) {
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT)) RaiseXmlError(kReadError);
    return at.QuadPart;
}

void NativeSetPosition(TNativeFile file, int64_t position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (!SetFilePointerEx(file, to, nullptr, FILE_BEGIN)) RaiseXmlError(kReadError);
}

// A short read or write puts the system's code in error, or 0 when there was
// none (the end of the file).
size_t NativeRead(TNativeFile file, void* buffer, size_t count, TErrorCode& error) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    error = 0;
    while (done < count) {
        DWORD got = 0;
        const auto ask = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        if (!ReadFile(file, bytes + done, ask, &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

size_t NativeWrite(TNativeFile file, const void* buffer, size_t count, TErrorCode& error) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    error = 0;
    while (done < count) {
        DWORD put = 0;
        const auto ask = static_cast<DWORD>(std::min(count - done, kMaxChunk));
        if (!WriteFile(file, bytes + done, ask, &put, nullptr)) {
            error = GetLastError();
            break;
        }
        if (put == 0) break;
        done += put;
    }
    return done;
}

bool NativeFlush(TNativeFile file) {
    return FlushFileBuffers(file) != FALSE;
}

bool NativeClose(TNativeFile file) {
    return CloseHandle(file) != FALSE;
}

// Opens an existing file for reading, or creates or truncates one for reading
// and writing; shared with no one. Fails with the file layer's message.
TNativeFile OpenNative(std::string_view path, bool create, bool shareRead) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                    shareRead ? FILE_SHARE_READ : 0, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const TErrorCode code = GetLastError();
        RaiseFileFailure(create, ExpandFileName(path), ErrorText(code));
    }
    return file;
}

// ---- Safe save (Windows) ----

// The file a save replaces.
struct TSaveTarget {
    std::wstring Path;  // the file itself, a symbolic link followed
    bool Exists = false;
};

// The folder part of a path: everything before its last separator.
std::wstring FolderOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
}

// The last component of a path.
std::wstring NameOf(const std::wstring& path) {
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// The path of the file that a symbolic link or junction leads to, or the path
// itself when it is none or leads nowhere.
std::wstring FinalPath(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return path;
    std::wstring resolved(MAX_PATH, L'\0');
    constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD length = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), kFlags);
    if (length >= resolved.size()) {
        resolved.resize(length);
        length = GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), kFlags);
    }
    CloseHandle(file);
    if (length == 0 || length >= resolved.size()) return path;
    resolved.resize(length);
    return resolved;
}

// Finds the file to replace and refuses one that cannot be written: a folder,
// a read-only file, or one that another process holds.
TSaveTarget PrepareTarget(const std::string& fullPath) {
    TSaveTarget target{FinalPath(Wide(fullPath))};
    const DWORD attributes = GetFileAttributesW(target.Path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const TErrorCode code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) RaiseFileFailure(true, fullPath, ErrorText(code));
        return target;
    }
    target.Exists = true;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        RaiseFileFailure(true, fullPath, ErrorText(ERROR_ACCESS_DENIED));
    const HANDLE probe =
        CreateFileW(target.Path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const TErrorCode code = GetLastError();
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
    CloseHandle(probe);
    return target;
}

// The temporary file of one save: closed and deleted, unless committed,
// whichever way the save ends.
class TTempFile {
public:
    TTempFile(std::wstring path, HANDLE file) : Path_(std::move(path)), File_(file) {}
    ~TTempFile() {
        if (File_ != INVALID_HANDLE_VALUE) CloseHandle(File_);
        if (!Committed_) DeleteFileW(Path_.c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    TNativeFile File() const noexcept { return File_; }
    bool Close() noexcept { return CloseHandle(std::exchange(File_, INVALID_HANDLE_VALUE)) != FALSE; }
    void Commit() noexcept { Committed_ = true; }
    const std::wstring& Path() const noexcept { return Path_; }

private:
    std::wstring Path_;
    HANDLE File_;
    bool Committed_ = false;
};

// Creates a new, empty file beside the target, with a name of its own, open
// to no one else: so that no other save's cleaning can delete it meanwhile.
TTempFile CreateTempFile(const TSaveTarget& target, const std::string& fullPath, bool fault) {
    if (fault) RaiseFileFailure(true, fullPath, ErrorText(kDiskFull));
    const std::wstring folder = FolderOf(target.Path);
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::wstring path = folder + L"\\" + Wide(NewTempName());
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return TTempFile(std::move(path), file);
        const TErrorCode code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            RaiseFileFailure(true, fullPath, ErrorText(code));
    }
    RaiseFileFailure(true, fullPath, ErrorText(ERROR_FILE_EXISTS));
}

// How long a temporary file stays out of reach of other saves' cleaning after
// its last write: a save closes its file before ReplaceFileW takes it, so a
// closed file may still be on its way.
constexpr ULONGLONG kTempGraceTicks = 60ULL * 10000000ULL;  // 60 s in 100 ns ticks

// A file time as a count of 100 ns ticks.
ULONGLONG Ticks(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Deletes the temporary files beside the target that no running save holds:
// those of saves that were killed. Windows refuses to delete a file that is
// open unshared, as a file being written is; one written in the last minute
// stays too. Nothing here fails the save.
void RemoveStaleTempFiles(const TSaveTarget& target) {
    const std::wstring folder = FolderOf(target.Path);
    const std::string targetName = Narrow(NameOf(target.Path));
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        if (Ticks(found.ftLastWriteTime) + kTempGraceTicks > Ticks(now)) continue;
        const std::string name = Narrow(found.cFileName);
        if (IsTempName(name) || (target.Exists && IsOldTempName(name, targetName)))
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Refuses a folder that is not there, as creating the temporary file would.
void CheckTempFolder(const TSaveTarget& target, const std::string& fullPath) {
    const DWORD attributes = GetFileAttributesW(FolderOf(target.Path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        RaiseFileFailure(true, fullPath, ErrorText(ERROR_PATH_NOT_FOUND));
}

// ReplaceFileW carries the target's attributes and security over by itself.
void KeepAttributes(TTempFile&, const TSaveTarget&, const std::string&) {}

// Flushes the complete temporary file to the disk and closes it.
void FinishTempFile(TTempFile& temp, const std::string&) {
    if (!NativeFlush(temp.File())) RaiseWithReason(kWriteError, ErrorText(GetLastError()));
    if (!temp.Close()) RaiseWithReason(kWriteError, ErrorText(GetLastError()));
}

// Moves the closed temporary file over the target in one step.
void ReplaceTarget(TTempFile& temp, const TSaveTarget& target, const std::string& fullPath) {
    constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!target.Exists) {
        if (!MoveFileExW(temp.Path().c_str(), target.Path.c_str(), kMoveFlags)) {
            const TErrorCode code = GetLastError();
            RaiseFileFailure(true, fullPath, ErrorText(code));
        }
        temp.Commit();
        return;
    }
    // With a backup name, every way ReplaceFileW can fail leaves the old file
    // where it can be found again.
    const std::wstring backup = temp.Path() + L".old";
    if (ReplaceFileW(target.Path.c_str(), temp.Path().c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
        temp.Commit();
        // The old content is no longer needed; a backup left behind harms nothing.
        DeleteFileW(backup.c_str());
        return;
    }
    const TErrorCode code = GetLastError();
    // The old file went to the backup name but the new one could not take its
    // place: put the old one back.
    if (code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), target.Path.c_str(), kMoveFlags);
    RaiseFileFailure(true, fullPath, ErrorText(code));
}

#else

// ---- Native files (POSIX) ----

using TNativeFile = int;
using TErrorCode = int;

constexpr TErrorCode kDiskFull = ENOSPC;
constexpr TErrorCode kAccessDenied = EACCES;
// Most symbolic links followed from a save's path to its file.
constexpr int kMaxLinkHops = 40;

// The reason given when another stream holds the file (Windows' own words).
constexpr const char* kSharingViolation =
    "The process cannot access the file because it is being used by another process";

static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");

// The system's text for an errno value.
std::string ErrorText(TErrorCode code) {
    return std::generic_category().message(code);
}

// The code of the last failure of a system call.
TErrorCode LastErrorCode() {
    return errno;
}

// The descriptor a TXmlFileStream keeps.
TNativeFile FileOf(void*, int fd) {
    return fd;
}

// The file operations of the streams. A size, position or seek that fails
// raises "Stream read error"; reads and writes give how many bytes moved.
int64_t NativeSize(TNativeFile fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) RaiseXmlError(kReadError);
    return info.st_size;
}

int64_t NativePosition(TNativeFile fd) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0) RaiseXmlError(kReadError);
    return at;
}

void NativeSetPosition(TNativeFile fd, int64_t position) {
    if (lseek(fd, static_cast<off_t>(position), SEEK_SET) < 0) RaiseXmlError(kReadError);
}

// A short read or write puts the system's code in error, or 0 when there was
// none (the end of the file).
size_t NativeRead(TNativeFile fd, void* buffer, size_t count, TErrorCode& error) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    error = 0;
    while (done < count) {
        const ssize_t got = read(fd, bytes + done, std::min(count - done, kMaxChunk));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t NativeWrite(TNativeFile fd, const void* buffer, size_t count, TErrorCode& error) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    error = 0;
    while (done < count) {
        const ssize_t put = write(fd, bytes + done, std::min(count - done, kMaxChunk));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) error = errno;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    return done;
}

bool NativeFlush(TNativeFile fd) {
    return fsync(fd) == 0;
}

bool NativeClose(TNativeFile fd) {
    return close(fd) == 0;
}

// Takes the lock by which the streams of this library refuse each other, as
// Windows refuses a second open of a file opened unshared (a shared read lock
// admits other shared readers). Gives the reason of a refusal, or an empty
// text; locked tells whether the lock is really held.
std::string LockFile(int fd, bool shareRead, bool* locked = nullptr) {
    if (locked) *locked = false;
    while (flock(fd, (shareRead ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return kSharingViolation;
        // A file system without locks (ENOLCK, EOPNOTSUPP) leaves the file
        // unguarded rather than unusable.
        return {};
    }
    if (locked) *locked = true;
    return {};
}

// Makes a freshly opened descriptor its file's only user: refuses a folder
// and a file another stream holds, truncates when creating. Gives the reason
// of a refusal, or an empty text.
std::string TakeOver(int fd, bool create, bool shareRead) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return ErrorText(errno);
    if (S_ISDIR(info.st_mode)) return ErrorText(EISDIR);
    if (std::string reason = LockFile(fd, shareRead); !reason.empty()) return reason;
    if (!create) {
        // Opened without blocking so that a named pipe cannot hang the open.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return ErrorText(errno);
    }
    if (create && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) return ErrorText(errno);
    return {};
}

// Opens an existing file for reading, or creates or truncates one for reading
// and writing; shared with no other stream. Fails with the file layer's message.
TNativeFile OpenNative(std::string_view path, bool create, bool shareRead) {
    const std::string name(path);
    // No O_TRUNC: a file another stream holds must not lose its content.
    const int flags = create ? O_RDWR | O_CREAT : O_RDONLY | O_NONBLOCK;
    const int fd = open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(create, ExpandFileName(path), ErrorText(code));
    }
    const std::string reason = TakeOver(fd, create, shareRead);
    if (!reason.empty()) {
        close(fd);
        RaiseFileFailure(create, ExpandFileName(path), reason);
    }
    return fd;
}

// A descriptor that is closed when it goes.
class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) noexcept : Fd_(fd) {}
    TDescriptor(TDescriptor&& other) noexcept : Fd_(std::exchange(other.Fd_, -1)) {}
    // A close that fails here has nothing left to lose: the file was only held
    // or its failure has been reported already.
    ~TDescriptor() {
        if (Fd_ >= 0) close(Fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    TDescriptor& operator=(TDescriptor&& other) noexcept {
        if (this != &other) {
            if (Fd_ >= 0) close(Fd_);
            Fd_ = std::exchange(other.Fd_, -1);
        }
        return *this;
    }

    int Get() const noexcept { return Fd_; }
    bool Close() noexcept { return close(std::exchange(Fd_, -1)) == 0; }

private:
    int Fd_;
};

// ---- Path helpers (POSIX) ----

// The components of a path, less empty ones and ".".
std::vector<std::string_view> PathComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (!part.empty() && part != ".") parts.push_back(part);
        at = end + 1;
    }
    return parts;
}

// The path of name inside folder.
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// The path that the file system resolves path to, symbolic links and ".."
// followed, or nothing when a part of it cannot be reached.
std::optional<std::string> RealPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// The process's current directory, or an empty text when it cannot be told.
std::string CurrentDirectory() {
    std::string buffer(256, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) break;
        buffer.resize(buffer.size() * 4);
    }
    return {};
}

// The folder part of a path: everything before its last slash.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The last component of a path.
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ---- Safe save (POSIX) ----

// The file a save replaces.
struct TSaveTarget {
    std::string Path;  // the file itself, symbolic links followed
    bool Exists = false;
    struct stat Info {};
    TDescriptor Held;     // the existing file, locked until it is replaced
    bool Locked = false;  // the lock is held (a file system may have none)
};

// The text of a symbolic link, or false with errno set.
bool ReadLink(const std::string& path, size_t sizeHint, std::string& link) {
    std::string buffer(std::max<size_t>(sizeHint, 255) + 1, '\0');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t got = readlink(path.c_str(), buffer.data(), buffer.size());
        if (got < 0) return false;
        if (static_cast<size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<size_t>(got));
            link = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
    errno = ENAMETOOLONG;
    return false;
}

// Follows the symbolic links at path to the file they lead to, which need not
// exist yet.
void FollowLinks(const std::string& fullPath, TSaveTarget& target) {
    target.Path = fullPath;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (lstat(target.Path.c_str(), &target.Info) != 0) {
            const TErrorCode code = errno;
            if (code != ENOENT) RaiseFileFailure(true, fullPath, ErrorText(code));
            return;
        }
        if (!S_ISLNK(target.Info.st_mode)) {
            target.Exists = true;
            return;
        }
        std::string link;
        if (!ReadLink(target.Path, static_cast<size_t>(target.Info.st_size), link)) {
            const TErrorCode code = errno;
            RaiseFileFailure(true, fullPath, ErrorText(code));
        }
        if (link.empty()) RaiseFileFailure(true, fullPath, ErrorText(ENOENT));
        target.Path = link.front() == '/' ? link : JoinPath(FolderOf(target.Path), link);
    }
    RaiseFileFailure(true, fullPath, ErrorText(ELOOP));
}

// Finds the file to replace and refuses one that cannot be written: a folder,
// a file without write permission, or one that another stream holds.
TSaveTarget PrepareTarget(const std::string& fullPath) {
    TSaveTarget target;
    FollowLinks(fullPath, target);
    if (!target.Exists) return target;
    if (S_ISDIR(target.Info.st_mode)) RaiseFileFailure(true, fullPath, ErrorText(EISDIR));
    // Root may open any file for writing; the mode's write bits still tell a
    // read-only file.
    if ((target.Info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) RaiseFileFailure(true, fullPath, ErrorText(EACCES));
    const int fd = open(target.Path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
    TDescriptor held(fd);
    // A device is everyone's: only a file is locked.
    if (S_ISREG(target.Info.st_mode)) {
        if (const std::string reason = LockFile(fd, false, &target.Locked); !reason.empty())
            RaiseFileFailure(true, fullPath, reason);
    }
    target.Held = std::move(held);
    return target;
}

// The temporary file of one save, locked while it is open so that the
// cleaning of other saves leaves it alone: removed, unless committed,
// whichever way the save ends. An unnamed file (O_TMPFILE) needs no removal.
class TTempFile {
public:
    TTempFile(std::string folder, std::string name, TDescriptor file)
        : Folder_(std::move(folder)), Name_(std::move(name)), File_(std::move(file)) {}
    ~TTempFile() {
        if (!Name_.empty() && !Committed_) unlink(Path().c_str());
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    TNativeFile File() const noexcept { return File_.Get(); }
    bool Named() const noexcept { return !Name_.empty(); }
    std::string Path() const { return JoinPath(Folder_, Name_); }
    void Commit() noexcept { Committed_ = true; }

    // Links the unnamed file into its folder under a new name, or fails with
    // the create failure.
    void GiveName(const std::string& fullPath) {
        const std::string source = ProcPath(File_.Get());
        for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
            std::string name = NewTempName();
            if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, JoinPath(Folder_, name).c_str(), AT_SYMLINK_FOLLOW) == 0) {
                Name_ = std::move(name);
                return;
            }
            const TErrorCode code = errno;
            if (code != EEXIST) RaiseFileFailure(true, fullPath, ErrorText(code));
        }
        RaiseFileFailure(true, fullPath, ErrorText(EEXIST));
    }

    // Closes the file, keeping its lock (through a second descriptor) until
    // the temporary file goes; false with errno set when that fails.
    bool Close() noexcept {
        TDescriptor lock(dup(File_.Get()));
        if (lock.Get() < 0) return false;
        Lock_ = std::move(lock);
        return File_.Close();
    }

    // The path by which /proc names an open descriptor.
    static std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

private:
    std::string Folder_;
    std::string Name_;  // empty while the file has no name
    TDescriptor File_;
    TDescriptor Lock_;
    bool Committed_ = false;
};

// True when two descriptions are of the same file.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock of a temporary file; false when another process holds it
// (the cleaning of another save, which then removes the file). A file system
// without locks leaves the file unguarded, and other saves then leave it too.
bool LockTempFile(int fd) {
    bool locked = false;
    return LockFile(fd, false, &locked).empty();
}

// Creates the locked temporary file of a save beside the target: unnamed where the
// system can give it a name later, else under a new name.
// Refuses a folder that is not there or takes no new file, as creating the
// temporary file would.
void CheckTempFolder(const TSaveTarget& target, const std::string& fullPath) {
    if (access(FolderOf(target.Path).c_str(), W_OK | X_OK) != 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
}

TTempFile CreateTempFile(const TSaveTarget& target, const std::string& fullPath, bool fault) {
    if (fault) RaiseFileFailure(true, fullPath, ErrorText(kDiskFull));
    const std::string folder = FolderOf(target.Path);
#ifdef O_TMPFILE
    if (!NamedTempFilesForced) {
        TDescriptor file(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_NOCTTY, 0666));
        struct stat own {
        }, named{};
        // Naming it needs /proc; a kernel or file system without unnamed
        // files, or without /proc, gets a named one.
        if (file.Get() >= 0 && fstat(file.Get(), &own) == 0 &&
            stat(TTempFile::ProcPath(file.Get()).c_str(), &named) == 0 && SameFile(own, named) &&
            LockTempFile(file.Get())) {
            return TTempFile(folder, {}, std::move(file));
        }
    }
#endif
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        std::string name = NewTempName();
        const std::string path = JoinPath(folder, name);
        TDescriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
        if (file.Get() < 0) {
            const TErrorCode code = errno;
            if (code == EEXIST) continue;
            RaiseFileFailure(true, fullPath, ErrorText(code));
        }
        // Another save's cleaning may have taken the new file before this
        // save locked it; it removes the file then, and this save takes
        // another name.
        struct stat own {
        }, named{};
        if (LockTempFile(file.Get()) && fstat(file.Get(), &own) == 0 && lstat(path.c_str(), &named) == 0 &&
            SameFile(own, named)) {
            return TTempFile(folder, std::move(name), std::move(file));
        }
    }
    RaiseFileFailure(true, fullPath, ErrorText(EEXIST));
}

// Removes one temporary file of the folder when no running save holds it.
void RemoveIfStale(int folderFd, const char* name) {
    TDescriptor file(openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat opened {
    }, named{};
    if (file.Get() < 0 || fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    bool locked = false;
    // Held by a running save, or a file system that cannot tell: it stays.
    if (!LockFile(file.Get(), false, &locked).empty() || !locked) return;
    if (fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(opened, named)) return;
    unlinkat(folderFd, name, 0);
}

// Removes the temporary files in the target's folder that no running save
// holds: those of saves that were killed. The temporary files of earlier
// versions beside the target go too when this save holds the target's lock,
// which those versions took for the whole of their save. What cannot be
// opened, locked or told apart stays; nothing here fails the save.
void RemoveStaleTempFiles(const TSaveTarget& target) {
    DIR* listing = opendir(FolderOf(target.Path).c_str());
    if (listing == nullptr) return;
    const int folderFd = dirfd(listing);
    const std::string targetName = NameOf(target.Path);
    while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (IsTempName(name)) {
            RemoveIfStale(folderFd, entry->d_name);
        } else if (target.Locked && IsOldTempName(name, targetName)) {
            struct stat info {};
            if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
                unlinkat(folderFd, entry->d_name, 0);
        }
    }
    closedir(listing);
}

// Gives the temporary file the target's permission bits, and its owner and
// group where the process may set them.
void KeepAttributes(TTempFile& temp, const TSaveTarget& target, const std::string& fullPath) {
    if (!target.Exists) return;
    const struct stat& info = target.Info;
    // Only root may give a file away, and only a member may pass it to a
    // group; otherwise the new file stays the saver's, like any file written.
    if (fchown(temp.File(), info.st_uid, info.st_gid) != 0) {
        [[maybe_unused]] const int grouped = fchown(temp.File(), static_cast<uid_t>(-1), info.st_gid);
    }
    if (fchmod(temp.File(), info.st_mode & 07777) != 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
}

// Flushes the complete temporary file to the disk, names it when it has no
// name yet, and closes it; its lock stays until the rename.
void FinishTempFile(TTempFile& temp, const std::string& fullPath) {
    if (!NativeFlush(temp.File())) RaiseWithReason(kWriteError, ErrorText(errno));
    if (!temp.Named()) temp.GiveName(fullPath);
    if (!temp.Close()) RaiseWithReason(kWriteError, ErrorText(errno));
}

// Renames the closed temporary file over the target and makes the rename
// durable.
void ReplaceTarget(TTempFile& temp, const TSaveTarget& target, const std::string& fullPath) {
    if (rename(temp.Path().c_str(), target.Path.c_str()) != 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
    temp.Commit();
    // The file is replaced by now; a folder that cannot be synced (some file
    // systems refuse it) leaves nothing to report.
    const int folder = open(FolderOf(target.Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        [[maybe_unused]] const int synced = fsync(folder);
        close(folder);
    }
}

#endif

// ---- Native stream ----

// A stream over a file that someone else opens and closes.
class TNativeStream final : public TXmlStream {
public:
    explicit TNativeStream(TNativeFile file) : File_(file) {}

    int64_t Size() override { return NativeSize(File_); }
    int64_t Position() override { return NativePosition(File_); }
    void SetPosition(int64_t position) override { NativeSetPosition(File_, position); }
    size_t Read(void* buffer, size_t count) override { return NativeRead(File_, buffer, count, LastError_); }
    size_t Write(const void* buffer, size_t count) override { return NativeWrite(File_, buffer, count, LastError_); }
    std::string FailureReason() override { return LastError_ != 0 ? ErrorText(LastError_) : std::string(); }

private:
    TNativeFile File_;
    TErrorCode LastError_ = 0;
};

// ---- Save faults ----

// Passes everything through to the stream within, but stops the first write
// halfway and refuses every later one, as a disk that fills up would.
class TFullDiskStream final : public TXmlStream {
public:
    explicit TFullDiskStream(TXmlStream& inner) : Inner_(inner) {}

    int64_t Size() override { return Inner_.Size(); }
    int64_t Position() override { return Inner_.Position(); }
    void SetPosition(int64_t position) override { Inner_.SetPosition(position); }
    size_t Read(void* buffer, size_t count) override { return Inner_.Read(buffer, count); }
    size_t Write(const void* buffer, size_t count) override {
        if (Full_) return 0;
        Full_ = true;
        return Inner_.Write(buffer, count / 2);
    }
    std::string FailureReason() override { return Full_ ? ErrorText(kDiskFull) : std::string(); }

private:
    TXmlStream& Inner_;
    bool Full_ = false;
};

#ifndef _WIN32

// ---- Devices and pipes (POSIX) ----

// True when the target is a device, a pipe or a socket: there is no content
// to keep, and a rename would put a plain file in the device's place.
bool IsSpecialTarget(const TSaveTarget& target) {
    return target.Exists && !S_ISREG(target.Info.st_mode);
}

// Writes straight to a device, pipe or socket through the descriptor held,
// and closes it.
void WriteSpecialTarget(TSaveTarget& target, const std::string& fullPath,
                        const std::function<void(TXmlStream&)>& write) {
    const int fd = target.Held.Get();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
    TNativeStream stream(fd);
    write(stream);
    if (!target.Held.Close()) RaiseWithReason(kWriteError, ErrorText(errno));
}

#endif

}  // namespace

// ---- Save faults ----

void InjectSaveFault(SaveStage stage) {
    PendingSaveFault = stage;
}

void ClearSaveFaults() {
    PendingSaveFault.reset();
    NamedTempFilesForced = false;
}

void ForceNamedTempFiles(bool force) {
    NamedTempFilesForced = force;
}

// ---- TXmlStream ----

void TXmlStream::ReadBuffer(void* buffer, size_t count) {
    auto* bytes = static_cast<char*>(buffer);
    while (count > 0) {
        const size_t got = Read(bytes, count);
        if (got == 0 || got > count) RaiseWithReason(kReadError, FailureReason());
        bytes += got;
        count -= got;
    }
}

void TXmlStream::WriteBuffer(const void* buffer, size_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        const size_t put = Write(bytes, count);
        if (put == 0 || put > count) RaiseWithReason(kWriteError, FailureReason());
        bytes += put;
        count -= put;
    }
}

// ---- TXmlStringStream ----

size_t TXmlStringStream::Read(void* buffer, size_t count) {
    if (count == 0 || Position_ < 0 || static_cast<uint64_t>(Position_) >= Data_.size()) return 0;
    const auto at = static_cast<size_t>(Position_);
    const size_t got = std::min(count, Data_.size() - at);
    std::memcpy(buffer, Data_.data() + at, got);
    Position_ += static_cast<int64_t>(got);
    return got;
}

size_t TXmlStringStream::Write(const void* buffer, size_t count) {
    if (count == 0 || Position_ < 0) return 0;
    const auto at = static_cast<uint64_t>(Position_);
    if (at > Data_.max_size() || count > Data_.max_size() - at) return 0;
    const size_t end = static_cast<size_t>(at) + count;
    if (end > Data_.size()) Data_.resize(end);  // a gap before the position fills with zero bytes
    std::memcpy(Data_.data() + at, buffer, count);
    Position_ = static_cast<int64_t>(end);
    return count;
}

// ---- TXmlFileStream ----

TXmlFileStream::TXmlFileStream(std::string_view path, Mode mode) {
    const TNativeFile file = OpenNative(path, mode == Mode::Create, mode == Mode::OpenReadShared);
#ifdef _WIN32
    Handle_ = file;
#else
    Fd_ = file;
#endif
}

// A close that fails cannot be reported from a destructor; Flush is the way to
// learn that the bytes reached the disk.
TXmlFileStream::~TXmlFileStream() {
    NativeClose(FileOf(Handle_, Fd_));
}

int64_t TXmlFileStream::Size() {
    return NativeSize(FileOf(Handle_, Fd_));
}

int64_t TXmlFileStream::Position() {
    return NativePosition(FileOf(Handle_, Fd_));
}

void TXmlFileStream::SetPosition(int64_t position) {
    NativeSetPosition(FileOf(Handle_, Fd_), position);
}

size_t TXmlFileStream::Read(void* buffer, size_t count) {
    TErrorCode error = 0;
    const size_t got = NativeRead(FileOf(Handle_, Fd_), buffer, count, error);
    LastError_ = static_cast<uint32_t>(error);
    return got;
}

size_t TXmlFileStream::Write(const void* buffer, size_t count) {
    TErrorCode error = 0;
    const size_t put = NativeWrite(FileOf(Handle_, Fd_), buffer, count, error);
    LastError_ = static_cast<uint32_t>(error);
    return put;
}

std::string TXmlFileStream::FailureReason() {
    return LastError_ != 0 ? ErrorText(static_cast<TErrorCode>(LastError_)) : std::string();
}

void TXmlFileStream::Flush() {
    if (!NativeFlush(FileOf(Handle_, Fd_))) RaiseWithReason(kWriteError, LastSystemErrorText());
}

// ---- File helpers ----

#ifdef _WIN32

std::string ExpandFileName(std::string_view path) {
    if (path.empty()) return {};
    const std::wstring wide = Wide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) break;
        if (length < full.size()) {
            full.resize(length);
            return Narrow(full);
        }
        full.resize(length);  // the length asked for counts the terminator
    }
    return std::string(path);
}

bool DirectoryExists(std::string_view path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(std::string_view path) {
    return !path.empty() && GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsSymbolicLink(std::string_view path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

#else

std::string ExpandFileName(std::string_view path) {
    if (path.empty()) return {};
    std::string joined;
    if (path.front() != '/') {
        const std::string current = CurrentDirectory();
        if (!current.empty()) joined = current + '/';
    }
    joined += path;
    const bool absolute = joined.front() == '/';
    const std::vector<std::string_view> parts = PathComponents(joined);

    // "x/.." is the parent of what x leads to, which only the file system
    // knows: the part up to the last ".." is resolved through it.
    std::string result = absolute ? "/" : "";
    size_t next = 0;
    const auto up = std::find(parts.rbegin(), parts.rend(), "..");
    if (up != parts.rend()) {
        const size_t end = static_cast<size_t>(parts.rend() - up);
        std::string prefix = absolute ? "/" : ".";
        for (size_t i = 0; i < end; ++i)
            prefix = JoinPath(prefix, parts[i]);
        if (const std::optional<std::string> real = RealPath(prefix)) {
            result = *real;
            next = end;
        }
    }
    for (size_t i = next; i < parts.size(); ++i)
        result = result.empty() ? std::string(parts[i]) : JoinPath(result, parts[i]);
    return result.empty() ? "." : result;
}

bool DirectoryExists(std::string_view path) {
    struct stat info {};
    return !path.empty() && stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileExists(std::string_view path) {
    struct stat info {};
    return !path.empty() && stat(std::string(path).c_str(), &info) == 0;
}

bool IsSymbolicLink(std::string_view path) {
    struct stat info {};
    return !path.empty() && lstat(std::string(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

#endif

std::string LastSystemErrorText() {
    return ErrorText(LastErrorCode());
}

// ---- Safe save ----

void SaveFileSafely(std::string_view path, const std::function<void(TXmlStream&)>& write) {
    const std::optional<SaveStage> fault = std::exchange(PendingSaveFault, std::nullopt);
    const std::string fullPath = ExpandFileName(path);
    TSaveTarget target = PrepareTarget(fullPath);
#ifndef _WIN32
    if (IsSpecialTarget(target)) {
        WriteSpecialTarget(target, fullPath, write);
        return;
    }
#endif
    RemoveStaleTempFiles(target);
    TTempFile temp = CreateTempFile(target, fullPath, fault == SaveStage::CreateTemp);

    TNativeStream stream(temp.File());
    if (fault == SaveStage::Write) {
        TFullDiskStream fullDisk(stream);
        write(fullDisk);
        RaiseWithReason(kWriteError, ErrorText(kDiskFull));  // the fault holds even when nothing was written
    }
    write(stream);

    KeepAttributes(temp, target, fullPath);
    if (fault == SaveStage::Flush) RaiseWithReason(kWriteError, ErrorText(kDiskFull));
    FinishTempFile(temp, fullPath);
    if (fault == SaveStage::Replace) RaiseFileFailure(true, fullPath, ErrorText(kAccessDenied));
    ReplaceTarget(temp, target, fullPath);
}

void CheckFileReplaceable(std::string_view path) {
    const std::string fullPath = ExpandFileName(path);
    const TSaveTarget target = PrepareTarget(fullPath);
#ifndef _WIN32
    if (IsSpecialTarget(target)) return;
#endif
    CheckTempFolder(target, fullPath);
}

}  // namespace AnsiXml
