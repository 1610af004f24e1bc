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
//
// None fails: what cannot be converted is replaced. Every byte of the page
// has its character (0x98, which the page leaves undefined, stands for
// U+0098, as Windows maps it).

// The windows-1251 byte of one Unicode character, in byte; false (byte left
// alone) when the page lacks the character.
ANSIXML_EXPORT bool UnicodeToCp1251(char32_t c, char& byte) noexcept;
// The characters of windows-1251 bytes, as UTF-16 or UTF-8.
ANSIXML_EXPORT std::u16string Cp1251ToUtf16(std::string_view text);
ANSIXML_EXPORT std::string Cp1251ToUtf8(std::string_view text);
// The windows-1251 bytes of UTF-16 or UTF-8 text; a character the page
// lacks, an unpaired surrogate and a byte that is not valid UTF-8 become "?".
ANSIXML_EXPORT std::string Utf16ToCp1251(std::u16string_view text);
ANSIXML_EXPORT std::string Utf8ToCp1251(std::string_view text);
// UTF-16 as UTF-8 and back; an unpaired surrogate and a byte that is not
// valid UTF-8 become U+FFFD.
ANSIXML_EXPORT std::string Utf16ToUtf8(std::u16string_view text);
ANSIXML_EXPORT std::u16string Utf8ToUtf16(std::string_view text);

// ----------------------------------------------------------------------------
// Letter classes and letter case
// ----------------------------------------------------------------------------
//
// The letters and digits are those that IsCharAlphaA and IsCharAlphaNumericA
// give under code page 1251, and letter case pairs the bytes whose characters
// are each other's Unicode case: Latin, Cyrillic and the page's other
// letters, the same on every platform.

// True for a letter, or for a letter or a decimal digit.
ANSIXML_EXPORT bool IsCharAlpha1251(unsigned char c) noexcept;
ANSIXML_EXPORT bool IsCharAlphaNumeric1251(unsigned char c) noexcept;
// The byte in upper or lower case; any byte without that case is itself.
ANSIXML_EXPORT unsigned char UpperCase1251(unsigned char c) noexcept;
ANSIXML_EXPORT unsigned char LowerCase1251(unsigned char c) noexcept;
// True when the texts are equal but for letter case.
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
