// Conversions of typed attribute access: plain text, truth values, integers,
// floats, date-times, hexadecimal text and value comparison.
#include <cmath>
#include <limits>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/Regional.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlValue.h"
#include "values/ValueForms.h"

namespace AnsiXml {

// ---- Kinds --------------------------------------------------------------------

bool IsIntegerKind(ValueKind kind) noexcept {
    // The kinds listed here are the ones read through IntegerPayload. Currency and Boolean stay
    // out: they have payloads of their own, and Currency counts ten-thousandths.
    switch (kind) {
        case ValueKind::Int8:
        case ValueKind::UInt8:
        case ValueKind::Int16:
        case ValueKind::UInt16:
        case ValueKind::Int32:
        case ValueKind::UInt32:
        case ValueKind::Int64:
            return true;
        default:
            return false;
    }
}

namespace {

// ---- Conversion failure ---------------------------------------------------------

const char* KindName(ValueKind kind) noexcept {
    // These names end up in the text of conversion errors. Other functions pass the target as a
    // literal such as "Integer" or "Date", so a name changed here has to be changed there too.
    switch (kind) {
        case ValueKind::Empty:
            return "Empty";
        case ValueKind::Null:
            return "Null";
        case ValueKind::Int16:
            return "Smallint";
        case ValueKind::Int32:
            return "Integer";
        case ValueKind::Float32:
            return "Single";
        case ValueKind::Float64:
            return "Double";
        case ValueKind::Currency:
            return "Currency";
        case ValueKind::DateTime:
            return "Date";
        case ValueKind::WideString:
            return "OleStr";
        case ValueKind::Boolean:
            return "Boolean";
        case ValueKind::Int8:
            return "ShortInt";
        case ValueKind::UInt8:
            return "Byte";
        case ValueKind::UInt16:
            return "Word";
        case ValueKind::UInt32:
            return "LongWord";
        case ValueKind::Int64:
            return "Int64";
        case ValueKind::String:
            return "String";
        case ValueKind::ByteArray:
            return "Array Byte";
    }
    return "Unknown";
}

// Being noreturn lets value-returning functions such as TextToBool end in this call without a
// return statement.
[[noreturn]] void RaiseConversionFailure(ValueKind from, const char* to) {
    RaiseXmlError(FillMessage("Could not convert variant of type (%s) into type (%s)", {KindName(from), to}));
}

// ---- Kind groups ----------------------------------------------------------------

bool IsFloatKind(ValueKind kind) noexcept {
    // DateTime belongs here because its payload is a double counting days, which FloatOf reads
    // just like a Float64.
    return kind == ValueKind::Float32 || kind == ValueKind::Float64 || kind == ValueKind::DateTime;
}

// Boolean counts as a number, so ValuesEqual hands it to NumbersEqual and ValueToHex refuses it.
// Empty, Null, text and ByteArray do not count.
bool IsNumberKind(ValueKind kind) noexcept {
    return IsIntegerKind(kind) || IsFloatKind(kind) || kind == ValueKind::Currency || kind == ValueKind::Boolean;
}

bool IsTextKind(ValueKind kind) noexcept {
    return kind == ValueKind::String || kind == ValueKind::WideString;
}

// The 8-bit text of a String or WideString.
std::string TextOf(const XmlValue& value) {
    // A character outside windows-1251 becomes '?', so this can lose text. Whatever is not a
    // WideString is read as a String, so callers must have ruled out the other kinds.
    if (value.Kind() == ValueKind::WideString) return Utf16ToCp1251(value.WideStringPayload());
    return std::string(value.StringPayload());
}

// The double of a Float32, Float64 or DateTime.
double FloatOf(const XmlValue& value) noexcept {
    if (value.Kind() == ValueKind::Float32) return static_cast<double>(value.Float32Payload());
    return value.Float64Payload();
}

bool FitsInt32(int64_t v) noexcept {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// ---- Text readings ------------------------------------------------------------

// "True" or "False" in any letter case.
bool ReadBoolWord(std::string_view text, bool& result) noexcept {
    if (SameText1251(text, "True")) {
        result = true;
    } else if (SameText1251(text, "False")) {
        result = false;
    } else {
        return false;
    }
    return true;
}

// A decimal integer with an optional sign and blanks around it, in 32 bits.
bool ReadInt32Text(std::string_view text, int32_t& result) noexcept {
    size_t i = 0;
    // Only the space is skipped; a tab makes the reading fail.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    size_t start = i;
    int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i++] - '0');
        // Testing after each digit keeps v far from overflowing 64 bits, however long the digit
        // run. The bound lets 2147483648 itself through because "-2147483648" is a valid int32;
        // without a minus sign, FitsInt32 refuses it below.
        if (v > int64_t(1) << 31) return false;
    }
    // An empty text, blanks alone or a lone sign has no digits and is refused.
    if (i == start) return false;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Anything left over fails the whole text, so "12.5" and "1 2" are no integers.
    if (i != text.size()) return false;
    if (negative) v = -v;
    if (!FitsInt32(v)) return false;
    result = static_cast<int32_t>(v);
    return true;
}

// The truth of a text as the boolean read gives it, or the conversion failure.
bool TextToBool(const XmlValue& value) {
    std::string text = TextOf(value);
    bool truth;
    // The words are tried first, then any number the float reader accepts: "0,0" is false and "2"
    // is true. An empty text is neither and raises the failure.
    if (ReadBoolWord(text, truth)) return truth;
    double number;
    if (TryParseFloatText(text, number)) return number != 0;
    RaiseConversionFailure(value.Kind(), "Boolean");
}

// A double rounded to the nearest int32, a half to even, or the failure.
int32_t RoundToInt32(double x, ValueKind kind) {
    // The negated comparison also catches not-a-number, for which every ordering test is false.
    // The bound is wider than int32 on purpose of order: it only keeps the cast in RoundHalfEven
    // defined, and the range is decided after rounding. So 2147483647.4 passes as 2147483647,
    // while 2147483647.5 rounds to 2147483648 and fails.
    if (!(std::fabs(x) < 4.0e9)) RaiseConversionFailure(kind, "Integer");
    int64_t r = RoundHalfEven(x);
    if (!FitsInt32(r)) RaiseConversionFailure(kind, "Integer");
    return static_cast<int32_t>(r);
}

// ---- Numbers compared by value ----------------------------------------------------

// An integer held exactly equals a double only when the double is that integer.
bool IntEqualsDouble(int64_t i, double d) noexcept {
    constexpr double Limit = 9223372036854775808.0;  // 2^63
    // The range test comes before the cast because casting a double outside int64 is undefined; it
    // also refuses infinities and not-a-numbers. -2^63 is a valid int64 but 2^63 is not, hence the
    // uneven bounds. Casting the integer to double instead would make 9007199254740993 equal
    // 9007199254740992.0.
    if (!(d >= -Limit && d < Limit) || d != std::trunc(d)) return false;
    return static_cast<int64_t>(d) == i;
}

// The rank of a number's exact form: integer, Currency, then floats.
int NumberRank(ValueKind kind) noexcept {
    // NumbersEqual uses the ranks as base-3 digits, so they must stay 0, 1 and 2.
    if (IsIntegerKind(kind)) return 0;
    return kind == ValueKind::Currency ? 1 : 2;
}

bool NumbersEqual(const XmlValue& first, const XmlValue& second) {
    // Against a Boolean only the truth of the other number counts, so True equals 5 as well as 1.
    if (first.Kind() == ValueKind::Boolean || second.Kind() == ValueKind::Boolean) {
        return ValueToBool(first) == ValueToBool(second);
    }
    // Putting the lower rank first leaves six pairs to handle: a Currency compared with an integer
    // becomes integer, Currency, which is 0 * 3 + 1 = case 1. Cases 3, 6 and 7 cannot arise, and
    // two floats give 8, the default.
    bool swap = NumberRank(first.Kind()) > NumberRank(second.Kind());
    const XmlValue& a = swap ? second : first;
    const XmlValue& b = swap ? first : second;
    switch (NumberRank(a.Kind()) * 3 + NumberRank(b.Kind())) {
        case 0:  // integer, integer
            return a.IntegerPayload() == b.IntegerPayload();
        case 1: {  // integer, Currency
            // Currency counts ten-thousandths, so 50000 equals the integer 5 and 50001 equals no
            // integer. Dividing the Currency avoids the overflow that multiplying a large integer
            // by 10000 could cause.
            int64_t c = b.CurrencyPayload();
            return c % 10000 == 0 && c / 10000 == a.IntegerPayload();
        }
        case 2:  // integer, float
            return IntEqualsDouble(a.IntegerPayload(), FloatOf(b));
        case 4:  // Currency, Currency
            return a.CurrencyPayload() == b.CurrencyPayload();
        case 5:  // Currency, float
            // The Currency takes its nearest double, so 1000 equals a Float64 of 0.1. It does not
            // equal a Float32 of 0.1, which widens to about 0.1000000015.
            return static_cast<double>(a.CurrencyPayload()) / 10000.0 == FloatOf(b);
        default:  // float, float
            // A not-a-number equals nothing here, not even itself.
            return FloatOf(a) == FloatOf(b);
    }
}

// A text compared with a number: the text is read as a number (as a truth
// value against a Boolean, as a date-time against a DateTime).
bool TextEqualsNumber(const XmlValue& text, const XmlValue& number) {
    if (number.Kind() == ValueKind::Boolean) return TextToBool(text) == (number.BooleanPayload() != 0);
    // The comparison is exact, and a text carries whole seconds only, so a DateTime half a second
    // past that time is not equal. A text that is no date raises an error instead of giving false.
    if (number.Kind() == ValueKind::DateTime) return ParseDateTimeText(TextOf(text)) == number.Float64Payload();
    double d;
    if (!TryParseFloatText(TextOf(text), d)) RaiseConversionFailure(text.Kind(), "Double");
    // Going through a double means "1.0" equals the integer 1. It also means that a text of more
    // than 15 or so digits may lose its last ones: "9007199254740993" is read as 9007199254740992
    // and does not equal the Int64 with the same digits.
    return NumbersEqual(number, XmlValue::FromFloat64(d));
}

}  // namespace

// ---- Plain text -------------------------------------------------------------------

std::string ValuePlainText(const XmlValue& value) {
    ValueKind kind = value.Kind();
    if (IsIntegerKind(kind)) return DecimalText(value.IntegerPayload());
    switch (kind) {
        case ValueKind::Empty:
            return {};
        case ValueKind::String:
            return std::string(value.StringPayload());
        case ValueKind::WideString:
            return Utf16ToCp1251(value.WideStringPayload());
        case ValueKind::Boolean:
            return value.BooleanPayload() != 0 ? "True" : "False";
        case ValueKind::Float32:
        case ValueKind::Float64:
            // Unlike ValueToText, this form keeps the local decimal separator, so its output
            // varies with the settings in force.
            return FormatFloatLocal(FloatOf(value), CurrentRegionalSettings().DecimalSeparator);
        case ValueKind::Currency:
            return FormatFloatLocal(static_cast<double>(value.CurrencyPayload()) / 10000.0,
                                    CurrentRegionalSettings().DecimalSeparator);
        case ValueKind::DateTime: {
            RegionalSettings regional = CurrentRegionalSettings();
            DateTimeParts p = SplitDateTime(value.Float64Payload());
            // Pads to two digits and does not cut longer numbers.
            auto two = [](int64_t v) {
                std::string digits = DecimalText(v);
                if (digits.size() < 2) digits.insert(digits.begin(), '0');
                return digits;
            };
            std::string year = DecimalText(p.Year);
            // Pads the year to four digits: the year 33 gives "0033", and a date before year 1
            // gives "0000".
            std::string s = std::string(year.size() < 4 ? 4 - year.size() : 0, '0') + year;
            s += regional.DateSeparator + two(p.Month) + regional.DateSeparator + two(p.Day);
            // Milliseconds count although they are not printed: half a second after midnight still
            // gets a time part, " 00:00:00" with a colon as separator.
            bool midnight = p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Millisecond == 0;
            if (!midnight) {
                s +=
                    ' ' + two(p.Hour) + regional.TimeSeparator + two(p.Minute) + regional.TimeSeparator + two(p.Second);
            }
            return s;
        }
        default:
            // Null and ByteArray have no plain text and end here; ValueToFloat and FindEnumText
            // pass this failure on.
            RaiseConversionFailure(kind, "String");
    }
}

// ---- Typed reads --------------------------------------------------------------------

bool ValueToBool(const XmlValue& value) {
    ValueKind kind = value.Kind();
    if (IsIntegerKind(kind)) return value.IntegerPayload() != 0;
    // A not-a-number differs from 0 and so reads as true.
    if (IsFloatKind(kind)) return FloatOf(value) != 0;
    if (IsTextKind(kind)) return TextToBool(value);
    switch (kind) {
        case ValueKind::Empty:
            return false;
        case ValueKind::Boolean:
            return value.BooleanPayload() != 0;
        case ValueKind::Currency:
            return value.CurrencyPayload() != 0;
        default:
            RaiseConversionFailure(kind, "Boolean");
    }
}

int32_t ValueToInt(const XmlValue& value) {
    ValueKind kind = value.Kind();
    if (IsIntegerKind(kind)) {
        int64_t v = value.IntegerPayload();
        // UInt32 and Int64 can exceed the result: 3000000000 fails rather than wrapping to a
        // negative number.
        if (!FitsInt32(v)) RaiseConversionFailure(kind, "Integer");
        return static_cast<int32_t>(v);
    }
    if (IsFloatKind(kind)) return RoundToInt32(FloatOf(value), kind);
    if (IsTextKind(kind)) {
        std::string text = TextOf(value);
        int32_t number;
        // Texts are stricter than floats: "12.5" fails, while a Float64 of 12.5 rounds to 12. The
        // words "True" and "False" give 1 and 0.
        if (ReadInt32Text(text, number)) return number;
        bool truth;
        if (ReadBoolWord(text, truth)) return truth ? 1 : 0;
        RaiseConversionFailure(kind, "Integer");
    }
    switch (kind) {
        case ValueKind::Empty:
            return 0;
        case ValueKind::Boolean:
            return value.BooleanPayload() != 0 ? 1 : 0;
        case ValueKind::Currency: {
            // Exact: whole units, then the ten-thousandths decide, a half to even.
            int64_t c = value.CurrencyPayload();
            // The step takes its sign from c because whole is 0 for small amounts: -6000 (-0.6)
            // has whole 0 and must become -1. Halves go to even: 25000 (2.5) stays 2, 35000 (3.5)
            // becomes 4 and -35000 becomes -4.
            int64_t whole = c / 10000, rest = c % 10000, step = c < 0 ? -1 : 1;
            int64_t half = rest < 0 ? -rest : rest;
            if (half > 5000 || (half == 5000 && whole % 2 != 0)) whole += step;
            if (!FitsInt32(whole)) RaiseConversionFailure(kind, "Integer");
            return static_cast<int32_t>(whole);
        }
        default:
            RaiseConversionFailure(kind, "Integer");
    }
}

double ValueToFloat(const XmlValue& value) {
    ValueKind kind = value.Kind();
    if (IsIntegerKind(kind)) return static_cast<double>(value.IntegerPayload());
    switch (kind) {
        case ValueKind::Float32:
        case ValueKind::Float64:
            return FloatOf(value);
        case ValueKind::Currency:
            return static_cast<double>(value.CurrencyPayload()) / 10000.0;
        case ValueKind::Boolean:
            // True is -1.0 here and in ValueToDateTime, but 1 in ValueToInt.
            return value.BooleanPayload() != 0 ? -1.0 : 0.0;
        default:
            // Texts are parsed from their plain form. Empty becomes an empty text, which
            // ParseFloatText refuses, so it raises an error here although ValueToInt gives 0 for
            // it.
            return ParseFloatText(ValuePlainText(value));
    }
}

XmlDateTime ValueToDateTime(const XmlValue& value) {
    ValueKind kind = value.Kind();
    if (IsTextKind(kind)) return ParseDateTimeText(TextOf(value));
    // A number is taken as the date-time's own count of days from 30 December 1899, its fraction
    // being the time of day; no range is checked.
    if (IsIntegerKind(kind)) return static_cast<double>(value.IntegerPayload());
    if (IsFloatKind(kind)) return FloatOf(value);
    switch (kind) {
        case ValueKind::Empty:
            return 0.0;
        case ValueKind::Currency:
            return static_cast<double>(value.CurrencyPayload()) / 10000.0;
        case ValueKind::Boolean:
            return value.BooleanPayload() != 0 ? -1.0 : 0.0;
        default:
            RaiseConversionFailure(kind, "Date");
    }
}

int32_t ValueToHex(const XmlValue& value) {
    ValueKind kind = value.Kind();
    // Joining "$" with a number is an addition, for which "$" is no number.
    if (IsNumberKind(kind)) RaiseConversionFailure(ValueKind::String, "Double");
    if (kind == ValueKind::Null) RaiseConversionFailure(kind, "Integer");
    if (kind == ValueKind::ByteArray) RaiseConversionFailure(kind, "String");
    // Empty is treated as an empty text, which is invalid, so the error below quotes a bare "$".
    std::string text = kind == ValueKind::Empty ? std::string() : TextOf(value);
    uint32_t bits = 0;
    int significant = 0;
    bool valid = !text.empty();
    for (char c : text) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            valid = false;
            break;
        }
        // Leading zeros are not counted, so "0000000001" is valid. Stopping at the ninth
        // significant digit means the shift below never pushes a set bit out of bits.
        if (significant > 0 || digit != 0) ++significant;
        if (significant > 8) {
            valid = false;
            break;
        }
        bits = bits << 4 | digit;
    }
    // The text is in windows-1251 and the message in UTF-8, hence the conversion.
    if (!valid) RaiseXmlError(FillMessage("'%s' is not a valid integer value", {Cp1251ToUtf8("$" + text)}));
    // All 32 bits are kept, so "FFFFFFFF" gives -1 and "80000000" the lowest int32.
    return static_cast<int32_t>(bits);
}

// ---- Hexadecimal text ---------------------------------------------------------------

std::string FormatHexText(int32_t value, int32_t digits) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Unsigned bits make the right shift bring in zeros, so the loop ends for negative values too:
    // -1 gives "FFFFFFFF".
    auto bits = static_cast<uint32_t>(value);
    char buffer[8];
    int count = 0;
    // The digits are stored from the end of the buffer, lowest first. The body runs once even for
    // 0, which gives "0", and at most eight times, which fills the buffer exactly.
    do {
        buffer[7 - count++] = Hex[bits & 15];
        bits >>= 4;
    } while (bits != 0);
    std::string s;
    // The digits argument is a minimum width: 255 gives "00FF" for 4 and "FF" for 1, 0 or a
    // negative number.
    if (digits > count) s.append(static_cast<size_t>(digits - count), '0');
    s.append(buffer + 8 - count, static_cast<size_t>(count));
    return s;
}

// ---- Comparison and enumerations ------------------------------------------------------

bool ValuesEqual(const XmlValue& a, const XmlValue& b) {
    ValueKind ka = a.Kind(), kb = b.Kind();
    // Empty and Null are settled first, so comparing them with anything gives an answer and never
    // an error. Each equals only its own kind; Empty does not equal Null.
    if (ka == ValueKind::Empty || kb == ValueKind::Empty) return ka == kb;
    if (ka == ValueKind::Null || kb == ValueKind::Null) return ka == kb;
    if (ka == ValueKind::ByteArray || kb == ValueKind::ByteArray) {
        if (ka == kb) return a.ByteArrayPayload() == b.ByteArrayPayload();
        const XmlValue& other = ka == ValueKind::ByteArray ? b : a;
        // Bytes compared with a text or a number are an error, not merely unequal.
        RaiseConversionFailure(ValueKind::ByteArray, IsTextKind(other.Kind()) ? "String" : "Double");
    }
    if (IsTextKind(ka) && IsTextKind(kb)) {
        if (ka == ValueKind::String && kb == ValueKind::String) return a.StringPayload() == b.StringPayload();
        // The 8-bit side widens without loss, so compare as UTF-16.
        auto wide = [](const XmlValue& v) {
            return v.Kind() == ValueKind::String ? Cp1251ToUtf16(v.StringPayload())
                                                 : std::u16string(v.WideStringPayload());
        };
        // Narrowing the wide side instead would turn characters outside the page into '?' and make
        // them equal to a real '?'. Letter case counts here, unlike in FindEnumText.
        return wide(a) == wide(b);
    }
    // The text always goes first, so that a failed reading names the text's kind as its source.
    if (IsTextKind(ka)) return TextEqualsNumber(a, b);
    if (IsTextKind(kb)) return TextEqualsNumber(b, a);
    if (IsNumberKind(ka) && IsNumberKind(kb)) return NumbersEqual(a, b);
    RaiseConversionFailure(ka, KindName(kb));
}

int32_t FindEnumText(const XmlValue& value, std::span<const std::string> values) {
    std::string text = ValuePlainText(value);
    for (size_t i = 0; i < values.size(); ++i) {
        // The first match wins, so a later entry that differs only in letter case is never
        // returned. The index counts from 0, and -1 means no match.
        if (SameText1251(text, values[i])) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace AnsiXml
