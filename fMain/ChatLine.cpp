// The chat panel's transparency, edited as a line of plain text.
#include "fMain/ChatLine.h"

#include <string>
#include <vector>

#include "fMain/TweakError.h"

namespace DolmenTweaks {

namespace {

// The line edited: the third of the file.
constexpr size_t ChatLineIndex = 2;

// ---- Writing ----

// The lines, each followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

// ---- Lines ----

// The lines of a file's content: a line ends at CR, LF or CR LF; the content
// ends at the first NUL byte; a final line end starts no empty line.
std::vector<std::string> SplitTextLines(std::string_view content) {
    content = content.substr(0, content.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = content.size();
        lines.emplace_back(content.substr(start, end - start));
        start = end + 1;  // past the CR or LF
        if (end < content.size() && content[end] == '\r' && start < content.size() && content[start] == '\n') ++start;
    }
    return lines;
}

// ---- The edit ----

// Every "1" between the first and second double quote after the first
// "transparent=" becomes "0"; false, line unchanged, without "transparent=".
bool ClearTransparency(std::string& line) {
    const size_t found = line.find("transparent=");
    if (found == std::string::npos) return false;
    int quotes = 0;
    for (size_t i = found; i < line.size() && quotes <= 1; ++i) {
        if (line[i] == '"') {
            ++quotes;
        } else if (line[i] == '1' && quotes == 1) {
            line[i] = '0';
        }
    }
    return true;
}

}  // namespace

bool EditChatLine(std::string_view path, TClientFiles& files) {
    const std::string content = files.ReadBytes(std::string(path));
    // The lines end at the first NUL byte. Only NUL bytes after it (the
    // padding a crash can leave) may be dropped; anything else would be lost.
    if (const size_t nul = content.find('\0');
        nul != std::string::npos && content.find_first_not_of('\0', nul) != std::string::npos) {
        throw ETweakError("В файле \"" + std::string(path) + "\" после нулевого байта есть данные: файл не изменён");
    }
    std::vector<std::string> lines = SplitTextLines(content);
    if (lines.size() <= ChatLineIndex) throw ETweakError("List index out of bounds (2)");
    if (!ClearTransparency(lines[ChatLineIndex])) return false;
    files.WriteBytes(std::string(path), JoinTextLines(lines));
    return true;
}

}  // namespace DolmenTweaks
