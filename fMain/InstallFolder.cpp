// The rules that turn an UninstallString value into the install folder.
#include "fMain/InstallFolder.h"

#include "fMain/Trim.h"

namespace DolmenTweaks {

namespace {

// ---- Rules --------------------------------------------------------------------

// The text between an opening double quote and the next one that is not
// doubled, each doubled pair read as one quote; without a closing quote,
// everything after the opening one less its last character.
std::u16string Dequote(std::u16string_view text) {
    std::u16string result;
    size_t i = 1;
    while (i < text.size()) {
        if (text[i] == u'"') {
            if (i + 1 < text.size() && text[i + 1] == u'"') {
                result += u'"';
                i += 2;
                continue;
            }
            return result;
        }
        result += text[i++];
    }
    std::u16string_view rest = text.substr(1);
    return std::u16string(rest.substr(0, rest.empty() ? 0 : rest.size() - 1));
}

}  // namespace

std::u16string InstallFolderFromUninstallString(std::u16string_view value) {
    value = value.substr(0, value.find(u'\0'));
    std::u16string text = TrimControls(value);
    if (!text.empty() && text.front() == u'"') {
        std::u16string dequoted = Dequote(text);
        if (!dequoted.empty()) text = dequoted;
    }
    size_t cut = text.find_last_of(u"\\:");
    return cut == std::u16string::npos ? std::u16string() : text.substr(0, cut + 1);
}

}  // namespace DolmenTweaks
