// The one way in which the tweak run and the restore reach the client's
// files: the real files on disk, or an overlay in memory over them, so that a
// dry run is the very run with nothing written.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/XmlInterfaces.h"

namespace DolmenTweaks {

// ----------------------------------------------------------------------------
// TClientFiles
// ----------------------------------------------------------------------------

// Access to files by full UTF-8 path. Failures are the library's file
// failures ("Cannot open file ...", "Cannot create file ...") or ETweakError.
class TClientFiles {
public:
    virtual ~TClientFiles() = default;

    // A new document on the default name table loaded from the file, as
    // LoadXmlDocument loads it.
    virtual AnsiXml::XmlPtr<AnsiXml::IXmlDocument> LoadDocument(const std::string& path) = 0;
    // Saves the document's XML text over the file, replacing it safely.
    virtual void SaveDocument(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document, const std::string& path) = 0;
    // The whole content of the file (which others may go on reading).
    virtual std::string ReadBytes(const std::string& path) = 0;
    // Replaces the file's content safely by the bytes.
    virtual void WriteBytes(const std::string& path, std::string_view bytes) = 0;
    // Removes the file (not a folder); a symbolic link goes itself, not what it
    // leads to. Nothing happens when there is no such file.
    virtual void RemoveFile(const std::string& path) = 0;
    // True when the path names an existing file or folder.
    virtual bool Exists(const std::string& path) = 0;
    // True when the last component of the path is a symbolic link.
    virtual bool IsSymbolicLink(const std::string& path) = 0;
};

// The files on disk.
TClientFiles& DiskFiles();

// ----------------------------------------------------------------------------
// TOverlayFiles
// ----------------------------------------------------------------------------

// Files in memory over the files on disk: what is written or removed is kept
// here and read back from here; everything else is read from disk. Nothing on
// disk is ever changed. A write that the disk would refuse before changing
// anything (a read-only file, a missing folder) fails as it would.
class TOverlayFiles : public TClientFiles {
public:
    // One file that the overlay holds otherwise than the disk.
    struct TChange {
        std::string Path;                   // full path, UTF-8
        std::optional<std::string> Before;  // the bytes on disk, none when there is no file
        std::optional<std::string> After;   // the bytes now, none when removed
    };

    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> LoadDocument(const std::string& path) override;
    void SaveDocument(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document, const std::string& path) override;
    std::string ReadBytes(const std::string& path) override;
    void WriteBytes(const std::string& path, std::string_view bytes) override;
    void RemoveFile(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsSymbolicLink(const std::string& path) override;

    // The files whose bytes (or whose being there) differ from the disk's, in
    // the order in which they were first written or removed. Reads the disk,
    // so it fails with the file layer's failures; reading, when given, then
    // names the file it was reading.
    std::vector<TChange> Changes(std::string* reading = nullptr) const;

private:
    // The overlay's version of a file: its bytes, or none when removed.
    struct TEntry {
        std::optional<std::string> Bytes;
        size_t Order;  // when the file was first written or removed
    };
    // Notes the new state of the file.
    void Put(const std::string& path, std::optional<std::string> bytes);

    std::map<std::string, TEntry> Entries_;  // by full path
};

}  // namespace DolmenTweaks
