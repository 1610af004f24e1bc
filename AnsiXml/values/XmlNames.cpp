// The XML name rule: the letter classes of windows-1251 plus "_", "-", "."
// and ":".
#include "AnsiXml/XmlNames.h"

#include "AnsiXml/CodePage.h"
#include "values/NameClasses.h"

namespace AnsiXml {

// ---- Byte classes ---------------------------------------------------------------

const TNameClasses& NameClasses() noexcept {
    // Built on the first call, which the language makes safe across threads; afterwards the table
    // is only read, so lookups need no lock.
    static const TNameClasses classes = [] {
        TNameClasses t{};
        for (int c = 0; c < 256; ++c) {
            auto b = static_cast<unsigned char>(c);
            // '_' gets both bits, while the next line adds '-', '.' and ':' to NamePart alone.
            if (b == '_' || IsCharAlpha1251(b)) t[b] |= NameStart;
            if (b == '-' || b == '.' || b == ':' || b == '_' || IsCharAlphaNumeric1251(b)) t[b] |= NamePart;
        }
        return t;
    }();
    return classes;
}

// ---- Name rules -------------------------------------------------------------------

bool IsNameStartChar(unsigned char c) noexcept {
    // An unsigned char cannot exceed 255, so every argument has an entry in the table.
    return (NameClasses()[c] & NameStart) != 0;
}

bool IsNameChar(unsigned char c) noexcept {
    return (NameClasses()[c] & NamePart) != 0;
}

bool IsXmlName(std::string_view name) noexcept {
    // The empty test must come first, since name[0] of an empty view is undefined. "_-." passes:
    // '_' may start a name and the others may continue it.
    if (name.empty() || !IsNameStartChar(static_cast<unsigned char>(name[0]))) return false;
    for (size_t i = 1; i < name.size(); ++i) {
        if (!IsNameChar(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

}  // namespace AnsiXml
