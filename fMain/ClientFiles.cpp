// The client's files on disk, and the overlay in memory over them.
#include "fMain/ClientFiles.h"

#include <filesystem>
#include <system_error>

#include "AnsiXml/XmlStream.h"
#include "fMain/TweakError.h"

namespace DolmenTweaks {

using AnsiXml::IXmlDocument;
using AnsiXml::XmlPtr;

namespace {

// ---- The disk ----

// The std::filesystem path of a UTF-8 path (on Windows not the ANSI code
// page's).
std::filesystem::path NativePath(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

class TDiskFiles final : public TClientFiles {
public:
    XmlPtr<IXmlDocument> LoadDocument(const std::string& path) override { return AnsiXml::LoadXmlDocument(path); }

    void SaveDocument(const XmlPtr<IXmlDocument>& document, const std::string& path) override { document->Save(path); }

    std::string ReadBytes(const std::string& path) override { return AnsiXml::ReadFileBytes(path); }

    void WriteBytes(const std::string& path, std::string_view bytes) override {
        // The lambda holds only a view of the bytes, so the caller's buffer must stay alive until
        // SaveFileSafely has called it.
        AnsiXml::SaveFileSafely(
            path, [bytes](AnsiXml::TXmlStream& stream) { stream.WriteBuffer(bytes.data(), bytes.size()); });
    }

    void RemoveFile(const std::string& path) override {
        const std::filesystem::path native = NativePath(path);
        std::error_code error;
        // The status is that of the link itself, so a dangling link still counts as there and a
        // link to a folder is not taken for a folder.
        const std::filesystem::file_status status = std::filesystem::symlink_status(native, error);
        // This comes before any look at error, since a missing file may set error as well, and a
        // missing file is no failure here.
        if (status.type() == std::filesystem::file_type::not_found) return;
        // std::filesystem::remove would delete an empty folder, so a folder is turned into an
        // error before that call.
        if (!error && std::filesystem::is_directory(status)) error = std::make_error_code(std::errc::is_a_directory);
        if (!error) std::filesystem::remove(native, error);
        if (error) {
            throw ETweakError("Не удалось удалить файл \"" + AnsiXml::ExpandFileName(path) + "\": " + error.message());
        }
    }

    bool Exists(const std::string& path) override { return AnsiXml::FileExists(path); }

    bool IsSymbolicLink(const std::string& path) override { return AnsiXml::IsSymbolicLink(path); }
};

}  // namespace

TClientFiles& DiskFiles() {
    // Made at the first call and shared by every caller; it has no fields, so nothing carries over
    // from one use to the next.
    static TDiskFiles files;
    return files;
}

// ---- The overlay: reading ----

XmlPtr<IXmlDocument> TOverlayFiles::LoadDocument(const std::string& path) {
    const auto found = Entries_.find(path);
    // Only a path without an entry goes to the disk. A removed file has an entry, so it goes on to
    // ReadBytes, which throws before a document is made.
    if (found == Entries_.end()) return DiskFiles().LoadDocument(path);
    // As LoadXmlDocument loads a file: a new document on the default name
    // table, filled from a stream.
    const std::string bytes = ReadBytes(path);
    XmlPtr<IXmlDocument> document = AnsiXml::CreateXmlDocument();
    AnsiXml::TXmlStringStream stream(bytes);
    document->LoadFromStream(stream);
    return document;
}

std::string TOverlayFiles::ReadBytes(const std::string& path) {
    const auto found = Entries_.find(path);
    if (found == Entries_.end()) return DiskFiles().ReadBytes(path);
    // An entry without bytes marks a removed file. Falling back to the disk here would bring back
    // the content, as the file itself is still there.
    if (!found->second.Bytes) {
        throw ETweakError("Cannot open file \"" + AnsiXml::ExpandFileName(path) + "\": it was removed before");
    }
    return *found->second.Bytes;
}

bool TOverlayFiles::Exists(const std::string& path) {
    const auto found = Entries_.find(path);
    return found == Entries_.end() ? DiskFiles().Exists(path) : found->second.Bytes.has_value();
}

bool TOverlayFiles::IsSymbolicLink(const std::string& path) {
    // A file written through a link stays a link; one removed is none.
    const auto found = Entries_.find(path);
    return (found == Entries_.end() || found->second.Bytes) && DiskFiles().IsSymbolicLink(path);
}

// ---- The overlay: writing ----

void TOverlayFiles::SaveDocument(const XmlPtr<IXmlDocument>& document, const std::string& path) {
    // The bytes first, as a save takes the document's text before it opens
    // anything.
    AnsiXml::TXmlStringStream stream;
    document->SaveToStream(stream);
    // The check must come before Put: when it throws, the overlay keeps the state it had for this
    // file.
    AnsiXml::CheckFileReplaceable(path);
    Put(path, stream.Data());
}

void TOverlayFiles::WriteBytes(const std::string& path, std::string_view bytes) {
    AnsiXml::CheckFileReplaceable(path);
    Put(path, std::string(bytes));
}

void TOverlayFiles::RemoveFile(const std::string& path) {
    // The entry is made even when no such file exists on disk; Changes then finds no bytes on
    // either side and leaves it out.
    Put(path, std::nullopt);
}

void TOverlayFiles::Put(const std::string& path, std::optional<std::string> bytes) {
    const auto found = Entries_.find(path);
    if (found != Entries_.end()) {
        // Order stays as it was: after writes to a, b and a again, a keeps 0 and b keeps 1.
        found->second.Bytes = std::move(bytes);
        return;
    }
    // The size before the insertion is the next free number. As no entry is ever erased, the
    // orders run from 0 to size - 1 without gaps or repeats, which Changes needs to use them as
    // indexes.
    const size_t order = Entries_.size();
    Entries_.emplace(path, TEntry{std::move(bytes), order});
}

// ---- The overlay: what differs ----

std::vector<TOverlayFiles::TChange> TOverlayFiles::Changes(std::string* reading) const {
    // The map runs by path, so pointers to its entries are placed by Order: with b written first
    // and a second, the map gives a, b and this list b, a.
    std::vector<const std::pair<const std::string, TEntry>*> byOrder(Entries_.size());
    for (const auto& entry : Entries_)
        byOrder[entry.second.Order] = &entry;
    std::vector<TChange> changes;
    for (const auto* entry : byOrder) {
        const std::string& path = entry->first;
        // Set before the disk is touched, so that the caller still has the path when Exists or
        // ReadBytes throws.
        if (reading) *reading = path;
        std::optional<std::string> before;
        if (DiskFiles().Exists(path)) before = DiskFiles().ReadBytes(path);
        // Two optionals are equal when both are empty or both hold the same bytes, so a file
        // rewritten with its own content, or created and then removed, is no change.
        if (before != entry->second.Bytes) changes.push_back({path, std::move(before), entry->second.Bytes});
    }
    return changes;
}

}  // namespace DolmenTweaks
