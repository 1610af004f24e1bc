// The safe replace-on-save, which never leaves a half-written file in place
// of the old one: the same steps on every system, made by the system layer.
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "AnsiXml/XmlStream.h"
#include "io/FileSystem.h"
#include "io/NativeFiles.h"

namespace AnsiXml {

namespace {

// ---- Temporary names ----

constexpr std::string_view kTempPrefix = ".ansixml-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempRandomLength = 12;
constexpr std::string_view kOldTempMark = ".tmp-";
constexpr size_t kOldTempRandomLength = 6;
constexpr std::string_view kRandomAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// Most attempts at finding a free temporary file name.
constexpr int kMaxNameAttempts = 100;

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

// ---- The file system in force ----

thread_local TFileSystem* ThreadFiles = nullptr;

// ---- Native stream ----

// A stream over a file that the save opens and closes, written through the
// file system of the save.
class TNativeStream final : public TXmlStream {
public:
    TNativeStream(TNativeFile file, TFileSystem& files) : File_(file), Files_(files) {}

    int64_t Size() override { return NativeSize(File_); }
    int64_t Position() override { return NativePosition(File_); }
    void SetPosition(int64_t position) override { NativeSetPosition(File_, position); }
    size_t Read(void* buffer, size_t count) override { return NativeRead(File_, buffer, count, LastError_); }
    size_t Write(const void* buffer, size_t count) override { return Files_.Write(File_, buffer, count, LastError_); }
    std::string FailureReason() override { return LastError_ != 0 ? ErrorText(LastError_) : std::string(); }

private:
    TNativeFile File_;
    TFileSystem& Files_;
    TErrorCode LastError_ = 0;
};

}  // namespace

// ---- Temporary names ----

std::string NewTempName() {
    return std::string(kTempPrefix) + RandomText(kTempRandomLength) + std::string(kTempSuffix);
}

void TakeNewTempName(const std::string& fullPath, const std::function<bool(const std::string& name)>& take) {
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        if (take(NewTempName())) return;
    }
    RaiseFileFailure(true, fullPath, ErrorText(kFileExists));
}

bool IsTempName(std::string_view name) {
    return name.size() == kTempPrefix.size() + kTempRandomLength + kTempSuffix.size() &&
           name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix) &&
           IsRandomText(name.substr(kTempPrefix.size(), kTempRandomLength), kTempRandomLength);
}

bool IsOldTempName(std::string_view name, std::string_view targetName) {
    const size_t mark = targetName.size();
    return !targetName.empty() && name.size() == mark + kOldTempMark.size() + kOldTempRandomLength &&
           name.starts_with(targetName) && name.substr(mark, kOldTempMark.size()) == kOldTempMark &&
           IsRandomText(name.substr(mark + kOldTempMark.size()), kOldTempRandomLength);
}

// ---- The file system ----

// The calls of the system's own that need no layer of their own.
size_t TFileSystem::Write(TNativeFile file, const void* buffer, size_t count, TErrorCode& error) {
    return NativeWrite(file, buffer, count, error);
}

bool TFileSystem::Flush(TNativeFile file, TErrorCode& error) {
    return NativeFlush(file, error);
}

TFileSystem& ThreadFileSystem() noexcept {
    static TFileSystem system;
    return ThreadFiles != nullptr ? *ThreadFiles : system;
}

TFileSystem* SetThreadFileSystem(TFileSystem* files) noexcept {
    return std::exchange(ThreadFiles, files);
}

// ---- Safe save ----

void SaveFileSafely(std::string_view path, const std::function<void(TXmlStream&)>& write) {
    TFileSystem& files = ThreadFileSystem();
    const std::unique_ptr<TNativeSave> save = PrepareSave(ExpandFileName(path), files);
    TNativeStream stream(save->Begin(), files);
    write(stream);
    save->Finish();
    save->Commit();
}

void CheckFileReplaceable(std::string_view path) {
    PrepareSave(ExpandFileName(path), ThreadFileSystem())->CheckFolder();
}

}  // namespace AnsiXml
