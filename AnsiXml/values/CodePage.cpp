// The windows-1251 code page with its own tables, so that every platform
// converts, classifies and folds letter case alike.
#include "AnsiXml/CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace AnsiXml {

namespace {

// ---- Tables -------------------------------------------------------------------

// The characters of bytes 0x80 to 0xFF (0x00 to 0x7F are ASCII). The byte 0x98,
// undefined in the page, maps to U+0098 and back, as Windows maps it.
constexpr std::array<char16_t, 128> HighChars = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Letter class of every byte: '2' letter, '1' decimal digit, '0' neither.
// Derived from the Unicode general category of each byte's character
// (python3 unicodedata: L* gives '2', Nd gives '1').
constexpr std::string_view ByteClasses =
    "00000000000000000000000000000000"   // 00-1F
    "00000000000000001111111111000000"   // 20-3F
    "02222222222222222222222222200000"   // 40-5F
    "02222222222222222222222222200000"   // 60-7F
    "22020000002022222000000000202222"   // 80-9F
    "02220200202000020022220020202222"   // A0-BF
    "22222222222222222222222222222222"   // C0-DF
    "22222222222222222222222222222222";  // E0-FF
static_assert(ByteClasses.size() == 256);

// Every upper/lower case pair of the page: bytes whose characters are each
// other's simple case mapping (python3 str.lower over the table above).
// µ (0xB5) is a letter without a partner in the page.
struct CasePair {
    unsigned char Upper;
    unsigned char Lower;
};
constexpr CasePair
    NonAsciiCasePairs[] =
        {
            {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
            {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
            {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},  // and 0xC0-0xDF with 0xE0-0xFF, built below
};

struct CaseTables {
    std::array<unsigned char, 256> Upper{};
    std::array<unsigned char, 256> Lower{};
};

constexpr CaseTables MakeCaseTables() {
    CaseTables t;
    for (int i = 0; i < 256; ++i) {
        t.Upper[i] = static_cast<unsigned char>(i);
        t.Lower[i] = static_cast<unsigned char>(i);
    }
    auto pair = [&t](int upper, int lower) {
        t.Upper[lower] = static_cast<unsigned char>(upper);
        t.Lower[upper] = static_cast<unsigned char>(lower);
    };
    for (int i = 0; i < 26; ++i)
        pair('A' + i, 'a' + i);
    for (int i = 0; i < 32; ++i)
        pair(0xC0 + i, 0xE0 + i);
    for (const CasePair& p : NonAsciiCasePairs)
        pair(p.Upper, p.Lower);
    return t;
}
constexpr CaseTables Case = MakeCaseTables();

// The high half as (character, byte) sorted by character, for the way back.
struct CharByte {
    char16_t Char;
    unsigned char Byte;
};
constexpr std::array<CharByte, 128> MakeReverse() {
    std::array<CharByte, 128> r{};
    for (int i = 0; i < 128; ++i)
        r[i] = {HighChars[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(r.begin(), r.end(), [](const CharByte& a, const CharByte& b) { return a.Char < b.Char; });
    return r;
}
constexpr std::array<CharByte, 128> Reverse = MakeReverse();

// ---- Code points ------------------------------------------------------------

constexpr char32_t Replacement = 0xFFFD;

char16_t ByteToChar(unsigned char b) noexcept {
    return b < 0x80 ? char16_t(b) : HighChars[b - 0x80];
}

char CharToByte(char32_t c) noexcept {
    char byte;
    return UnicodeToCp1251(c, byte) ? byte : '?';
}

// Decodes one UTF-8 sequence at text[i]; on an ill-formed one gives nothing
// and moves past its longest valid prefix (at least one byte).
bool NextUtf8(std::string_view text, size_t& i, char32_t& c) noexcept {
    auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        c = b0;
        ++i;
        return true;
    }
    int length;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        c = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        c = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        ++i;
        return false;
    }
    size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
        if (j >= text.size()) break;
        auto b = static_cast<unsigned char>(text[j]);
        if (b < low || b > high) break;
        c = (c << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
        if (k == length - 1) {
            i = j + 1;
            return true;
        }
    }
    i = j;
    return false;
}

// Decodes one UTF-16 character at text[i]; an unpaired surrogate gives U+FFFD.
char32_t NextUtf16(std::u16string_view text, size_t& i) noexcept {
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        return 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    }
    if (c >= 0xD800 && c <= 0xDFFF) return Replacement;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

}  // namespace

// ---- Conversions ------------------------------------------------------------

bool UnicodeToCp1251(char32_t c, char& byte) noexcept {
    if (c < 0x80) {
        byte = static_cast<char>(c);
        return true;
    }
    auto it = std::lower_bound(Reverse.begin(), Reverse.end(), c,
                               [](const CharByte& e, char32_t v) { return char32_t(e.Char) < v; });
    if (it == Reverse.end() || char32_t(it->Char) != c) return false;
    byte = static_cast<char>(it->Byte);
    return true;
}

std::u16string Cp1251ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char b : text)
        out += ByteToChar(static_cast<unsigned char>(b));
    return out;
}

std::string Utf16ToCp1251(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        out += CharToByte(NextUtf16(text, i));
    return out;
}

std::string Cp1251ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char b : text)
        AppendUtf8(out, ByteToChar(static_cast<unsigned char>(b)));
    return out;
}

std::string Utf8ToCp1251(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        out += NextUtf8(text, i, c) ? CharToByte(c) : '?';
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
        AppendUtf8(out, NextUtf16(text, i));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        AppendUtf16(out, NextUtf8(text, i, c) ? c : Replacement);
    }
    return out;
}

// ---- Letter classes -----------------------------------------------------------

bool IsCharAlpha1251(unsigned char c) noexcept {
    return ByteClasses[c] == '2';
}

bool IsCharAlphaNumeric1251(unsigned char c) noexcept {
    return ByteClasses[c] != '0';
}

// ---- Letter case --------------------------------------------------------------

unsigned char UpperCase1251(unsigned char c) noexcept {
    return Case.Upper[c];
}

unsigned char LowerCase1251(unsigned char c) noexcept {
    return Case.Lower[c];
}

bool SameText1251(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Case.Upper[static_cast<unsigned char>(a[i])] != Case.Upper[static_cast<unsigned char>(b[i])]) return false;
    }
    return true;
}

}  // namespace AnsiXml
