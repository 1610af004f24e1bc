// Where the client's files are: the folder text, the base path, the client
// file paths and the backup paths.
#include "fMain/ClientPaths.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "fMain/Trim.h"

namespace DolmenTweaks {

namespace {

// ---- Letters ----

// The ASCII lower-case form of a byte; other bytes stay.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when both names are equal ignoring ASCII letter case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

// ---- Directory entries ----

// The entry of folder that the component names: the exact name when present,
// else the byte-wise smallest name equal to it ignoring case; none when the
// folder holds neither or cannot be listed (the component then stays as written).
std::optional<std::string> MatchingEntry(const std::string& folder, std::string_view component) {
    std::error_code error;
    std::filesystem::directory_iterator entries(std::filesystem::path(folder.empty() ? "." : folder), error);
    if (error) return std::nullopt;
    std::optional<std::string> best;
    const std::filesystem::directory_iterator end{};
    while (entries != end) {
        const std::string name = entries->path().filename().string();
        if (name == component) return name;
        if (SameNameIgnoringCase(name, component) && (!best || name < *best)) best = name;
        entries.increment(error);
        if (error) break;  // what was listed so far still counts
    }
    return best;
}

// The path of name inside folder, with "/" between.
std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

// ---- Folder text ----

std::string FolderToCheck(std::string_view folderText) {
    std::string folder = TrimControls(folderText);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string BasePath(std::string_view folderText) {
    std::string base = TrimControls(folderText);
    if (base.empty() || base.back() != '\\') base += '\\';
    return base;
}

// ---- Client files ----

std::string MatchPathCase(std::string_view folder, std::string_view relative) {
    std::string path(folder);
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('\\', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view component = relative.substr(start, end - start);
        if (!component.empty()) {
            const std::optional<std::string> entry = MatchingEntry(path, component);
            path = JoinPath(path, entry ? std::string_view(*entry) : component);
        }
        start = end + 1;
    }
    return path;
}

std::string ClientFilePath(std::string_view basePath, std::string_view relative) {
#ifdef _WIN32
    return std::string(basePath) + std::string(relative);
#else
    // The base path ends with the backslash that BasePath added; the folder
    // itself is what comes before it.
    std::string_view folder = basePath;
    if (!folder.empty() && folder.back() == '\\') folder.remove_suffix(1);
    return MatchPathCase(folder, relative);
#endif
}

std::string BackupPath(std::string_view path) {
    const size_t nameStart = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart);
    return std::string(hasExtension ? path.substr(0, dot) : path) + ".bak";
}

}  // namespace DolmenTweaks
