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

}  // namespace DolmenTweaks
