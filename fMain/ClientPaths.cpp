// Where the client's files are: the folder text, the base path, the client
// file paths and the backup paths.
#include "fMain/ClientPaths.h"

#include <optional>

#include "AnsiXml/XmlStream.h"
#include "fMain/Trim.h"
#include "fMain/WindowsNames.h"

namespace DolmenTweaks {

// ---- Folder text ----

std::string FolderToCheck(std::string_view folderText) {
    std::string folder = TrimControls(folderText);
    // Only one backslash goes, and only after the trimming: "C:\Game\\" becomes "C:\Game\". A
    // forward slash at the end stays.
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string BasePath(std::string_view folderText) {
    std::string base = TrimControls(folderText);
    // An empty text becomes a lone backslash, so the result is never empty and its last character
    // is always a backslash.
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
        // Leading, doubled and trailing backslashes give empty components, which are skipped:
        // "a\\b" adds just a and b.
        if (!component.empty()) {
            // The lookup is made in the path built so far, with the entries already matched: for
            // "/c" and "Data\A.xml", where the disk has "data" and "a.xml", it searches "/c", then
            // "/c/data", and gives "/c/data/a.xml".
            const std::optional<std::string> entry = MatchingEntry(path, component);
            path = JoinPath(path, entry ? std::string_view(*entry) : component);
        }
        start = end + 1;
    }
    return path;
}

std::string ClientFilePath(std::string_view basePath, std::string_view relative) {
#ifdef _WIN32
    // Nothing is put between the two, so basePath must already end with its backslash.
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
    // A dot counts only after the last separator: "/d/x.xml" gives "/d/x.bak", but "/d.1/x" has
    // its dot in the folder's name and gives "/d.1/x.bak".
    const bool hasExtension = dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart);
    return std::string(hasExtension ? path.substr(0, dot) : path) + ".bak";
}

// ---- One client's folder ----

TClientFolder::TClientFolder(std::string_view folderText) {
#ifdef _WIN32
    BasePath_ = BasePath(folderText);
    Prefix_ = AnsiXml::ExpandFileName(BasePath_);
#else
    BasePath_ = AnsiXml::ExpandFileName(FolderToCheck(folderText)) + '\\';  // the folder is what comes before it
    Prefix_ = BasePath_.substr(0, BasePath_.size() - 1);
    // The root folder already ends with a slash and must not get a second one: "/" stays "/",
    // while "/c" becomes "/c/".
    if (Prefix_.empty() || Prefix_.back() != '/') Prefix_ += '/';
#endif
}

std::string TClientFolder::FilePath(std::string_view relative) const {
    return AnsiXml::ExpandFileName(ClientFilePath(BasePath_, relative));
}

std::string TClientFolder::InClient(const std::string& path) const {
    // The prefix's closing slash keeps a neighbour such as "/c2/a" from passing as part of "/c". A
    // path equal to the prefix comes back whole, not as an empty text.
    return path.size() > Prefix_.size() && path.compare(0, Prefix_.size(), Prefix_) == 0 ? path.substr(Prefix_.size())
                                                                                         : path;
}

}  // namespace DolmenTweaks
