// The POSIX layer of io/: files through descriptors locked against each
// other, errno texts, paths, and the safe save with an unnamed temporary file
// where the system gives one.
#if !defined(_FILE_OFFSET_BITS)
#define _FILE_OFFSET_BITS 64  // 64-bit offsets on 32-bit POSIX systems too
#endif

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "io/FileSystem.h"
#include "io/NativeFiles.h"

namespace AnsiXml {

const TNativeFile NoFile = -1;
const TErrorCode kDiskFull = ENOSPC;
const TErrorCode kAccessDenied = EACCES;
const TErrorCode kFileExists = EEXIST;

namespace {

// Most symbolic links followed from a save's path to its file.
constexpr int kMaxLinkHops = 40;

// The reason given when another stream holds the file (Windows' own words).
constexpr const char* kSharingViolation =
    "The process cannot access the file because it is being used by another process";

static_assert(sizeof(off_t) >= 8, "file offsets must be 64-bit");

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
}  // namespace

// ---- Native files ----

// The system's text for an errno value.
std::string ErrorText(TErrorCode code) {
    return std::generic_category().message(code);
}

// The code of the last failure of a system call.
TErrorCode LastErrorCode() {
    return errno;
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

namespace {

// One step of a read or write: the count that call moved, called again when
// a signal interrupted it, or 0 with errno in error.
template <class TCall>
size_t RetryInterrupted(TErrorCode& error, TCall&& call) {
    for (;;) {
        const ssize_t moved = call();
        if (moved >= 0) return static_cast<size_t>(moved);
        if (errno == EINTR) continue;
        error = errno;
        return 0;
    }
}

}  // namespace

size_t NativeRead(TNativeFile fd, void* buffer, size_t count, TErrorCode& error) {
    auto* bytes = static_cast<char*>(buffer);
    return MoveInChunks(count, error, [&](size_t done, size_t ask, TErrorCode& stepError) {
        return RetryInterrupted(stepError, [&] { return read(fd, bytes + done, ask); });
    });
}

size_t NativeWrite(TNativeFile fd, const void* buffer, size_t count, TErrorCode& error) {
    const auto* bytes = static_cast<const char*>(buffer);
    return MoveInChunks(count, error, [&](size_t done, size_t ask, TErrorCode& stepError) {
        return RetryInterrupted(stepError, [&] { return write(fd, bytes + done, ask); });
    });
}

bool NativeFlush(TNativeFile fd, TErrorCode& error) {
    if (fsync(fd) == 0) return true;
    error = errno;
    return false;
}

bool NativeClose(TNativeFile fd) {
    return close(fd) == 0;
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

// ---- The system's file system ----

TNativeFile TFileSystem::CreateTemp(const TNativePath& path, bool unnamed, TErrorCode& error) {
    int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
    if (unnamed) {
#ifdef O_TMPFILE
        flags = O_TMPFILE | O_RDWR;
#else
        error = EOPNOTSUPP;
        return NoFile;
#endif
    }
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) error = errno;
    return fd;
}

bool TFileSystem::Replace(const TNativePath& from, const TNativePath& to, bool, TErrorCode& error) {
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
    return false;
}

namespace {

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
        TakeNewTempName(fullPath, [&](const std::string& name) {
            if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, JoinPath(Folder_, name).c_str(), AT_SYMLINK_FOLLOW) == 0) {
                Name_ = name;
                return true;
            }
            const TErrorCode code = errno;
            if (code != EEXIST) RaiseFileFailure(true, fullPath, ErrorText(code));
            return false;
        });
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

// Refuses a folder that is not there or takes no new file, as creating the
// temporary file would.
void CheckTempFolder(const TSaveTarget& target, const std::string& fullPath) {
    if (access(FolderOf(target.Path).c_str(), W_OK | X_OK) != 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
}

// Creates the locked temporary file of a save beside the target: unnamed where the
// system can give it a name later, else under a new name.
void CreateTempFile(const TSaveTarget& target, const std::string& fullPath, TFileSystem& files,
                    std::optional<TTempFile>& temp) {
    std::string folder = FolderOf(target.Path);  // moved, not copied, into the file made
    TErrorCode error = 0;
    {
        TDescriptor file(files.CreateTemp(folder, true, error));
        struct stat own {
        }, named{};
        // Naming it needs /proc; a kernel or file system without unnamed
        // files, or without /proc, gets a named one.
        if (file.Get() >= 0 && fstat(file.Get(), &own) == 0 &&
            stat(TTempFile::ProcPath(file.Get()).c_str(), &named) == 0 && SameFile(own, named) &&
            LockTempFile(file.Get())) {
            temp.emplace(std::move(folder), std::string(), std::move(file));
            return;
        }
    }
    TakeNewTempName(fullPath, [&](const std::string& name) {
        const std::string path = JoinPath(folder, name);
        TDescriptor file(files.CreateTemp(path, false, error));
        if (file.Get() < 0) {
            if (error == EEXIST) return false;
            RaiseFileFailure(true, fullPath, ErrorText(error));
        }
        // Another save's cleaning may have taken the new file before this
        // save locked it; it removes the file then, and this save takes
        // another name.
        struct stat own {
        }, named{};
        if (!LockTempFile(file.Get()) || fstat(file.Get(), &own) != 0 || lstat(path.c_str(), &named) != 0 ||
            !SameFile(own, named))
            return false;
        temp.emplace(std::move(folder), name, std::move(file));
        return true;
    });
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
void FinishTempFile(TTempFile& temp, const std::string& fullPath, TFileSystem& files) {
    TErrorCode error = 0;
    if (!files.Flush(temp.File(), error)) RaiseWithReason(kWriteError, ErrorText(error));
    if (!temp.Named()) temp.GiveName(fullPath);
    if (!temp.Close()) RaiseWithReason(kWriteError, ErrorText(errno));
}

// Renames the closed temporary file over the target and makes the rename
// durable.
void ReplaceTarget(TTempFile& temp, const TSaveTarget& target, const std::string& fullPath, TFileSystem& files) {
    TErrorCode error = 0;
    if (!files.Replace(temp.Path(), target.Path, target.Exists, error))
        RaiseFileFailure(true, fullPath, ErrorText(error));
    temp.Commit();
    // The file is replaced by now; a folder that cannot be synced (some file
    // systems refuse it) leaves nothing to report.
    const int folder = open(FolderOf(target.Path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        [[maybe_unused]] const int synced = fsync(folder);
        close(folder);
    }
}

// True when the target is a device, a pipe or a socket: there is no content
// to keep, and a rename would put a plain file in the device's place.
bool IsSpecialTarget(const TSaveTarget& target) {
    return target.Exists && !S_ISREG(target.Info.st_mode);
}

// The descriptor held of a device, pipe or socket, made to block, so that a
// save writes straight to it.
int BeginSpecialTarget(TSaveTarget& target, const std::string& fullPath) {
    const int fd = target.Held.Get();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const TErrorCode code = errno;
        RaiseFileFailure(true, fullPath, ErrorText(code));
    }
    return fd;
}

// ---- TPosixSave ----

class TPosixSave final : public TNativeSave {
public:
    TPosixSave(const std::string& fullPath, TFileSystem& files)
        : FullPath_(fullPath), Files_(files), Target_(PrepareTarget(fullPath)) {}

    TNativeFile Begin() override {
        if (IsSpecialTarget(Target_)) return BeginSpecialTarget(Target_, FullPath_);
        RemoveStaleTempFiles(Target_);
        CreateTempFile(Target_, FullPath_, Files_, Temp_);
        return Temp_->File();
    }

    void Finish() override {
        if (!Temp_) {  // a device, pipe or socket, written in place
            if (!Target_.Held.Close()) RaiseWithReason(kWriteError, ErrorText(errno));
            return;
        }
        KeepAttributes(*Temp_, Target_, FullPath_);
        FinishTempFile(*Temp_, FullPath_, Files_);
    }

    void Commit() override {
        if (Temp_) ReplaceTarget(*Temp_, Target_, FullPath_, Files_);
    }

    void CheckFolder() override {
        if (!IsSpecialTarget(Target_)) CheckTempFolder(Target_, FullPath_);
    }

private:
    std::string FullPath_;
    TFileSystem& Files_;
    TSaveTarget Target_;
    std::optional<TTempFile> Temp_;  // destroyed before the target it was to replace
};

}  // namespace

std::unique_ptr<TNativeSave> PrepareSave(const std::string& fullPath, TFileSystem& files) {
    return std::make_unique<TPosixSave>(fullPath, files);
}

// ---- File helpers ----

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

}  // namespace AnsiXml
