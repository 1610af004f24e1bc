// The Windows layer of io/: files through handles opened unshared, the
// system's message texts, paths through the W functions, and the safe save
// by ReplaceFileW.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "WinApi.h"
#include "io/FileSystem.h"
#include "io/NativeFiles.h"

namespace AnsiXml {

const TNativeFile NoFile = INVALID_HANDLE_VALUE;
const TErrorCode kDiskFull = ERROR_DISK_FULL;
const TErrorCode kAccessDenied = ERROR_ACCESS_DENIED;
const TErrorCode kFileExists = ERROR_FILE_EXISTS;

static_assert(std::is_same_v<TNativeFile, HANDLE> && std::is_same_v<TErrorCode, DWORD>);

// ---- Native files ----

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
    return WideToUtf8(text);
}

// The code of the last failure of a system call.
TErrorCode LastErrorCode() {
    return GetLastError();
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

size_t NativeRead(TNativeFile file, void* buffer, size_t count, TErrorCode& error) {
    auto* bytes = static_cast<char*>(buffer);
    return MoveInChunks(count, error, [&](size_t done, size_t ask, TErrorCode& stepError) -> size_t {
        DWORD got = 0;
        if (ReadFile(file, bytes + done, static_cast<DWORD>(ask), &got, nullptr)) return got;
        stepError = GetLastError();
        return 0;
    });
}

size_t NativeWrite(TNativeFile file, const void* buffer, size_t count, TErrorCode& error) {
    const auto* bytes = static_cast<const char*>(buffer);
    return MoveInChunks(count, error, [&](size_t done, size_t ask, TErrorCode& stepError) -> size_t {
        DWORD put = 0;
        if (WriteFile(file, bytes + done, static_cast<DWORD>(ask), &put, nullptr)) return put;
        stepError = GetLastError();
        return 0;
    });
}

bool NativeFlush(TNativeFile file, TErrorCode& error) {
    if (FlushFileBuffers(file)) return true;
    error = GetLastError();
    return false;
}

bool NativeClose(TNativeFile file) {
    return CloseHandle(file) != FALSE;
}

TNativeFile OpenNative(std::string_view path, bool create, bool shareRead) {
    const HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                    shareRead ? FILE_SHARE_READ : 0, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const TErrorCode code = GetLastError();
        RaiseFileFailure(create, ExpandFileName(path), ErrorText(code));
    }
    return file;
}

// ---- The system's file system ----

TNativeFile TFileSystem::CreateTemp(const TNativePath& path, bool unnamed, TErrorCode& error) {
    if (unnamed) {  // Windows has no unnamed files
        error = ERROR_NOT_SUPPORTED;
        return NoFile;
    }
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = GetLastError();
    return file;
}

bool TFileSystem::Replace(const TNativePath& from, const TNativePath& to, bool exists, TErrorCode& error) {
    constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (!exists) {
        if (MoveFileExW(from.c_str(), to.c_str(), kMoveFlags)) return true;
        error = GetLastError();
        return false;
    }
    // With a backup name, every way ReplaceFileW can fail leaves the old file
    // where it can be found again.
    const std::wstring backup = from + L".old";
    if (ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
        // The old content is no longer needed; a backup left behind harms nothing.
        DeleteFileW(backup.c_str());
        return true;
    }
    error = GetLastError();
    // The old file went to the backup name but the new one could not take its
    // place: put the old one back.
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) MoveFileExW(backup.c_str(), to.c_str(), kMoveFlags);
    return false;
}

namespace {

// ---- Safe save ----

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
    TSaveTarget target{FinalPath(Utf8ToWide(fullPath))};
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
void CreateTempFile(const TSaveTarget& target, const std::string& fullPath, TFileSystem& files,
                    std::optional<TTempFile>& temp) {
    const std::wstring folder = FolderOf(target.Path);
    TakeNewTempName(fullPath, [&](const std::string& name) {
        std::wstring path = folder + L"\\" + Utf8ToWide(name);
        TErrorCode code = 0;
        const HANDLE file = files.CreateTemp(path, false, code);
        if (file != INVALID_HANDLE_VALUE) {
            temp.emplace(std::move(path), file);
            return true;
        }
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS)
            RaiseFileFailure(true, fullPath, ErrorText(code));
        return false;
    });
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
    const std::string targetName = WideToUtf8(NameOf(target.Path));
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
        if (Ticks(found.ftLastWriteTime) + kTempGraceTicks > Ticks(now)) continue;
        const std::string name = WideToUtf8(found.cFileName);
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

// Flushes the complete temporary file to the disk and closes it. ReplaceFileW
// carries the target's attributes and security over by itself.
void FinishTempFile(TTempFile& temp, TFileSystem& files) {
    TErrorCode error = 0;
    if (!files.Flush(temp.File(), error)) RaiseWithReason(kWriteError, ErrorText(error));
    if (!temp.Close()) RaiseWithReason(kWriteError, ErrorText(GetLastError()));
}

// Moves the closed temporary file over the target in one step.
void ReplaceTarget(TTempFile& temp, const TSaveTarget& target, const std::string& fullPath, TFileSystem& files) {
    TErrorCode error = 0;
    if (!files.Replace(temp.Path(), target.Path, target.Exists, error))
        RaiseFileFailure(true, fullPath, ErrorText(error));
    temp.Commit();
}

// ---- TWindowsSave ----

class TWindowsSave final : public TNativeSave {
public:
    TWindowsSave(const std::string& fullPath, TFileSystem& files)
        : FullPath_(fullPath), Files_(files), Target_(PrepareTarget(fullPath)) {}

    TNativeFile Begin() override {
        RemoveStaleTempFiles(Target_);
        CreateTempFile(Target_, FullPath_, Files_, Temp_);
        return Temp_->File();
    }
    void Finish() override { FinishTempFile(*Temp_, Files_); }
    void Commit() override { ReplaceTarget(*Temp_, Target_, FullPath_, Files_); }
    void CheckFolder() override { CheckTempFolder(Target_, FullPath_); }

private:
    std::string FullPath_;
    TFileSystem& Files_;
    TSaveTarget Target_;
    std::optional<TTempFile> Temp_;
};

}  // namespace

std::unique_ptr<TNativeSave> PrepareSave(const std::string& fullPath, TFileSystem& files) {
    return std::make_unique<TWindowsSave>(fullPath, files);
}

// ---- File helpers ----

std::string ExpandFileName(std::string_view path) {
    if (path.empty()) return {};
    const std::wstring wide = Utf8ToWide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) break;
        if (length < full.size()) {
            full.resize(length);
            return WideToUtf8(full);
        }
        full.resize(length);  // the length asked for counts the terminator
    }
    return std::string(path);
}

bool DirectoryExists(std::string_view path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileExists(std::string_view path) {
    return !path.empty() && GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsSymbolicLink(std::string_view path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace AnsiXml
