// Streams: exact reads and writes, streams over strings and over files, whole
// files read at once, and the failures of the file layer.
#include "AnsiXml/XmlStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "AnsiXml/XmlError.h"
#include "io/NativeFiles.h"

namespace AnsiXml {

// ---- Failures ----

void RaiseWithReason(std::string message, std::string reason) {
    EXmlError error(std::move(message));
    error.SetSystemReason(std::move(reason));
    throw error;
}

void RaiseFileFailure(bool create, std::string_view fullPath, std::string_view reason) {
    std::string message = create ? "Cannot create file \"" : "Cannot open file \"";
    message += fullPath;
    message += "\". ";
    message += reason;
    RaiseWithReason(std::move(message), std::string(reason));
}

std::string LastSystemErrorText() {
    return ErrorText(LastErrorCode());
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

// The open file, and the system's code for the last short Read or Write.
struct TXmlFileStream::TNative {
    TNativeFile File = NoFile;
    TErrorCode LastError = 0;
};

TXmlFileStream::TXmlFileStream(std::string_view path, Mode mode) : Native_(std::make_unique<TNative>()) {
    Native_->File = OpenNative(path, mode == Mode::Create, mode == Mode::OpenReadShared);
}

// A close that fails cannot be reported from a destructor; Flush is the way to
// learn that the bytes reached the disk.
TXmlFileStream::~TXmlFileStream() {
    NativeClose(Native_->File);
}

int64_t TXmlFileStream::Size() {
    return NativeSize(Native_->File);
}

int64_t TXmlFileStream::Position() {
    return NativePosition(Native_->File);
}

void TXmlFileStream::SetPosition(int64_t position) {
    NativeSetPosition(Native_->File, position);
}

size_t TXmlFileStream::Read(void* buffer, size_t count) {
    return NativeRead(Native_->File, buffer, count, Native_->LastError);
}

size_t TXmlFileStream::Write(const void* buffer, size_t count) {
    return NativeWrite(Native_->File, buffer, count, Native_->LastError);
}

std::string TXmlFileStream::FailureReason() {
    return Native_->LastError != 0 ? ErrorText(Native_->LastError) : std::string();
}

void TXmlFileStream::Flush() {
    TErrorCode error = 0;
    if (!NativeFlush(Native_->File, error)) RaiseWithReason(kWriteError, ErrorText(error));
}

// ---- Whole files ----

std::string ReadFileBytes(std::string_view path) {
    TXmlFileStream file(path, TXmlFileStream::Mode::OpenReadShared);
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

}  // namespace AnsiXml
