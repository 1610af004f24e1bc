// The byte scans of the XML text reader and writer: where a run of bytes
// ends, and whether two short runs are equal. Each scan exists twice, plain
// C++ for any target (Scalar) and sixteen bytes at a time (Sse2, on targets
// with SSE2: every x86-64); the reader and writer use Sse2 where it exists unless
// the library is built with ANSIXML_SCALAR_SCAN, which is how the tests run
// them on the other path. Both give the same answer for every input.
// Internal to the library.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ANSIXML_HAS_SSE2 1
#include <emmintrin.h>
#endif

namespace AnsiXml::Scan {

// ----------------------------------------------------------------------------
// Equal runs
// ----------------------------------------------------------------------------

// The word of type TWord that the bytes at p hold (one load, any alignment).
template <class TWord>
inline TWord LoadWord(const char* p) noexcept {
    TWord word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// True when the n bytes at a and at b are equal; both runs must be readable
// for n bytes. Names are short, so a few word compares do it without a call.
inline bool SameBytes(const char* a, const char* b, size_t n) noexcept {
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (LoadWord<uint64_t>(a + i) != LoadWord<uint64_t>(b + i)) return false;
        }
        return LoadWord<uint64_t>(a + n - 8) == LoadWord<uint64_t>(b + n - 8);  // may overlap the one before
    }
    if (n >= 4) {
        return LoadWord<uint32_t>(a) == LoadWord<uint32_t>(b) &&
               LoadWord<uint32_t>(a + n - 4) == LoadWord<uint32_t>(b + n - 4);
    }
    if (n >= 2) {
        return LoadWord<uint16_t>(a) == LoadWord<uint16_t>(b) &&
               LoadWord<uint16_t>(a + n - 2) == LoadWord<uint16_t>(b + n - 2);
    }
    return n == 0 || *a == *b;
}

// ----------------------------------------------------------------------------
// The bytes that end a run
// ----------------------------------------------------------------------------

// Character data ends at "<" or "&".
inline bool IsTextStop(char c) noexcept {
    return c == '<' || c == '&';
}
// A quoted value ends at its quote, "&" or "<".
inline bool IsValueStop(char c, char quote) noexcept {
    return c == quote || c == '&' || c == '<';
}
// Blanks end at a byte above 0x20 (from 0x80 up no byte is a blank).
inline bool IsNotBlank(char c) noexcept {
    return static_cast<unsigned char>(c) > 0x20;
}
// Text that the writer puts out ends at a byte that it escapes (" & < >) or
// at a line break (CR, LF), which the layout notes. Its values are short,
// mostly scanned one byte at a time, so a table tells the six apart.
inline constexpr std::array<bool, 256> EscapesAndBreaks = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'"', '&', '<', '>', '\r', '\n'})
        t[c] = true;
    return t;
}();
inline bool IsEscapeOrBreak(char c) noexcept {
    return EscapesAndBreaks[static_cast<unsigned char>(c)];
}
// A line break is a CR or an LF.
inline bool IsLineBreak(char c) noexcept {
    return c == '\r' || c == '\n';
}

// ----------------------------------------------------------------------------
// Scalar
// ----------------------------------------------------------------------------

// Each scan gives the first byte of [p, end) that ends its kind of run, or end.
namespace Scalar {

// The first byte from p on that isStop accepts, or end.
template <class TIsStop>
inline const char* FindFirst(const char* p, const char* end, TIsStop isStop) noexcept {
    while (p < end && !isStop(*p))
        ++p;
    return p;
}

// Texts run long, so the C library's search, fast on every target, looks for
// each of the two bytes.
inline const char* FindTextStop(const char* p, const char* end) noexcept {
    const void* lt = std::memchr(p, '<', static_cast<size_t>(end - p));
    const char* stop = lt != nullptr ? static_cast<const char*>(lt) : end;
    const void* amp = std::memchr(p, '&', static_cast<size_t>(stop - p));
    return amp != nullptr ? static_cast<const char*>(amp) : stop;
}

inline const char* FindValueStop(const char* p, const char* end, char quote) noexcept {
    return FindFirst(p, end, [quote](char c) { return IsValueStop(c, quote); });
}

inline const char* SkipBlanks(const char* p, const char* end) noexcept {
    return FindFirst(p, end, IsNotBlank);
}

inline const char* FindEscapeOrBreak(const char* p, const char* end) noexcept {
    return FindFirst(p, end, IsEscapeOrBreak);
}

inline const char* FindLineBreak(const char* p, const char* end) noexcept {
    return FindFirst(p, end, IsLineBreak);
}

}  // namespace Scalar

// ----------------------------------------------------------------------------
// Sse2
// ----------------------------------------------------------------------------

#ifdef ANSIXML_HAS_SSE2
// The same scans, sixteen bytes at a time while sixteen are left; the last
// few bytes go one at a time, so that nothing past end is ever read.
namespace Sse2 {

// The first byte from p on that stops marks (a function of sixteen bytes
// giving all bits set in each byte that ends the run), while sixteen bytes
// are left; in the last few, the first that isStop accepts; else end.
template <class TStops, class TIsStop>
inline const char* FindStop(const char* p, const char* end, TStops stops, TIsStop isStop) noexcept {
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops(bytes)));
        if (mask != 0) return p + std::countr_zero(mask);
        p += 16;
    }
    return Scalar::FindFirst(p, end, isStop);
}

// All bits set in each of the sixteen bytes that equals c.
inline __m128i Equal(__m128i bytes, char c) noexcept {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}
// The same for any of the bytes c, cs.
inline __m128i EqualAny(__m128i bytes, char c) noexcept {
    return Equal(bytes, c);
}
template <class... TChars>
inline __m128i EqualAny(__m128i bytes, char c, TChars... cs) noexcept {
    return _mm_or_si128(Equal(bytes, c), EqualAny(bytes, cs...));
}

inline const char* FindTextStop(const char* p, const char* end) noexcept {
    return FindStop(
        p, end, [](__m128i b) { return EqualAny(b, '<', '&'); }, IsTextStop);
}

inline const char* FindValueStop(const char* p, const char* end, char quote) noexcept {
    return FindStop(
        p, end, [quote](__m128i b) { return EqualAny(b, quote, '&', '<'); },
        [quote](char c) { return IsValueStop(c, quote); });
}

inline const char* SkipBlanks(const char* p, const char* end) noexcept {
    return FindStop(
        p, end,
        [](__m128i b) {
            // A byte is a blank when the unsigned maximum of it and 0x20 is 0x20.
            const __m128i space = _mm_set1_epi8(0x20);
            return _mm_xor_si128(_mm_cmpeq_epi8(_mm_max_epu8(b, space), space), _mm_set1_epi8(-1));
        },
        IsNotBlank);
}

inline const char* FindEscapeOrBreak(const char* p, const char* end) noexcept {
    return FindStop(
        p, end, [](__m128i b) { return EqualAny(b, '"', '&', '<', '>', '\r', '\n'); }, IsEscapeOrBreak);
}

inline const char* FindLineBreak(const char* p, const char* end) noexcept {
    return FindStop(
        p, end, [](__m128i b) { return EqualAny(b, '\r', '\n'); }, IsLineBreak);
}

}  // namespace Sse2
#endif

// ----------------------------------------------------------------------------
// The scans in force
// ----------------------------------------------------------------------------

#if defined(ANSIXML_HAS_SSE2) && !defined(ANSIXML_SCALAR_SCAN)
constexpr bool Vectorised = true;
using Sse2::FindEscapeOrBreak;
using Sse2::FindLineBreak;
using Sse2::FindTextStop;
using Sse2::FindValueStop;
using Sse2::SkipBlanks;
#else
constexpr bool Vectorised = false;
using Scalar::FindEscapeOrBreak;
using Scalar::FindLineBreak;
using Scalar::FindTextStop;
using Scalar::FindValueStop;
using Scalar::SkipBlanks;
#endif

// SkipBlanks for the runs that stand between attributes (none or one space)
// and between lines (a line break and a few tabs): the first two bytes are
// looked at one by one, which settles most runs before a longer scan begins.
inline const char* SkipShortBlanks(const char* p, const char* end) noexcept {
    if (p == end || IsNotBlank(*p)) return p;
    if (++p == end || IsNotBlank(*p)) return p;
    return SkipBlanks(p + 1, end);
}

}  // namespace AnsiXml::Scan
