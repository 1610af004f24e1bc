// The windows-1251 code page: conversions, letter classes and letter case,
// the same on every platform.
#pragma once

#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// Conversions
// ----------------------------------------------------------------------------

// The windows-1251 byte of one Unicode character, in byte; false (byte left
// alone) when the page lacks the character.
ANSIXML_EXPORT bool UnicodeToCp1251(char32_t c, char& byte) noexcept;
// UTF-16 text of windows-1251 bytes.
ANSIXML_EXPORT std::u16string Cp1251ToUtf16(std::string_view text);
// windows-1251 bytes of UTF-16 text; a character the page lacks becomes "?".
ANSIXML_EXPORT std::string Utf16ToCp1251(std::u16string_view text);
// UTF-8 text of windows-1251 bytes.
ANSIXML_EXPORT std::string Cp1251ToUtf8(std::string_view text);
// windows-1251 bytes of UTF-8 text; a character the page lacks, or a byte
// that is not valid UTF-8, becomes "?".
ANSIXML_EXPORT std::string Utf8ToCp1251(std::string_view text);
// UTF-8 text of UTF-16 text (an unpaired surrogate becomes U+FFFD).
ANSIXML_EXPORT std::string Utf16ToUtf8(std::u16string_view text);
// UTF-16 text of UTF-8 text (an invalid byte becomes U+FFFD).
ANSIXML_EXPORT std::u16string Utf8ToUtf16(std::string_view text);

// ----------------------------------------------------------------------------
// Letter classes (as IsCharAlphaA / IsCharAlphaNumericA under code page 1251)
// ----------------------------------------------------------------------------

// True when the byte is a letter of windows-1251.
ANSIXML_EXPORT bool IsCharAlpha1251(unsigned char c) noexcept;
// True when the byte is a letter or a decimal digit of windows-1251.
ANSIXML_EXPORT bool IsCharAlphaNumeric1251(unsigned char c) noexcept;

// ----------------------------------------------------------------------------
// Letter case
// ----------------------------------------------------------------------------

// The upper-case form of a windows-1251 byte (Latin and Cyrillic).
ANSIXML_EXPORT unsigned char UpperCase1251(unsigned char c) noexcept;
// The lower-case form of a windows-1251 byte (Latin and Cyrillic).
ANSIXML_EXPORT unsigned char LowerCase1251(unsigned char c) noexcept;
// True when both texts are equal ignoring letter case, Latin and Cyrillic.
ANSIXML_EXPORT bool SameText1251(std::string_view a, std::string_view b) noexcept;

#ifdef _WIN32
// ----------------------------------------------------------------------------
// Wide text (Windows): the W functions take wchar_t, which is UTF-16 there
// ----------------------------------------------------------------------------

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the W functions take UTF-16");

// The wide form of UTF-16 text, and back: the same code units.
inline std::wstring Utf16ToWide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
inline std::u16string WideToUtf16(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}
// The wide form of UTF-8 text (an invalid byte becomes U+FFFD), and back (an
// unpaired surrogate becomes U+FFFD).
inline std::wstring Utf8ToWide(std::string_view text) {
    return Utf16ToWide(Utf8ToUtf16(text));
}
inline std::string WideToUtf8(std::wstring_view text) {
    return Utf16ToUtf8(WideToUtf16(text));
}
#endif

}  // namespace AnsiXml
