// Text at the Win32 edge: the W functions take wchar_t, which is UTF-16 on
// Windows; the tool and the library speak UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "AnsiXml/CodePage.h"

namespace DolmenTweaks::Win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W functions take UTF-16");

// The wide form of UTF-16 text.
inline std::wstring ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
// The UTF-16 form of wide text.
inline std::u16string ToUtf16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}
// The wide form of UTF-8 text (an invalid byte becomes U+FFFD).
inline std::wstring WideOfUtf8(std::string_view text) {
    return ToWide(AnsiXml::Utf8ToUtf16(text));
}
// The UTF-8 form of wide text.
inline std::string Utf8OfWide(std::wstring_view text) {
    return AnsiXml::Utf16ToUtf8(ToUtf16(text));
}

}  // namespace DolmenTweaks::Win32
