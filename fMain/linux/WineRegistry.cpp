// The install folder on Linux, read from the Wine prefix's text registry.
#include "fMain/linux/WineRegistry.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "AnsiXml/CodePage.h"
#include "fMain/InstallFolder.h"
#include "fMain/WindowsNames.h"

namespace DolmenTweaks {

namespace fs = std::filesystem;

namespace {

// ---- Letters ----

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned HexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// ---- Lines ----

// The physical lines of a registry file's content, each less its "\r\n" or "\n".
class TLines {
public:
    explicit TLines(std::string_view content) : Content_(content) {}

    // The next line, or none at the end of the content.
    std::optional<std::string_view> Next() {
        if (Position_ >= Content_.size()) return std::nullopt;
        size_t end = Content_.find('\n', Position_);
        if (end == std::string_view::npos) end = Content_.size();
        std::string_view line = Content_.substr(Position_, end - Position_);
        Position_ = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

private:
    std::string_view Content_;
    size_t Position_ = 0;
};

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

// ---- Escaped strings ----

// A string read from a line and the part of the line after its end character.
struct TEscaped {
    std::u16string Text;
    std::string_view Rest;
};

// Reads the escaped string at the start of text up to the unescaped endChar,
// as Wine writes key names and string data: \\, \", \[ and \] stand for the
// character, \a \b \e \f \n \r \t \v for control characters, \x with one to
// four hex digits and \ with one to three octal digits for a UTF-16 code unit;
// other bytes are UTF-8. None when endChar never comes.
std::optional<TEscaped> ReadEscaped(std::string_view text, char endChar) {
    std::u16string result;
    std::string plain;  // unescaped bytes not yet decoded
    const auto flush = [&] {
        result += AnsiXml::Utf8ToUtf16(plain);
        plain.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i++];
        if (c == endChar) {
            flush();
            return TEscaped{std::move(result), text.substr(i)};
        }
        if (c != '\\') {
            plain += c;
            continue;
        }
        if (i >= text.size()) return std::nullopt;
        const char e = text[i++];
        if (IsOctalDigit(e)) {
            unsigned value = static_cast<unsigned>(e - '0');
            for (int digits = 1; digits < 3 && i < text.size() && IsOctalDigit(text[i]); ++digits)
                value = value * 8 + static_cast<unsigned>(text[i++] - '0');
            flush();
            result += static_cast<char16_t>(value);
            continue;
        }
        if (e == 'x' && i < text.size() && IsHexDigit(text[i])) {
            unsigned value = 0;
            for (int digits = 0; digits < 4 && i < text.size() && IsHexDigit(text[i]); ++digits)
                value = value * 16 + HexValue(text[i++]);
            flush();
            result += static_cast<char16_t>(value);
            continue;
        }
        constexpr std::string_view Letters = "abefnrtv";
        constexpr std::array<char, 8> Controls = {'\a', '\b', '\x1b', '\f', '\n', '\r', '\t', '\v'};
        const size_t letter = Letters.find(e);
        if (letter != std::string_view::npos) {
            plain += Controls[letter];
        } else {
            plain += e;  // the character itself: \\, \", \[, \], and \x without digits
        }
    }
    return std::nullopt;
}

// ---- Value data ----

// Reads comma-separated hex bytes from data and from the continuation lines
// that follow while a line ends with a backslash. None when malformed.
std::optional<std::string> ReadHexBytes(std::string_view data, TLines& lines) {
    std::string bytes;
    for (;;) {
        data = SkipBlanks(data);
        while (!data.empty() && IsHexDigit(data.front())) {
            unsigned value = HexValue(data.front());
            data.remove_prefix(1);
            if (!data.empty() && IsHexDigit(data.front())) {
                value = value * 16 + HexValue(data.front());
                data.remove_prefix(1);
            }
            if (!data.empty() && IsHexDigit(data.front())) return std::nullopt;  // over 0xff
            bytes += static_cast<char>(value);
            data = SkipBlanks(data);
            if (!data.empty() && data.front() == ',') data = SkipBlanks(data.substr(1));
        }
        if (data.empty()) return bytes;
        if (data != "\\") return std::nullopt;
        const std::optional<std::string_view> next = lines.Next();
        if (!next) return std::nullopt;
        data = *next;
    }
}

// UTF-16LE code units of bytes; an odd last byte is dropped.
std::u16string Utf16LeText(std::string_view bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8));
    }
    return text;
}

bool IsStringType(uint32_t type) {
    return type == RegSz || type == RegExpandSz || type == RegMultiSz;
}

// The prefixes of string data and the types they stand for.
struct TStringForm {
    std::string_view Prefix;
    uint32_t Type;
};
constexpr TStringForm StringForms[] = {
    {"\"", RegSz}, {"str:\"", RegSz}, {"str(2):\"", RegExpandSz}, {"str(7):\"", RegMultiSz}};

// Reads the data after "name=" into value; false when malformed.
bool ReadValueData(std::string_view data, TLines& lines, TWineRegistryValue& value) {
    for (const TStringForm& form : StringForms) {
        if (!data.starts_with(form.Prefix)) continue;
        std::optional<TEscaped> text = ReadEscaped(data.substr(form.Prefix.size()), '"');
        if (!text) return false;
        value.Type = form.Type;
        value.Text = std::move(text->Text);
        return true;
    }
    if (data.starts_with("dword:")) {
        value.Type = RegDword;
        return data.size() > 6 && IsHexDigit(data[6]);
    }
    uint32_t type = RegBinary;
    if (data.starts_with("hex(")) {
        data.remove_prefix(4);
        type = 0;
        int digits = 0;
        while (!data.empty() && IsHexDigit(data.front()) && digits < 8) {
            type = type * 16 + HexValue(data.front());
            data.remove_prefix(1);
            ++digits;
        }
        if (digits == 0 || !data.starts_with("):")) return false;
        data.remove_prefix(2);
    } else if (data.starts_with("hex:")) {
        data.remove_prefix(4);
    } else {
        return false;
    }
    const std::optional<std::string> bytes = ReadHexBytes(data, lines);
    if (!bytes) return false;
    value.Type = type;
    if (IsStringType(type)) value.Text = Utf16LeText(*bytes);
    return true;
}

// Reads a value line ("name"=data or @=data); none when malformed.
std::optional<TWineRegistryValue> ReadValueLine(std::string_view line, TLines& lines) {
    TWineRegistryValue value;
    std::string_view rest;
    if (line.front() == '@') {
        rest = line.substr(1);
    } else {
        std::optional<TEscaped> name = ReadEscaped(line.substr(1), '"');
        if (!name) return std::nullopt;
        value.Name = std::move(name->Text);
        rest = name->Rest;
    }
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    if (!ReadValueData(rest.substr(1), lines, value)) return std::nullopt;
    return value;
}

// ---- Paths ----

// The folder that a drive letter stands for: where <prefix>/dosdevices/<x>:
// leads, relative links read from the dosdevices folder. None when absent.
std::optional<std::string> DriveFolder(const std::string& prefix, char letter) {
    const fs::path entry = fs::path(prefix) / "dosdevices" / std::string{letter, ':'};
    std::error_code error;
    const fs::file_status status = fs::symlink_status(entry, error);
    if (error) return std::nullopt;
    fs::path folder;
    if (fs::is_symlink(status)) {
        fs::path target = fs::read_symlink(entry, error);
        if (error || target.empty()) return std::nullopt;
        folder = (target.is_relative() ? entry.parent_path() / target : target).lexically_normal();
    } else if (fs::is_directory(status)) {
        folder = entry;
    } else {
        return std::nullopt;
    }
    std::string text = folder.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The uninstall key as a 32-bit program sees it on 64-bit Windows: below
// Wow6432Node of the key's first component.
std::u16string Wow64KeyPath() {
    const std::u16string_view path = UninstallKeyPath;
    const size_t first = path.find(u'\\');
    return std::u16string(path.substr(0, first + 1)) + u"Wow6432Node\\" + std::u16string(path.substr(first + 1));
}

// The home folder: HOME when set and not empty, else the user's entry.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 16384 ? static_cast<size_t>(suggested) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
    return found->pw_dir;
}

}  // namespace

// ---- Registry files ----

std::optional<std::string> ReadWineRegistryFile(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::is_regular_file(status)) return std::nullopt;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > MaxRegistryFileSize) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string content;
    content.reserve(static_cast<size_t>(size));
    std::array<char, 65536> chunk;
    while (file.read(chunk.data(), chunk.size()) || file.gcount() > 0) {
        content.append(chunk.data(), static_cast<size_t>(file.gcount()));
        if (content.size() > MaxRegistryFileSize) return std::nullopt;  // grew while read
    }
    if (file.bad()) return std::nullopt;
    return content;
}

std::optional<std::vector<TWineRegistryValue>> ReadWineRegistryKey(std::string_view content, std::u16string_view key) {
    TLines lines(content);
    if (lines.Next() != std::string_view("WINE REGISTRY Version 2")) return std::nullopt;

    std::optional<std::vector<TWineRegistryValue>> values;
    while (const std::optional<std::string_view> next = lines.Next()) {
        const std::string_view line = SkipBlanks(*next);
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (values) break;  // a key's values end at the next key
            const std::optional<TEscaped> name = ReadEscaped(line.substr(1), ']');
            if (name && SameNameIgnoringCase(name->Text, key)) values.emplace();
            continue;
        }
        if (!values || (line.front() != '"' && line.front() != '@')) continue;  // comments, #time, other keys
        if (std::optional<TWineRegistryValue> value = ReadValueLine(line, lines)) values->push_back(std::move(*value));
    }
    return values;
}

// ---- Prefix ----

std::string WinePrefix() {
    std::string prefix;
    if (const char* variable = std::getenv("WINEPREFIX")) {
        prefix = variable;
    } else {
        std::string home = HomeFolder();
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();
        if (home.empty()) return {};
        prefix = JoinPath(home, ".wine");
    }
    if (prefix.empty() || prefix.front() != '/') return {};
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    return prefix;
}

std::string UnixPathInPrefix(const std::string& prefix, std::u16string_view windowsPath) {
    if (windowsPath.size() < 2 || windowsPath[1] != u':') return {};
    const char16_t letter = FoldedCase(windowsPath[0]);
    if (letter < u'A' || letter > u'Z') return {};
    const std::optional<std::string> drive = DriveFolder(prefix, static_cast<char>(letter - u'A' + u'a'));
    if (!drive) return {};

    // The drive's folder, then the folder of each matched component below it.
    std::vector<std::string> folders{*drive};
    std::u16string_view rest = windowsPath.substr(2);
    while (!rest.empty()) {
        size_t end = rest.find_first_of(u"\\/");
        if (end == std::u16string_view::npos) end = rest.size();
        const std::u16string_view component = rest.substr(0, end);
        rest.remove_prefix(end == rest.size() ? end : end + 1);
        if (component.empty() || component == u".") continue;
        if (component == u"..") {
            if (folders.size() > 1) folders.pop_back();
        } else {
            const std::string name = AnsiXml::Utf16ToUtf8(component);
            folders.push_back(JoinPath(folders.back(), MatchingEntry(folders.back(), name).value_or(name)));
        }
    }
    const std::string& path = folders.back();
    return path.ends_with('/') ? path : path + "/";
}

// ---- Install folder ----

std::string InstallFolderInWinePrefix(const std::string& prefix) {
    if (prefix.empty()) return {};
    const std::optional<std::string> content = ReadWineRegistryFile(JoinPath(prefix, "system.reg"));
    if (!content) return {};
    // The 32-bit view first (the game's installer is a 32-bit program), then
    // the 64-bit view, as the Windows program reads them: the first view that
    // yields a folder wins.
    for (const std::u16string& key : {Wow64KeyPath(), std::u16string(UninstallKeyPath)}) {
        const std::optional<std::vector<TWineRegistryValue>> values = ReadWineRegistryKey(*content, key);
        if (!values) continue;
        for (const TWineRegistryValue& value : *values) {
            if (!SameNameIgnoringCase(value.Name, UninstallValueName)) continue;
            if (value.Type != RegSz && value.Type != RegExpandSz) break;
            const std::u16string folder = InstallFolderFromUninstallString(value.Text);
            if (!folder.empty()) return UnixPathInPrefix(prefix, folder);
            break;
        }
    }
    return {};
}

std::string GetInstallFolder() {
    return InstallFolderInWinePrefix(WinePrefix());
}

}  // namespace DolmenTweaks
