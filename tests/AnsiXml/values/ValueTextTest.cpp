// The library's own text forms: value text, floats, date-times and base64,
// and the regional settings they read.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/Regional.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlValue.h"
#include "support/Failures.h"
#include "support/RegionalSettings.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::FailureOf;
using AnsiXmlTest::TScopedRegionalSettings;

// The members are the decimal, date and time separators in that order.
const RegionalSettings Dot{'.', '-', ':'};
const RegionalSettings Comma{',', '.', ':'};
// An unusual set: neither comma nor point is the decimal separator, and the decimal and date
// separators are the same. Code that relies on the common marks gives itself away under it.
const RegionalSettings Slash{'/', '/', '.'};

// ---- Regional settings --------------------------------------------------------

TEST(RegionalSettings, OverridesNestAndRestore) {
    {
        // Overrides act until the end of their block and are undone in reverse order, as C++
        // destroys local objects.
        TScopedRegionalSettings outer(Comma);
        EXPECT_EQ(CurrentRegionalSettings().DecimalSeparator, ',');
        {
            // While both are alive the inner one counts, for every separator and not just those
            // that differ.
            TScopedRegionalSettings inner(Slash);
            EXPECT_EQ(CurrentRegionalSettings().DateSeparator, '/');
            EXPECT_EQ(CurrentRegionalSettings().TimeSeparator, '.');
        }
        // Leaving the inner block must bring back the outer override, not the settings from before
        // both.
        EXPECT_EQ(CurrentRegionalSettings().DecimalSeparator, ',');
        EXPECT_EQ(CurrentRegionalSettings().DateSeparator, '.');
    }
#ifndef _WIN32
    // With no override left, platforms other than Windows have fixed separators, so these values
    // can be tested there.
    RegionalSettings neutral = CurrentRegionalSettings();
    EXPECT_EQ(neutral.DecimalSeparator, '.');
    EXPECT_EQ(neutral.DateSeparator, '-');
    EXPECT_EQ(neutral.TimeSeparator, ':');
#endif
}

// ---- ValueToText ----------------------------------------------------------------

TEST(ValueText, GivesEachKindItsOwnText) {
    TScopedRegionalSettings regional(Comma);  // the text form ignores regional settings
    struct Case {
        XmlValue Value;
        std::string Text;
    };
    // Booleans are 1 and 0 here, where the plain text says True and False. Null and the text
    // "{{null}}" give the same result, so the text alone can't tell them apart. Currency counts
    // ten-thousandths: -1 is -0.0001. The 52 bytes of the last row make 18 groups of four, 72
    // characters, without a line break.
    const Case cases[] = {
        {XmlValue(), ""},
        {XmlValue::MakeNull(), "{{null}}"},
        {XmlValue::FromInt8(-1), "-1"},
        {XmlValue::FromUInt8(255), "255"},
        {XmlValue::FromInt16(-32768), "-32768"},
        {XmlValue::FromUInt16(65535), "65535"},
        {XmlValue::FromInt32(0), "0"},
        {XmlValue::FromUInt32(0xFFFFFFFFu), "4294967295"},
        {XmlValue::FromInt64(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {XmlValue::FromFloat32(0.1f), "0.100000001490116"},
        {XmlValue::FromFloat64(1.5), "1.5"},
        {XmlValue::FromCurrency(15000), "1.5"},
        {XmlValue::FromCurrency(-1), "-0.0001"},
        {XmlValue::FromDateTime(38418.5), "2005-03-07T12-00-00"},
        {XmlValue::FromBoolean(true), "1"},
        {XmlValue::FromBooleanBits(1), "1"},
        {XmlValue::FromBoolean(false), "0"},
        {XmlValue::FromString("{{null}}"), "{{null}}"},
        {XmlValue::FromWideString(u"\u0416\u00E9"), "\xC6?"},
        {XmlValue::FromWideString(std::u16string(u"ab\0cd", 5)), "ab"},  // up to the first NUL
        {XmlValue::FromByteArray("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"),
         "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5eg=="},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index tells the rows apart, since some of them expect the same text.
        SCOPED_TRACE(i);
        EXPECT_EQ(ValueToText(cases[i].Value), cases[i].Text);
    }
}

// ---- FormatFloatText ------------------------------------------------------------

TEST(ValueText, FormatsFloatsWithFifteenSignificantDigits) {
    struct Case {
        double Value;
        const char* Text;
    };
    // Infinities and NaN have no literals, so they are named here; the table also negates them to
    // check the sign.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Plain notation covers magnitudes from 0.0001 up to below 1E15, and outside that an exponent
    // is used: 0.00001 becomes 1E-5. Fifteen digits hide the binary error of 0.1 + 0.2 but show
    // that of the single 0.1. Negative zero loses its sign, while a negative NaN keeps it.
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {100, "100"},
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {0.00012345, "0.00012345"},
        {999999999999999.0, "999999999999999"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1234567890123456.0, "1.23456789012346E15"},
        {999999999999999.9, "1E15"},  // rounding carries into the exponent
        {-2.5e-7, "-2.5E-7"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.3"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {inf, "INF"},
        {-inf, "-INF"},
        {nan, "NAN"},
        {-nan, "-NAN"},
    };
    // The same text must come out whether the local separator is a point or a comma, since this
    // form is stored and not shown to users.
    for (RegionalSettings settings : {Dot, Comma}) {
        TScopedRegionalSettings regional(settings);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Text);
            EXPECT_EQ(FormatFloatText(c.Value), c.Text);
        }
    }
}

TEST(ValueText, ReplacesTheFirstLocalSeparatorOfTheTextByAPoint) {
    // A separator that also occurs as the sign shows the rule literally.
    TScopedRegionalSettings regional({'-', '-', ':'});
    // The local form is "1-5", and its first dash, the separator, becomes the point.
    EXPECT_EQ(FormatFloatText(1.5), "1.5");
    // The local form is "-1-5". The first dash is now the sign, so that one becomes the point and
    // the separator stays a dash.
    EXPECT_EQ(FormatFloatText(-1.5), ".1-5");
    // From "-2-5E-7" again just the first dash changes; the separator and the sign of the exponent
    // stay.
    EXPECT_EQ(FormatFloatText(-2.5e-7), ".2-5E-7");
}

// ---- ParseFloatText ---------------------------------------------------------------

TEST(ValueText, ReadsCommaAndPointAlikeUnderEveryDecimalSeparator) {
    struct Case {
        const char* Text;
        double Value;
    };
    // Blanks around the number are allowed, and the digits may be missing on one side of the mark,
    // as in "+.5" and "5.". A number too small for a double becomes 0 without a failure. The row
    // "-0" shows that it is read as zero, but not its sign, because 0.0 and -0.0 compare equal.
    const Case cases[] = {
        {"1,5", 1.5},
        {"1.5", 1.5},
        {" -1.5E3 ", -1500},
        {"+.5", 0.5},
        {"5.", 5},
        {"1e+2", 100},
        {"1E-2", 0.01},
        {"007", 7},
        {"-0", -0.0},
        {"1E-400", 0},
        {"1.7976931348623157E308", std::numeric_limits<double>::max()},
    };
    // Slash is included because both comma and point are then foreign marks and must still be
    // understood.
    for (RegionalSettings settings : {Dot, Comma, Slash}) {
        TScopedRegionalSettings regional(settings);
        SCOPED_TRACE(settings.DecimalSeparator);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Text);
            EXPECT_EQ(ParseFloatText(c.Text), c.Value);
        }
    }
}

TEST(ValueText, RefusesWhatIsNoNumberWithTheTextAfterTheMarkIsReplaced) {
    struct Case {
        const char* Text;
        const char* Shown;  // as the message shows it under "." / ","
        const char* ShownComma;
    };
    // Both marks become the local separator before the number is read, so digit grouping always
    // leaves two separators and fails. INF and NAN are refused although FormatFloatText writes
    // them, so such values don't survive a round trip. 1E400 is too large and fails, where 1E-400
    // quietly gives 0. A tab is not accepted where a blank is.
    const Case cases[] = {
        {"1.234,5", "1.234.5", "1,234,5"},
        {"1,234.5", "1.234.5", "1,234,5"},
        {"INF", "INF", "INF"},
        {"NAN", "NAN", "NAN"},
        {"", "", ""},
        {" ", " ", " "},
        {"+", "+", "+"},
        {".", ".", ","},
        {"1e", "1e", "1e"},
        {"1 5", "1 5", "1 5"},
        {"- 1", "- 1", "- 1"},
        {"1E400", "1E400", "1E400"},
        {"-1E400", "-1E400", "-1E400"},
        {"0x10", "0x10", "0x10"},
        {"1\t", "1\t", "1\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        {
            // The settings change nothing but the marks in the message; the same texts are refused
            // in both blocks.
            TScopedRegionalSettings regional(Dot);
            EXPECT_EQ(FailureOf([&] { ParseFloatText(c.Text); }),
                      std::string("'") + c.Shown + "' is not a valid floating point value");
        }
        {
            TScopedRegionalSettings regional(Comma);
            EXPECT_EQ(FailureOf([&] { ParseFloatText(c.Text); }),
                      std::string("'") + c.ShownComma + "' is not a valid floating point value");
        }
    }
    // The message carries the text as UTF-8.
    EXPECT_EQ(FailureOf([] { ParseFloatText("\xD7\xE8\xF1\xEB\xEE"); }), "'Число' is not a valid floating point value");
}

TEST(ValueText, FloatTextReadsBackToTheSameFifteenDigits) {
    TScopedRegionalSettings regional(Comma);
    // The values cover plain and exponent notation, both signs and very small and large numbers.
    for (double x : {1.5, -2.5e-7, 1.0 / 3.0, 1e15, 123456789012345.0, 6.02214076e23, 1e-300}) {
        std::string text = FormatFloatText(x);
        // The texts are compared and not the numbers: 1/3 loses what lies beyond fifteen digits,
        // so the number read back differs from x, yet it must give the same text again.
        EXPECT_EQ(FormatFloatText(ParseFloatText(text)), text);
    }
}

// ---- FormatDateTimeText -------------------------------------------------------------

TEST(ValueText, FormatsDateTimesByTheOleDateRule) {
    struct Case {
        double Value;
        const char* Text;
    };
    // One millisecond as a fraction of a day, used to place values just beside a boundary.
    const double ms = 1.0 / 86400000.0;
    // The whole part picks the day and the fraction, without its sign, the time: -1.25 is day -1
    // at 06:00. The time is first rounded to milliseconds and then cut to seconds, so 0.4 ms
    // before midnight is already the next day, while 999.4 ms stays in second 0. Day 61 follows 60
    // as March 1 because 1900 had no February 29.
    const Case cases[] = {
        {0, "1899-12-30T00-00-00"},
        {-1.25, "1899-12-29T06-00-00"},
        {-0.5, "1899-12-30T12-00-00"},                                           // the same moment as 0.5
        {38418 + (14 * 3600 + 5 * 60 + 9.75) / 86400.0, "2005-03-07T14-05-09"},  // milliseconds dropped
        {1 - 0.4 * ms, "1899-12-31T00-00-00"},                                   // rounded up to the next day
        {1 - 0.6 * ms + 1000 * ms, "1899-12-31T00-00-00"},                       // 999.4 ms: still second 0
        {60, "1900-02-28T00-00-00"},
        {61, "1900-03-01T00-00-00"},
        {36585, "2000-02-29T00-00-00"},
        {2958465.99998843, "9999-12-31T23-59-59"},
        {-693593, "0001-01-01T00-00-00"},
        {-693594.5, "0000-00-00T12-00-00"},  // before year 1: no date, time still shown
        {std::numeric_limits<double>::quiet_NaN(), "0000-00-00T00-00-00"},
        {std::numeric_limits<double>::infinity(), "0000-00-00T00-00-00"},
    };
    TScopedRegionalSettings regional(Slash);  // the text form ignores regional settings
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatDateTimeText(c.Value), c.Text);
    }
}

// ---- ParseDateTimeText ----------------------------------------------------------------

TEST(ValueText, ReadsTheSixFieldsWithTheirTerminators) {
    struct Case {
        const char* Text;
        double Value;
    };
    // Seconds in a day, the divisor that turns the times below into day fractions.
    const double day = 86400.0;
    // Fields may have one digit or leading zeros, and what follows the seconds, such as ".5Z", is
    // ignored. Missing time fields count as 0. Before day 0 the time moves the value away from
    // zero: day -1 at 06:00 is -1.25 and not -0.75, matching what FormatDateTimeText expects.
    const Case cases[] = {
        {"2005-03-07", 38418},
        {"2005-03-07T14:05:09", 38418 + 14 * 3600 / day},  // ":" ends the hour, later fields 0
        {"2005-03-07T14-05-09.5Z", 38418 + (14 * 3600 + 5 * 60 + 9) / day},
        {"2005-3-7T1-2-3", 38418 + (3600 + 2 * 60 + 3) / day},
        {"1899-12-29T06-00-00", -1.25},
        {"1899-12-30", 0},
        {"0001-01-01", -693593},
        {"9999-12-31T23-59-59", 2958465 + 86399 / day},
        {"2000-02-29", 36585},
        {"65537-01-01", -693593},  // fields are 16 bits: 65537 is year 1
        {"0000002005-03-07", 38418},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The fractions are computed here in their own order of steps, so a difference in the last
        // bits is allowed.
        EXPECT_DOUBLE_EQ(ParseDateTimeText(c.Text), c.Value);
    }
    // A quarter is exact in binary, so this value can be checked without any tolerance.
    EXPECT_EQ(ParseDateTimeText("1899-12-29T06-00-00"), -1.25);
}

TEST(ValueText, RefusesFieldsThatFormNoDateWithTheRegionalSeparators) {
    struct Case {
        const char* Text;
        const char* Fields;  // under the Comma settings: "." between date fields, ":" in the time, "," before ms
    };
    // The message shows the fields as they were read, without leading zeros, and the ones not
    // reached as 0. In "2005/03/07" the slash ends the reading after the year. The year 65536 is 0
    // in 16 bits, and 10000 is past the last year allowed. Hour 24, minute 60 and second 60 are
    // refused, not carried into the next field.
    const Case cases[] = {
        {"2005/03/07", "2005.0.0 0:0:0,0"},
        {"", "0.0.0 0:0:0,0"},
        {"1900-02-29", "1900.2.29 0:0:0,0"},
        {"2001-02-29", "2001.2.29 0:0:0,0"},
        {"2005-13-01", "2005.13.1 0:0:0,0"},
        {"2005-04-31", "2005.4.31 0:0:0,0"},
        {"2005-03-07T24", "2005.3.7 24:0:0,0"},
        {"2005-03-07T23-60", "2005.3.7 23:60:0,0"},
        {"2005-03-07T23-59-60", "2005.3.7 23:59:60,0"},
        {"10000-01-01", "10000.1.1 0:0:0,0"},
        {"65536-01-01", "0.1.1 0:0:0,0"},
    };
    // The separators affect just the message. The text itself is read with the fixed dashes and T.
    TScopedRegionalSettings regional(Comma);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FailureOf([&] { ParseDateTimeText(c.Text); }),
                  std::string("''") + c.Fields + "'' is not a valid date and time");
    }
}

TEST(ValueText, RefusesADigitRunBeyondThirtyTwoBits) {
    // 2147483648 is one above the largest signed 32-bit number. The run of digits fails by itself,
    // with the integer message, before the fields are checked as a date; so no regional separators
    // appear here.
    EXPECT_EQ(FailureOf([] { ParseDateTimeText("2005-2147483648-01"); }), "'2147483648' is not a valid integer value");
    EXPECT_EQ(FailureOf([] { ParseDateTimeText("99999999999999999999"); }),
              "'99999999999999999999' is not a valid integer value");
    // 2147483647 fits and is then taken in 16 bits (65535): an invalid year.
    TScopedRegionalSettings regional(Dot);
    EXPECT_EQ(FailureOf([] { ParseDateTimeText("2147483647"); }), "''65535-0-0 0:0:0.0'' is not a valid date and time");
}

TEST(ValueText, DateTimeTextKeepsWholeSecondsOnly) {
    // The extra 0.75 seconds are what the first formatting drops.
    const double withMs = 38418 + (14 * 3600 + 5 * 60 + 9.75) / 86400.0;
    // After that first loss nothing more may change. The fraction for 14:05:09 is not exact in
    // binary and may lie slightly below the second; rounding to milliseconds before cutting keeps
    // it from showing as 08.
    EXPECT_EQ(FormatDateTimeText(ParseDateTimeText(FormatDateTimeText(withMs))), "2005-03-07T14-05-09");
    // A value with whole seconds comes back exactly, also before day 0.
    EXPECT_EQ(ParseDateTimeText(FormatDateTimeText(-1.25)), -1.25);
}

// ---- Base64 ---------------------------------------------------------------------------

TEST(ValueText, EncodesBase64InLines) {
    struct Case {
        std::string Bytes;
        int32_t LineLength;
        const char* Text;
    };
    // The line length counts characters and not groups, so 3 cuts "YWJjZGVm" into YWJ, jZG and Vm.
    // The break goes between lines and not after the last: with length 8 the same text gets none.
    // Zero and negative lengths mean a single line.
    const Case cases[] = {
        {"", 0, ""},
        {"a", 0, "YQ=="},
        {"ab", 0, "YWI="},
        {"abc", 0, "YWJj"},
        {"\xFF\xFE\xFD", 0, "//79"},
        {"abcdef", 4, "YWJj\r\nZGVm"},
        {"abcdef", 8, "YWJjZGVm"},
        {"abcdef", 3, "YWJ\r\njZG\r\nVm"},
        {"abcdef", 1000, "YWJjZGVm"},
        {"abcdef", -1, "YWJjZGVm"},
        {"abcde", 4, "YWJj\r\nZGU="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The bytes are passed with their count, so they may include zeros and need no terminator.
        EXPECT_EQ(EncodeBase64(c.Bytes.data(), static_cast<int32_t>(c.Bytes.size()), c.LineLength), c.Text);
    }
    // A negative count is treated as no bytes and gives an empty text.
    EXPECT_EQ(EncodeBase64("abc", -3, 0), "");
}

TEST(ValueText, DecodesBase64ByTheLengthRuleAndTheFill) {
    struct Case {
        const char* Text;
        // Expected results with zero bytes are built with an explicit length below, as the literal
        // would otherwise end at the first zero.
        std::string Bytes;
    };
    // Blanks and control characters are skipped. Every group of four that is begun yields three
    // bytes, less one for each "=" among the last two characters: "YWJjYQ=" makes 6 - 1 = 5. A "="
    // inside that range leaves a "*" in place of its byte, as in "YQ==YWJj". In the last row the
    // values 24, 0, 9 and 35 give the bytes 60, 02 and 63.
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YW Jj\r\n", "abc"},
        {"\tY\x01WJ\x1Fj", "abc"},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YQ=", ""},  // fewer than four characters
        {"", ""},
        {"YQ==YWJj", "a**abc"},
        {"YWI=YWJj", "ab*abc"},
        {"Y===", "`"},                                 // n = 1, the group yields one byte
        {"YWJjY", std::string("abc\x60\x00\x00", 6)},  // missing characters count as 0
        {"YWJjYQ=", "abca*"},
        {"YWJjYW", std::string("abca`\x00", 6)},
        {"Y\xC0Jj", std::string("`\x02\x63", 3)},  // a foreign character counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DecodeBase64(c.Text), c.Bytes);
    }
}

TEST(ValueText, Base64RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Length 1 puts a line break after nearly every character, so the decoder has to skip the
    // breaks even inside a group.
    for (int32_t lineLength : {0, 1, 76}) {
        // The lengths 0 to 3 cover the empty input and each kind of ending: two fill characters,
        // one and none. The full 256 bytes are 85 groups of three and one byte over, so they end
        // with two.
        for (size_t length : {size_t(0), size_t(1), size_t(2), size_t(3), all.size()}) {
            std::string bytes = all.substr(0, length);
            EXPECT_EQ(DecodeBase64(EncodeBase64(bytes.data(), static_cast<int32_t>(length), lineLength)), bytes);
        }
    }
}

}  // namespace
