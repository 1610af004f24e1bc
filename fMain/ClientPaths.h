// Where the client's files are: the folder text, the base path, the client
// file paths and the backup paths.
#pragma once

#include <string>
#include <string_view>

namespace DolmenTweaks {

// The folder that the folder check tests: trimmed, less one trailing backslash.
std::string FolderToCheck(std::string_view folderText);

// The base path: the trimmed folder text with one trailing backslash.
std::string BasePath(std::string_view folderText);

// The path of a client file given relative to the base path with backslashes.
// On Windows it is the base path followed by the relative path; elsewhere each
// component is looked up as by MatchPathCase.
std::string ClientFilePath(std::string_view basePath, std::string_view relative);

// Maps the backslash-separated relative path onto folder, component by
// component, as a case-insensitive file system would: each component names
// the entry that MatchingEntry finds, else stays as written. Gives the path
// joined with "/".
std::string MatchPathCase(std::string_view folder, std::string_view relative);

// The path with the extension of its last component replaced by ".bak" (or
// ".bak" appended when it has none).
std::string BackupPath(std::string_view path);

// ---- One client's folder ----

// The client folder of a folder text that passed the folder check: where its
// files are, and how a message names them.
class TClientFolder {
public:
    // The folder of the folder text. On POSIX the folder is resolved first,
    // so that ".." after a symbolic link is the file system's and every file
    // lies below the folder that the check found.
    explicit TClientFolder(std::string_view folderText);

    // The full path of a client file given relative to the base path with
    // backslashes.
    std::string FilePath(std::string_view relative) const;
    // The path relative to the client folder ("data/xml/effects.xml"), or the
    // path itself when it lies elsewhere.
    std::string InClient(const std::string& path) const;

private:
    std::string BasePath_;  // full, ending with the backslash of the base path
    std::string Prefix_;    // what the full paths of client files begin with
};

}  // namespace DolmenTweaks
