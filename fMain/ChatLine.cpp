// The chat panel's transparency, edited as a line of plain text.
#include "fMain/ChatLine.h"

#include "AnsiXml/XmlStream.h"
#include "fMain/TweakError.h"

namespace DolmenTweaks {

namespace {

// The line edited: the third of the file.
constexpr size_t ChatLineIndex = 2;

// ---- Reading and writing ----

// The whole content of the file, which others may go on reading meanwhile, or
// the file layer's open failure.
std::string ReadWholeFile(std::string_view path) {
    AnsiXml::TXmlFileStream file(path, AnsiXml::TXmlFileStream::Mode::OpenReadShared);
    std::string content(static_cast<size_t>(file.Size()), '\0');
    file.ReadBuffer(content.data(), content.size());
    return content;
}

// The lines, each followed by CR LF.
std::string JoinTextLines(const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

}  // namespace

// ---- Lines ----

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

bool EditChatLine(std::string_view path) {
    const std::string content = ReadWholeFile(path);
    // The lines end at the first NUL byte. Only NUL bytes after it (the
    // padding a crash can leave) may be dropped; anything else would be lost.
    if (const size_t nul = content.find('\0');
        nul != std::string::npos && content.find_first_not_of('\0', nul) != std::string::npos) {
        throw ETweakError("В файле \"" + std::string(path) + "\" после нулевого байта есть данные: файл не изменён");
    }
    std::vector<std::string> lines = SplitTextLines(content);
    if (lines.size() <= ChatLineIndex) throw ETweakError("List index out of bounds (2)");
    if (!ClearTransparency(lines[ChatLineIndex])) return false;
    const std::string edited = JoinTextLines(lines);
    AnsiXml::SaveFileSafely(
        path, [&edited](AnsiXml::TXmlStream& stream) { stream.WriteBuffer(edited.data(), edited.size()); });
    return true;
}

}  // namespace DolmenTweaks
