// The windows-1251 code page: conversions, letter classes and letter case.
#include <gtest/gtest.h>

#include "AnsiXml/CodePage.h"

namespace {

using namespace AnsiXml;

// ---- Conversions ------------------------------------------------------------

TEST(CodePage, EveryByteRoundTripsThroughUtf16AndUtf8) {
    // The string holds the 256 byte values in order, so one comparison covers the whole page and a
    // position in it equals the byte stored there.
    std::string all;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    std::u16string wide = Cp1251ToUtf16(all);
    // One byte gives one UTF-16 unit. A different length stops the test here, before the
    // comparisons that build on this string.
    ASSERT_EQ(wide.size(), 256u);
    // This includes byte 0x98, which has no letter or sign of its own in the page and must still
    // come back as itself, not as a question mark.
    EXPECT_EQ(Utf16ToCp1251(wide), all);
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
    // The direct way to UTF-16 and the way through UTF-8 must give the same characters, so callers
    // may mix the two.
    EXPECT_EQ(Utf8ToUtf16(Cp1251ToUtf8(all)), wide);
    EXPECT_EQ(Utf16ToUtf8(wide), Cp1251ToUtf8(all));
}

TEST(CodePage, MapsBytesToTheirCharacters) {
    struct Case {
        unsigned char Byte;
        char16_t Char;
    };
    // The rows sample the separate regions of the page: ASCII, the scattered signs and letters
    // from 0x80 to 0xBF, and both ends of the main Cyrillic run, 0xC0 to U+0410 and 0xFF to
    // U+044F. Byte 0x98 maps to the control character of the same number.
    const Case cases[] = {
        {0x41, u'A'},      {0x80, u'\u0402'}, {0x88, u'\u20AC'}, {0x98, u'\u0098'}, {0xA0, u'\u00A0'},
        {0xA8, u'\u0401'}, {0xB9, u'\u2116'}, {0xC0, u'\u0410'}, {0xFF, u'\u044F'}, {0xB5, u'\u00B5'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Byte));
        EXPECT_EQ(Cp1251ToUtf16(std::string(1, static_cast<char>(c.Byte))), std::u16string(1, c.Char));
    }
    EXPECT_EQ(Cp1251ToUtf8("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет");
    // The digit 5 is written as \x35 because a hex escape takes in every hex digit that follows,
    // so "\xB95" would be read as one escape.
    EXPECT_EQ(Utf8ToCp1251("Ёж №5 «€»"), "\xA8\xE6 \xB9\x35 \xAB\x88\xBB");
}

TEST(CodePage, CharactersThePageLacksBecomeQuestionMarks) {
    // A missing character costs one question mark and leaves its neighbours alone: U+00E9 and
    // U+4E2D are replaced, a and b stay.
    EXPECT_EQ(Utf16ToCp1251(u"a\u00E9b\u4E2D"), "a?b?");
    EXPECT_EQ(Utf16ToCp1251(u"\U0001F600"), "?");                 // a surrogate pair is one character
    EXPECT_EQ(Utf16ToCp1251(std::u16string(1, u'\xD800')), "?");  // an unpaired surrogate
    // The count follows characters, not bytes: these two take two and three bytes in UTF-8, yet
    // give one mark each.
    EXPECT_EQ(Utf8ToCp1251("é中"), "??");
}

TEST(CodePage, InvalidUtf8BecomesOneReplacementPerIllFormedSequence) {
    struct Case {
        std::string_view Utf8;
        std::string_view Cp1251;
    };
    // The number of marks shows where a bad sequence is cut. E2 82 is a correct beginning that
    // stops early, so it counts once. A0 may not follow ED, and 90 may not follow F4, so there the
    // lead byte and each byte after it count separately, giving three and four marks.
    const Case cases[] = {
        {"a\xFF!", "a?!"},
        {"\xD0", "?"},                 // truncated at the end
        {"\xD0z", "?z"},               // a lead byte without its continuation
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // an encoded surrogate
        {"\xE2\x82", "?"},             // truncated three-byte sequence
        {"\xF4\x90\x80\x80", "????"},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", "?"},     // valid, but not in the page
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Cp1251));
        EXPECT_EQ(Utf8ToCp1251(c.Utf8), c.Cp1251);
    }
    // In UTF-16 the replacement is U+FFFD. The page has no such character, which fits the question
    // marks in the table above.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"), u"a\uFFFD");
}

TEST(CodePage, ConvertsBetweenUtf8AndUtf16) {
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80\xD0\x96"), u"\U0001F600\u0416");
    EXPECT_EQ(Utf16ToUtf8(u"\U0001F600\u0416"), "\xF0\x9F\x98\x80\xD0\x96");
    // A low surrogate with no high one before it becomes U+FFFD, EF BF BD in UTF-8, and the x
    // after it must survive.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xDC00') + u"x"), "\xEF\xBF\xBDx");
}

// ---- Letter classes -----------------------------------------------------------

TEST(CodePage, ClassifiesLettersAndDigitsAsTheAnsiFunctionsDo) {
    struct Case {
        unsigned char Byte;
        bool Alpha;
        bool AlphaNumeric;
    };
    // The two answers differ for the digits. The micro sign 0xB5 counts as a letter, while the
    // numero sign 0xB9 does not, so the classes can't be drawn as plain byte ranges above 0x7F.
    const Case cases[] = {
        {'A', true, true},    {'Z', true, true},    {'a', true, true},    {'z', true, true},    {'0', false, true},
        {'9', false, true},   {'_', false, false},  {' ', false, false},  {'@', false, false},  {0xC0, true, true},
        {0xDF, true, true},   {0xE0, true, true},   {0xFF, true, true},   {0xA8, true, true},   {0xB8, true, true},
        {0xA1, true, true},   {0xA5, true, true},   {0xAA, true, true},   {0xAF, true, true},   {0xB2, true, true},
        {0xB5, true, true},   {0x80, true, true},   {0x9F, true, true},   {0xB9, false, false}, {0xAB, false, false},
        {0xA0, false, false}, {0x98, false, false}, {0x88, false, false}, {0x96, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Byte));
        EXPECT_EQ(IsCharAlpha1251(c.Byte), c.Alpha);
        EXPECT_EQ(IsCharAlphaNumeric1251(c.Byte), c.AlphaNumeric);
    }
}

// ---- Letter case --------------------------------------------------------------

TEST(CodePage, FoldsLatinAndCyrillicLetterPairs) {
    struct Case {
        unsigned char Upper;
        unsigned char Lower;
    };
    // The distance between the cases varies: 0x20 for 0xC0 and 0xE0, 0x10 for 0xA8 and 0xB8, 1 for
    // 0xB2 and 0xB3, 0x19 for 0xA3 and 0xBC. A fixed offset would therefore fold some pairs
    // wrongly.
    const Case pairs[] = {
        {'A', 'a'},   {'Z', 'z'},   {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8}, {0xA1, 0xA2}, {0xA5, 0xB4},
        {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xA3, 0xBC}, {0xBD, 0xBE}, {0x80, 0x90}, {0x81, 0x83},
    };
    for (const Case& p : pairs) {
        SCOPED_TRACE(static_cast<int>(p.Upper));
        EXPECT_EQ(UpperCase1251(p.Lower), p.Upper);
        EXPECT_EQ(LowerCase1251(p.Upper), p.Lower);
        // A byte that already has the wanted case stays as it is, so folding twice does no harm.
        EXPECT_EQ(UpperCase1251(p.Upper), p.Upper);
        EXPECT_EQ(LowerCase1251(p.Lower), p.Lower);
    }
    for (int b : {0x31, 0x5F, 0xB5, 0xB9, 0x98}) {  // '1', '_', µ, №, the undefined byte
        auto c = static_cast<unsigned char>(b);
        EXPECT_EQ(UpperCase1251(c), c);
        EXPECT_EQ(LowerCase1251(c), c);
    }
    // Folding is a pairing: whatever a byte maps to maps back.
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<unsigned char>(b);
        // Bytes without a partner are skipped. If two capitals shared one small letter, the way
        // back could reach just one of them and the other would fail here.
        if (LowerCase1251(c) != c) {
            EXPECT_EQ(UpperCase1251(LowerCase1251(c)), c) << b;
        }
        if (UpperCase1251(c) != c) {
            EXPECT_EQ(LowerCase1251(UpperCase1251(c)), c) << b;
        }
    }
}

TEST(CodePage, SameTextIgnoresLetterCaseOnly) {
    // The comparison works on page bytes, so the UTF-8 literals are converted first. Every letter
    // has its case swapped, in both alphabets, while the hyphen has to match exactly.
    EXPECT_TRUE(SameText1251(Utf8ToCp1251("Ёлка-Right"), Utf8ToCp1251("ёЛКА-rIGHT")));
    EXPECT_TRUE(SameText1251("", ""));
    // A common beginning is not enough; the lengths count too.
    EXPECT_FALSE(SameText1251("abc", "abcd"));
    // These are two separate letters, bytes 0xE5 and 0xB8, not two cases of one.
    EXPECT_FALSE(SameText1251(Utf8ToCp1251("е"), Utf8ToCp1251("ё")));
    EXPECT_FALSE(SameText1251("a1", "a2"));
}

}  // namespace
