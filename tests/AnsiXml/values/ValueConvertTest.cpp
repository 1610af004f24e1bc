// Conversions of typed access: plain text, the typed reads, hexadecimal text,
// value comparison and enumerations.
#include <gtest/gtest.h>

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

// Builds the expected text of a refused conversion, so the tables below give just the two type
// names. Conversion("Null", "String") gives "Could not convert variant of type (Null) into type
// (String)".
std::string Conversion(const char* from, const char* to) {
    return std::string("Could not convert variant of type (") + from + ") into type (" + to + ")";
}

// Source literals are UTF-8 while string values hold windows-1251 bytes. Cyrillic text goes
// through this helper; plain ASCII can be passed to FromString directly because its bytes are the
// same in both.
XmlValue Str(const char* utf8) {
    return XmlValue::FromString(Utf8ToCp1251(utf8));
}

// The members are the decimal, date and time separators, in that order. The tests pass these
// explicitly so that results don't depend on the machine's settings.
const RegionalSettings Dot{'.', '-', ':'};
// Differs from Dot in the decimal and the date separator, so a result that is the same under both
// uses neither.
const RegionalSettings Comma{',', '.', ':'};

// ---- Plain text -------------------------------------------------------------------

TEST(ValueConvert, PlainTextUsesTheRegionalFormats) {
    // The members Dot and Comma are the texts expected under the settings of the same name. They
    // hide those constants inside this struct alone; the loop below still sees both.
    struct Case {
        XmlValue Value;
        const char* Dot;
        const char* Comma;
    };
    // The time of day 14:05:09 as a fraction of a day: 50709 seconds divided by 86400.
    const double time = (14 * 3600 + 5 * 60 + 9) / 86400.0;
    // Currency counts ten-thousandths, so 15000 is 1.5. A date at midnight drops its time part, as
    // 38418 shows. For a date before day 0 the fraction still runs forward within its day: -1.25
    // is day -1, 1899-12-29, plus a quarter of a day, 06:00. Any boolean bits other than zero,
    // here 2, give True.
    const Case cases[] = {
        {XmlValue(), "", ""},
        {XmlValue::FromString("a.b"), "a.b", "a.b"},
        {XmlValue::FromInt8(-1), "-1", "-1"},
        {XmlValue::FromUInt32(0xFFFFFFFFu), "4294967295", "4294967295"},
        {XmlValue::FromBoolean(true), "True", "True"},
        {XmlValue::FromBooleanBits(2), "True", "True"},
        {XmlValue::FromBoolean(false), "False", "False"},
        {XmlValue::FromFloat64(-1.5), "-1.5", "-1,5"},
        {XmlValue::FromFloat64(1e-5), "1E-5", "1E-5"},
        {XmlValue::FromFloat32(0.1f), "0.100000001490116", "0,100000001490116"},
        {XmlValue::FromCurrency(15000), "1.5", "1,5"},
        {XmlValue::FromDateTime(38418), "2005-03-07", "2005.03.07"},
        {XmlValue::FromDateTime(38418 + time), "2005-03-07 14:05:09", "2005.03.07 14:05:09"},
        {XmlValue::FromDateTime(-1.25), "1899-12-29 06:00:00", "1899.12.29 06:00:00"},
    };
    // The index in the trace names the failing row, since several rows have similar or empty
    // texts.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        {
            // The override lasts until the closing brace, so the settings are restored before the
            // next block sets its own.
            TScopedRegionalSettings regional(Dot);
            EXPECT_EQ(ValuePlainText(cases[i].Value), cases[i].Dot);
        }
        {
            TScopedRegionalSettings regional(Comma);
            EXPECT_EQ(ValuePlainText(cases[i].Value), cases[i].Comma);
        }
    }
    // Wide text is brought to the page first: U+0416 becomes byte 0xC6, and the character the page
    // lacks becomes a question mark.
    EXPECT_EQ(ValuePlainText(XmlValue::FromWideString(u"\u0416\u4E2D")), "\xC6?");
}

TEST(ValueConvert, PlainTextOfNullOrBytesIsTheConversionFailure) {
    // Null has no plain text, whereas an empty value gives an empty string. Callers must treat the
    // two differently.
    EXPECT_EQ(FailureOf([] { ValuePlainText(XmlValue::MakeNull()); }), Conversion("Null", "String"));
    EXPECT_EQ(FailureOf([] { ValuePlainText(XmlValue::FromByteArray("ab")); }), Conversion("Array Byte", "String"));
}

// ---- Booleans ---------------------------------------------------------------------

TEST(ValueConvert, ReadsTruthFromNumbersAndTexts) {
    struct Case {
        XmlValue Value;
        bool Truth;
    };
    // Numbers are true when they are not exactly zero, without rounding: FromCurrency(1) is 0.0001
    // and counts as true, although it would round to the integer 0. Texts are true or false words
    // in any letter case, or numbers judged the same way, so " 0.0 " is false and "1,5" is true.
    const Case cases[] = {
        {XmlValue(), false},
        {XmlValue::FromBooleanBits(1), true},
        {XmlValue::FromBoolean(false), false},
        {XmlValue::FromInt32(0), false},
        {XmlValue::FromInt64(-5), true},
        {XmlValue::FromFloat64(0.0), false},
        {XmlValue::FromFloat32(0.5f), true},
        {XmlValue::FromCurrency(1), true},
        {XmlValue::FromDateTime(0), false},
        {XmlValue::FromString("TRUE"), true},
        {XmlValue::FromString("fAlSe"), false},
        {XmlValue::FromString("0"), false},
        {XmlValue::FromString(" 0.0 "), false},
        {XmlValue::FromString("1,5"), true},
        {XmlValue::FromString("-1"), true},
        {XmlValue::FromWideString(u"True"), true},
    };
    // Both settings are tried because the rows "1,5" and " 0.0 " must read alike whichever decimal
    // separator is in force.
    for (RegionalSettings settings : {Dot, Comma}) {
        TScopedRegionalSettings regional(settings);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ValueToBool(cases[i].Value), cases[i].Truth);
        }
    }
}

TEST(ValueConvert, RefusesTruthOfOtherTexts) {
    struct Case {
        XmlValue Value;
        std::string Message;
    };
    // The words must match without blanks around them, so " True" is refused even though the
    // number " 0.0 " is accepted with blanks. An empty string is refused as well, while an empty
    // value reads as false. Wide text is named OleStr in the message.
    const Case cases[] = {
        {XmlValue::FromString(""), Conversion("String", "Boolean")},
        {XmlValue::FromString("yes"), Conversion("String", "Boolean")},
        {XmlValue::FromString(" True"), Conversion("String", "Boolean")},
        {XmlValue::FromWideString(u"no"), Conversion("OleStr", "Boolean")},
        {XmlValue::MakeNull(), Conversion("Null", "Boolean")},
        {XmlValue::FromByteArray("1"), Conversion("Array Byte", "Boolean")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(FailureOf([&] { ValueToBool(c.Value); }), c.Message);
    }
}

// ---- Integers -----------------------------------------------------------------------

TEST(ValueConvert, ReadsIntegersRoundingHalvesToEven) {
    struct Case {
        XmlValue Value;
        int32_t Number;
    };
    // A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Currency
    // follows the same rule on its ten-thousandths: 25000 is 2.5 and gives 2, 15001 is 1.5001 and
    // gives 2, -14999 is -1.4999 and gives -1. True reads as 1 here, unlike in ValueToFloat, where
    // it is -1.
    const Case cases[] = {
        {XmlValue(), 0},
        {XmlValue::FromString("67"), 67},
        {XmlValue::FromString("  -12  "), -12},
        {XmlValue::FromString("+5"), 5},
        {XmlValue::FromString("007"), 7},
        {XmlValue::FromString("-2147483648"), std::numeric_limits<int32_t>::min()},
        {XmlValue::FromString("2147483647"), std::numeric_limits<int32_t>::max()},
        {XmlValue::FromString("true"), 1},
        {XmlValue::FromWideString(u"FALSE"), 0},
        {XmlValue::FromBoolean(true), 1},
        {XmlValue::FromBoolean(false), 0},
        {XmlValue::FromUInt32(2147483647u), 2147483647},
        {XmlValue::FromInt64(-2147483648LL), std::numeric_limits<int32_t>::min()},
        {XmlValue::FromFloat64(2.5), 2},
        {XmlValue::FromFloat64(3.5), 4},
        {XmlValue::FromFloat64(-2.5), -2},
        {XmlValue::FromFloat64(2.5000001), 3},
        {XmlValue::FromFloat32(-0.5f), 0},
        {XmlValue::FromFloat64(2147483647.4), 2147483647},
        {XmlValue::FromCurrency(25000), 2},
        {XmlValue::FromCurrency(35000), 4},
        {XmlValue::FromCurrency(-25000), -2},
        {XmlValue::FromCurrency(15001), 2},
        {XmlValue::FromCurrency(-14999), -1},
        {XmlValue::FromDateTime(1.5), 2},
    };
    // No settings are fixed here because none of these rows depends on a separator.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ValueToInt(cases[i].Value), cases[i].Number);
    }
}

TEST(ValueConvert, RefusesIntegersThatAreNoneOrBeyondThirtyTwoBits) {
    struct Case {
        XmlValue Value;
        std::string Message;
    };
    // The range applies to the rounded number: 2147483647.4 rounds down and is accepted above,
    // while 2147483647.5 is a tie that goes to the even 2147483648 and is refused. Text gets no
    // rounding at all, so "1.5" fails although the float 1.5 would be read. The source type in the
    // message is the value's own kind, such as LongWord for an unsigned 32-bit value.
    const Case cases[] = {
        {XmlValue::FromString("abc"), Conversion("String", "Integer")},
        {XmlValue::FromString(""), Conversion("String", "Integer")},
        {XmlValue::FromString("1.5"), Conversion("String", "Integer")},
        {XmlValue::FromString("- 1"), Conversion("String", "Integer")},
        {XmlValue::FromString("2147483648"), Conversion("String", "Integer")},
        {XmlValue::FromString("99999999999999999999999"), Conversion("String", "Integer")},
        {XmlValue::FromWideString(u"x"), Conversion("OleStr", "Integer")},
        {XmlValue::FromUInt32(0x80000000u), Conversion("LongWord", "Integer")},
        {XmlValue::FromInt64(-2147483649LL), Conversion("Int64", "Integer")},
        {XmlValue::FromFloat64(2147483647.5), Conversion("Double", "Integer")},
        {XmlValue::FromFloat64(std::numeric_limits<double>::quiet_NaN()), Conversion("Double", "Integer")},
        {XmlValue::FromFloat32(-1e30f), Conversion("Single", "Integer")},
        {XmlValue::FromCurrency(std::numeric_limits<int64_t>::max()), Conversion("Currency", "Integer")},
        {XmlValue::FromDateTime(1e10), Conversion("Date", "Integer")},
        {XmlValue::MakeNull(), Conversion("Null", "Integer")},
        {XmlValue::FromByteArray("1"), Conversion("Array Byte", "Integer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        // The value is read for its failure alone, so the returned number is dropped. The whole
        // message is compared, which pins both type names.
        EXPECT_EQ(FailureOf([&] { ValueToInt(c.Value); }), c.Message);
    }
}

// ---- Floats and date-times ------------------------------------------------------------

TEST(ValueConvert, ReadsFloatsFromNumbersAndFromTextUnderEitherSeparator) {
    // Comma and point both stand for the decimal mark, whatever the local separator is, so the
    // expected numbers don't change between the two passes.
    for (RegionalSettings settings : {Dot, Comma}) {
        TScopedRegionalSettings regional(settings);
        EXPECT_EQ(ValueToFloat(XmlValue::FromString("1,5")), 1.5);
        EXPECT_EQ(ValueToFloat(XmlValue::FromString("1.5")), 1.5);
        EXPECT_EQ(ValueToFloat(XmlValue::FromWideString(u" -1.5E3 ")), -1500);
    }
    // As a float, true is -1, the usual number for true in OLE variants. Code that reads the same
    // value through ValueToInt gets 1.
    EXPECT_EQ(ValueToFloat(XmlValue::FromBoolean(true)), -1.0);
    EXPECT_EQ(ValueToFloat(XmlValue::FromBoolean(false)), 0.0);
    EXPECT_EQ(ValueToFloat(XmlValue::FromCurrency(15000)), 1.5);
    // An unsigned value must keep its size; a step through a signed 32-bit integer would turn it
    // into -1.
    EXPECT_EQ(ValueToFloat(XmlValue::FromUInt32(0xFFFFFFFFu)), 4294967295.0);
    // A single is widened exactly, so the result is about 0.100000001490116 and not the double
    // nearest to 0.1.
    EXPECT_EQ(ValueToFloat(XmlValue::FromFloat32(0.1f)), static_cast<double>(0.1f));

    // The messages below show local separators, so the settings are fixed from here on. The comma
    // in "1.234,5" appears as a point because the marks are replaced before the text is judged.
    TScopedRegionalSettings regional(Dot);
    EXPECT_EQ(FailureOf([] { ValueToFloat(XmlValue::FromString("1.234,5")); }),
              "'1.234.5' is not a valid floating point value");
    // An empty value is taken as empty text and fails, whereas ValueToInt reads it as 0.
    EXPECT_EQ(FailureOf([] { ValueToFloat(XmlValue()); }), "'' is not a valid floating point value");
    // A date-time is not read as its day count. It goes through its plain text, which is no
    // number, and that is why the message shows the date with the regional separator.
    EXPECT_EQ(FailureOf([] { ValueToFloat(XmlValue::FromDateTime(38418)); }),
              "'2005-03-07' is not a valid floating point value");
    // Null fails on the way to text, so the target type in the message is String and not a float
    // type.
    EXPECT_EQ(FailureOf([] { ValueToFloat(XmlValue::MakeNull()); }), Conversion("Null", "String"));
}

TEST(ValueConvert, ReadsDateTimesFromTextsAndNumbers) {
    // The texts are read without any settings in force: the dashes and the T belong to the
    // library's own form, not to the regional one.
    EXPECT_EQ(ValueToDateTime(XmlValue::FromString("2005-03-07")), 38418);
    EXPECT_EQ(ValueToDateTime(XmlValue::FromWideString(u"1899-12-29T06-00-00")), -1.25);
    EXPECT_EQ(ValueToDateTime(XmlValue::FromDateTime(-1.25)), -1.25);
    // Numbers are taken as day counts as they are: 2 is two days after 1899-12-30, and 0.5 is noon
    // of that day.
    EXPECT_EQ(ValueToDateTime(XmlValue::FromInt32(2)), 2);
    EXPECT_EQ(ValueToDateTime(XmlValue::FromFloat64(0.5)), 0.5);
    EXPECT_EQ(ValueToDateTime(XmlValue::FromCurrency(15000)), 1.5);
    // An empty value gives day 0, where ValueToFloat would fail.
    EXPECT_EQ(ValueToDateTime(XmlValue()), 0);

    // The parsed fields are put into the message with the regional separators, so these must be
    // known before the text can be compared.
    TScopedRegionalSettings regional(Dot);
    // The slash ends the reading after the year, so month and day stay 0 and the fields form no
    // date. The doubled quotes are part of the message.
    EXPECT_EQ(FailureOf([] { ValueToDateTime(XmlValue::FromString("2005/03/07")); }),
              "''2005-0-0 0:0:0.0'' is not a valid date and time");
    // The target type is Date here, since the refusal comes from the date conversion and not from
    // a step through text.
    EXPECT_EQ(FailureOf([] { ValueToDateTime(XmlValue::MakeNull()); }), Conversion("Null", "Date"));
    EXPECT_EQ(FailureOf([] { ValueToDateTime(XmlValue::FromByteArray("")); }), Conversion("Array Byte", "Date"));
}

// ---- Hexadecimal ----------------------------------------------------------------------

TEST(ValueConvert, ReadsHexadecimalTextAsThirtyTwoBits) {
    struct Case {
        const char* Text;
        int32_t Number;
    };
    // The digits are taken as a 32-bit pattern with its sign bit: FFFFFFFF is -1 and 80000000 the
    // smallest integer. Leading zeros don't count towards the width, so sixteen digits ending in
    // 1A still give 26.
    const Case cases[] = {
        {"00FF", 255},
        {"ff", 255},
        {"FFFFFFFF", -1},
        {"ffffffff", -1},
        {"80000000", std::numeric_limits<int32_t>::min()},
        {"0", 0},
        {"000000000000001A", 26},
        {"aBcD", 0xABCD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ValueToHex(XmlValue::FromString(c.Text)), c.Number);
    }
    // Wide text is read the same way: 7 * 16 + 15 = 127.
    EXPECT_EQ(ValueToHex(XmlValue::FromWideString(u"7f")), 127);
}

TEST(ValueConvert, RefusesOtherHexadecimalTexts) {
    struct Case {
        XmlValue Value;
        std::string Message;
    };
    // The message shows the text with a dollar sign put before it, so an empty text appears as '$'
    // and "$FF" as '$$FF'. Blanks and signs are refused, unlike in decimal text, and 100000000 is
    // refused because it needs 33 bits. Values that are neither text nor empty fail on their kind
    // before any digits are read, with the type names given in the last four rows.
    const Case cases[] = {
        {XmlValue::FromString(""), "'$' is not a valid integer value"},
        {XmlValue(), "'$' is not a valid integer value"},
        {XmlValue::FromString("100000000"), "'$100000000' is not a valid integer value"},
        {XmlValue::FromString("FG"), "'$FG' is not a valid integer value"},
        {XmlValue::FromString(" FF"), "'$ FF' is not a valid integer value"},
        {XmlValue::FromString("-1"), "'$-1' is not a valid integer value"},
        {XmlValue::FromString("$FF"), "'$$FF' is not a valid integer value"},
        {Str("ФФ"), "'$ФФ' is not a valid integer value"},
        {XmlValue::FromInt32(255), Conversion("String", "Double")},
        {XmlValue::FromBoolean(true), Conversion("String", "Double")},
        {XmlValue::MakeNull(), Conversion("Null", "Integer")},
        {XmlValue::FromByteArray("FF"), Conversion("Array Byte", "String")},
    };
    for (const Case& c : cases) {
        // The Cyrillic row holds page bytes in the value, but its message is expected in UTF-8, as
        // all failure messages here are.
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(FailureOf([&] { ValueToHex(c.Value); }), c.Message);
    }
}

TEST(ValueConvert, FormatsHexadecimalZeroFilled) {
    struct Case {
        int32_t Value;
        int32_t Digits;
        const char* Text;
    };
    // Digits is a smallest width, not a limit: 0x1234ABCD with 2 keeps its eight digits, and 255
    // with 10 gets eight zeros in front. Zero or a negative width adds nothing, and the number 0
    // still shows one digit. Negative numbers appear as their 32-bit pattern, so -1 is FFFFFFFF.
    const Case cases[] = {
        {255, 4, "00FF"},
        {255, 0, "FF"},
        {255, -3, "FF"},
        {0, 0, "0"},
        {-1, 4, "FFFFFFFF"},
        {-1, 0, "FFFFFFFF"},
        {0x1234ABCD, 2, "1234ABCD"},
        {255, 10, "00000000FF"},
        {std::numeric_limits<int32_t>::min(), 1, "80000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatHexText(c.Value, c.Digits), c.Text);
        // Up to eight digits the text is also read back, which shows that the sign survives: -1
        // becomes FFFFFFFF and then -1 again. The wider row is checked for its text alone.
        if (c.Digits <= 8) {
            EXPECT_EQ(ValueToHex(XmlValue::FromString(FormatHexText(c.Value, c.Digits))), c.Value);
        }
    }
}

// ---- Comparison -------------------------------------------------------------------------

TEST(ValueConvert, ComparesValuesAsTheElementSearchDoes) {
    // The two kinds decide the rule. An empty value equals just another empty one, and Null just
    // another Null, not even the text "{{null}}". Two texts are compared by their characters with
    // letter case, whether narrow or wide. A text beside a number is read as a number, so " 7.0 "
    // equals 7. Beside a boolean, the other side is read as true or false, so -1 and "1" equal
    // true.
    struct Case {
        XmlValue A;
        XmlValue B;
        bool Equal;
    };
    // Numbers are compared exactly. Currency 20001 is 2.0001 and differs from 2. The 64-bit value
    // 2^53 + 1 differs from the double 2^53, although turning it into a double would round it to
    // that very number. The single 0.5 equals the double 0.5, since both hold it exactly, while
    // 0.1 differs between the two widths.
    const Case cases[] = {
        {XmlValue(), XmlValue(), true},
        {XmlValue(), XmlValue::FromString(""), false},
        {XmlValue(), XmlValue::FromInt32(0), false},
        {XmlValue::MakeNull(), XmlValue::MakeNull(), true},
        {XmlValue::MakeNull(), XmlValue(), false},
        {XmlValue::MakeNull(), XmlValue::FromString("{{null}}"), false},
        {XmlValue::FromString("abc"), XmlValue::FromString("abc"), true},
        {XmlValue::FromString("abc"), XmlValue::FromString("ABC"), false},
        {Str("Ёж"), XmlValue::FromWideString(u"\u0401\u0436"), true},
        {XmlValue::FromWideString(u"a"), XmlValue::FromWideString(u"b"), false},
        {XmlValue::FromString("7"), XmlValue::FromInt32(7), true},
        {XmlValue::FromInt32(7), XmlValue::FromString(" 7.0 "), true},
        {XmlValue::FromString("7.5"), XmlValue::FromInt32(7), false},
        {XmlValue::FromString("1,5"), XmlValue::FromFloat64(1.5), true},
        {XmlValue::FromString("1.5"), XmlValue::FromCurrency(15000), true},
        {XmlValue::FromInt32(2), XmlValue::FromFloat64(2.0), true},
        {XmlValue::FromInt16(2), XmlValue::FromUInt8(2), true},
        {XmlValue::FromInt32(2), XmlValue::FromCurrency(20000), true},
        {XmlValue::FromInt32(2), XmlValue::FromCurrency(20001), false},
        {XmlValue::FromCurrency(15000), XmlValue::FromFloat64(1.5), true},
        {XmlValue::FromInt64((int64_t(1) << 53) + 1), XmlValue::FromFloat64(9007199254740992.0), false},
        {XmlValue::FromFloat32(0.5f), XmlValue::FromFloat64(0.5), true},
        {XmlValue::FromFloat32(0.1f), XmlValue::FromFloat64(0.1), false},
        {XmlValue::FromDateTime(2), XmlValue::FromInt32(2), true},
        {XmlValue::FromDateTime(38418), XmlValue::FromString("2005-03-07"), true},
        {XmlValue::FromBoolean(true), XmlValue::FromBooleanBits(1), true},
        {XmlValue::FromBoolean(true), XmlValue::FromInt32(-1), true},
        {XmlValue::FromBoolean(false), XmlValue::FromInt32(3), false},
        {XmlValue::FromBoolean(true), XmlValue::FromString("1"), true},
        {XmlValue::FromString("TRUE"), XmlValue::FromBoolean(true), true},
        {XmlValue::FromByteArray("ab"), XmlValue::FromByteArray("ab"), true},
        {XmlValue::FromByteArray("ab"), XmlValue::FromByteArray("ac"), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ValuesEqual(cases[i].A, cases[i].B), cases[i].Equal);
        // The order of the operands must not matter, so a row written once also covers the swapped
        // kinds.
        EXPECT_EQ(ValuesEqual(cases[i].B, cases[i].A), cases[i].Equal);
    }
}

TEST(ValueConvert, ComparingATextThatIsNoNumberRaisesItsFailure) {
    // A text that can't be read as a number raises a failure and doesn't count as unequal, so a
    // search that compares a text with a number must be ready for it.
    EXPECT_EQ(FailureOf([] { ValuesEqual(XmlValue::FromString("x"), XmlValue::FromInt32(7)); }),
              Conversion("String", "Double"));
    // The text is on the right this time, and the message still names the text's type first and
    // Double as the target.
    EXPECT_EQ(FailureOf([] { ValuesEqual(XmlValue::FromFloat64(1), XmlValue::FromWideString(u"")); }),
              Conversion("OleStr", "Double"));
    // Beside a boolean the text is read for its truth, so the target is Boolean and not Double.
    EXPECT_EQ(FailureOf([] { ValuesEqual(XmlValue::FromString("x"), XmlValue::FromBoolean(true)); }),
              Conversion("String", "Boolean"));
    // Bytes beside text would have to become text, which they can't, even though both hold the
    // same single character.
    EXPECT_EQ(FailureOf([] { ValuesEqual(XmlValue::FromByteArray("7"), XmlValue::FromString("7")); }),
              Conversion("Array Byte", "String"));
}

// ---- Enumerations -------------------------------------------------------------------------

TEST(ValueConvert, FindsThePlainTextAmongEntriesIgnoringLetterCase) {
    // Entries are compared as page bytes, so the Cyrillic one is converted first. The position in
    // this array is the expected result, counted from 0.
    const std::string entries[] = {"left", "right", Utf8ToCp1251("центр"), "True"};
    EXPECT_EQ(FindEnumText(XmlValue::FromString("RIGHT"), entries), 1);
    EXPECT_EQ(FindEnumText(Str("ЦЕНТР"), entries), 2);
    // The boolean is matched by its plain text True and not by the form "1" that ValueToText
    // gives.
    EXPECT_EQ(FindEnumText(XmlValue::FromBoolean(true), entries), 3);
    EXPECT_EQ(FindEnumText(XmlValue::FromString("center"), entries), -1);
    // An empty list is allowed and simply finds nothing, which is -1 as for an unknown text.
    EXPECT_EQ(FindEnumText(XmlValue::FromString("left"), std::span<const std::string>()), -1);
    // Null is refused before any entry is looked at, because its plain text is needed for the
    // search.
    EXPECT_EQ(FailureOf([&] { FindEnumText(XmlValue::MakeNull(), entries); }), Conversion("Null", "String"));
}

// ---- Message templates ----------------------------------------------------------------------

TEST(ValueConvert, MessageTemplatesFillPlaceholdersInOrder) {
    // The letter after the percent sign does not choose the argument: %s, %d and %c take the next
    // one in turn, as text.
    EXPECT_EQ(FillMessage("a %s b %d c %c", {"1", "2", "3"}), "a 1 b 2 c 3");
    // When the arguments run out, the remaining placeholders stay in the text.
    EXPECT_EQ(FillMessage("%s and %s", {"x"}), "x and %s");
    // Neither %x nor %% is a placeholder; both stay as written and use up no argument. The %s
    // therefore gets y, and the surplus z is ignored.
    EXPECT_EQ(FillMessage("%x %% %s", {"y", "z"}), "%x %% y");
    // A percent sign at the very end has no letter to look at and is kept.
    EXPECT_EQ(FillMessage("end %", {"y"}), "end %");
    EXPECT_EQ(FillMessage("%s", {"%s"}), "%s");  // arguments are not scanned again
    // The exception is caught here and not through FailureOf because its offset is checked along
    // with its text.
    try {
        RaiseXmlError("Не задан атрибут");
        // Reached just when RaiseXmlError returns, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "no failure";
    } catch (const EXmlError& e) {
        EXPECT_STREQ(e.what(), "Не задан атрибут");
        // The error was raised without a position, which shows as -1.
        EXPECT_EQ(e.Offset(), -1);
    }
}

}  // namespace
