// The library's own text forms of values: numbers, date-times and base64,
// independent of the platform's locale functions.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/Regional.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlValue.h"
#include "values/ValueForms.h"

namespace AnsiXml {

namespace {

// 24 * 60 * 60 * 1000 milliseconds.
constexpr int64_t MsPerDay = 86400000;
// Day number of 1 January 0001 counted from 30 December 1899.
constexpr int64_t FirstDay = -693593;
// Day number of 30 December 1899 counted from 1 January 1970.
constexpr int64_t OleEpochFrom1970 = -25569;

// Compares the character directly, so the C locale has no say and bytes from 0x80 up are simply no
// digits.
bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The width is a minimum: 7 at width 2 gives "07", and a five-digit year is written in full. Zeros
// would land before a minus sign, so v must not be negative; SplitDateTime gives no negative
// fields.
void AppendPadded(std::string& out, int64_t v, int width) {
    std::string digits = DecimalText(v);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

// ---- Calendar -----------------------------------------------------------------

// Proleptic Gregorian date of a day count from 1 January 1970.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) noexcept {
    // Moves day 0 to 1 March of the year 0. With years starting in March, the leap day comes last
    // and does not shift the other months.
    z += 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment makes
    // the division round down for negative days, so that doe stays within 0 to 146096.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365, giving the year of the era. For 1 January
    // 1970 doe is 135080, so yoe is 369 and doy is 306.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and (153 * mp + 2) / 5 is the number of days before month mp.
    // Day 306 gives mp 10 and d 1, which is 1 January.
    int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year:
    // 369 + 1600 + 1 = 1970.
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

// Day count from 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) noexcept {
    // The inverse of CivilFromDays, with the same March-based years and eras. 30 December 1899 has
    // era 4, yoe 299 and doy 304, which gives -25569, the value of OleEpochFrom1970.
    y -= m <= 2 ? 1 : 0;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t DaysInMonth(int64_t y, int64_t m) noexcept {
    static constexpr int64_t Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // m must be within 1 to 12, as it indexes the table. 1900 is no leap year, 2000 is.
    return m == 2 && leap ? 29 : Days[m - 1];
}

// ---- Float digits -------------------------------------------------------------

// |x| rounded to 15 significant digits as 0.d1...dk x 10^Exponent, trailing
// zeros dropped.
struct Decimal15 {
    // For example, 1234.5 has the digits 12345, Count 5 and Exponent 4. The digits have no
    // terminating null, so Count must go with them.
    char Digits[15];
    int Count;
    int Exponent;
};

Decimal15 RoundTo15(double ax) noexcept {
    // to_chars rounds the exact binary value, so the digits are correctly rounded.
    char buffer[32];
    // ax must be finite and not negative, as the fixed positions below rely on one digit, a point
    // and 14 more digits. FormatFloatLocal deals with zero, sign, infinities and not-a-numbers
    // first.
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, ax, std::chars_format::scientific, 14);
    Decimal15 d{};
    d.Digits[0] = buffer[0];
    for (int i = 1; i < 15; ++i)
        d.Digits[i] = buffer[i + 1];  // skip the point
    const char* e = buffer + 17;      // after "d.dddddddddddddde"
    // The sign is read by hand because from_chars does not accept a "+".
    bool negative = *e == '-';
    ++e;
    int exponent = 0;
    std::from_chars(e, r.ptr, exponent);
    // One more than the printed exponent, since the point stands before the first digit here:
    // 1.2345e+03 is 0.12345 x 10^4.
    d.Exponent = (negative ? -exponent : exponent) + 1;
    d.Count = 15;
    while (d.Count > 1 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    return d;
}

// ---- Float reading ------------------------------------------------------------

// The text with its decimal mark ("," or ".", chosen by the local separator)
// replaced by the local separator.
std::string WithLocalMark(std::string_view text, char separator) {
    // Only the first mark is replaced. With a '.' separator, "1,5" becomes "1.5", but "1,234.5"
    // becomes "1.234.5", which ReadLocalNumber then refuses; thousands separators are not
    // supported.
    std::string t(text);
    size_t mark;
    if (separator == '.') {
        mark = t.find(',');
    } else if (separator == ',') {
        mark = t.find('.');
    } else {
        mark = t.find(',');
        if (mark == std::string::npos) mark = t.find('.');
    }
    if (mark != std::string::npos) t[mark] = separator;
    return t;
}

// Reads a number written with the given decimal separator, blanks around.
bool ReadLocalNumber(std::string_view s, char separator, double& result) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t intStart = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    std::string_view intDigits = s.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < s.size() && s[i] == separator) {
        size_t fracStart = ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        fracDigits = s.substr(fracStart, i - fracStart);
    }
    // One side of the separator may be empty, so "5." and ".5" are numbers, but a lone separator
    // is not.
    if (intDigits.empty() && fracDigits.empty()) return false;
    bool expNegative = false;
    std::string_view expDigits;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
        size_t expStart = i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        expDigits = s.substr(expStart, i - expStart);
        // An exponent mark needs digits after it: "1E" and "1E+" fail.
        if (expDigits.empty()) return false;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i != s.size()) return false;

    // A canonical copy for from_chars, which knows neither "+" nor bare points.
    std::string canonical;
    canonical.reserve(s.size() + 8);
    if (negative) canonical += '-';
    // An empty part becomes "0", so "+.5" is passed on as "0.5" and "5" as "5.0".
    canonical += intDigits.empty() ? std::string_view("0") : intDigits;
    canonical += '.';
    canonical += fracDigits.empty() ? std::string_view("0") : fracDigits;
    if (!expDigits.empty()) {
        canonical += expNegative ? "e-" : "e";
        canonical += expDigits;
    }
    double value = 0;
    // The canonical text is well formed by now, so the only error left is a value out of a
    // double's range. from_chars does not depend on the C locale.
    std::from_chars_result r = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    if (r.ec == std::errc()) {
        result = value;
        return true;
    }
    // Out of range: decide between overflow (refused) and underflow (zero)
    // by the decimal exponent of the first significant digit.
    constexpr int64_t Cap = int64_t(1) << 40;
    int64_t exponent = 0;
    // The cap keeps a very long exponent from overflowing 64 bits.
    for (char c : expDigits)
        exponent = std::min<int64_t>(exponent * 10 + (c - '0'), Cap);
    if (expNegative) exponent = -exponent;
    // Moves the exponent to the first significant digit. "12e400" gives 400 + 2 = 402, which is
    // overflow; "0.001e-400" gives -400 - 2 = -402, which is underflow. Values out of range lie so
    // far from 1 that the sign alone decides.
    size_t firstInt = intDigits.find_first_not_of('0');
    if (firstInt != std::string_view::npos) {
        exponent += static_cast<int64_t>(intDigits.size() - firstInt);
    } else {
        size_t firstFrac = fracDigits.find_first_not_of('0');
        exponent -= static_cast<int64_t>(firstFrac == std::string_view::npos ? 0 : firstFrac);
    }
    if (exponent > 0) return false;
    result = negative ? -0.0 : 0.0;
    return true;
}

// ---- Base64 -------------------------------------------------------------------

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives 0 for characters outside the alphabet, '=' included, so DecodeBase64 reads them like "A"
// and reports no error.
unsigned Sextet(char c) noexcept {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

std::string EncodeBase64Bytes(std::string_view bytes, int32_t lineLength) {
    std::string line;
    line.reserve((bytes.size() + 2) / 3 * 4);
    // Packs up to three bytes into 24 bits and writes them as four characters. The casts through
    // unsigned char stop bytes from 0x80 up from being sign-extended over their neighbours. A
    // single last byte such as "M" (0x4D) gives "TQ==".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        size_t rest = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (rest > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        line += Alphabet[(group >> 18) & 63];
        line += Alphabet[(group >> 12) & 63];
        line += rest > 1 ? Alphabet[(group >> 6) & 63] : '=';
        line += rest > 2 ? Alphabet[group & 63] : '=';
    }
    // A line length below 1 means no line breaks.
    if (lineLength < 1 || line.size() <= static_cast<size_t>(lineLength)) return line;
    auto width = static_cast<size_t>(lineLength);
    std::string out;
    out.reserve(line.size() + line.size() / width * 2);
    // Breaks go between lines, with none after the last. append stops at the end of line, so a
    // shorter last piece is fine.
    for (size_t i = 0; i < line.size(); i += width) {
        if (i > 0) out += "\r\n";
        out.append(line, i, width);
    }
    return out;
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------

std::string DecimalText(int64_t v) {
    // The longest result, the lowest int64, takes 20 characters, so to_chars cannot run out of
    // room.
    char buffer[24];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

int64_t RoundHalfEven(double x) noexcept {
    // floor leaves a fraction from 0 up to 1 for negative numbers too, so one rule serves both
    // signs: 2.5 gives 2, 3.5 gives 4, and -2.5 has whole -3, which is odd, and gives -2.
    double whole = std::floor(x);
    double fraction = x - whole;  // exact below 2^52
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return static_cast<int64_t>(whole);
}

std::string FormatFloatLocal(double x, char separator) {
    // Negative zero also gives "0", without a sign.
    if (x == 0) return "0";
    std::string s = std::signbit(x) ? "-" : "";
    if (std::isinf(x)) return s + "INF";
    if (std::isnan(x)) return s + "NAN";
    Decimal15 d = RoundTo15(std::fabs(x));
    int k = d.Count;
    int e = d.Exponent;
    // Plain notation covers 0.0001 (Exponent -3) up to numbers with 15 integer digits. Beyond
    // that, 0.00001 gives "1E-5" and 10^15 gives "1E15".
    if (e >= -3 && e <= 15) {
        if (e <= 0) {
            s += '0';
            s += separator;
            s.append(static_cast<size_t>(-e), '0');
            s.append(d.Digits, static_cast<size_t>(k));
        } else {
            // With fewer digits than integer places, zeros fill up: 1200 has the digits 12 and e
            // 4. With more, the rest follows the separator: 12.5 has the digits 125 and e 2.
            s.append(d.Digits, static_cast<size_t>(std::min(k, e)));
            if (k < e) s.append(static_cast<size_t>(e - k), '0');
            if (k > e) {
                s += separator;
                s.append(d.Digits + e, static_cast<size_t>(k - e));
            }
        }
    } else {
        s += d.Digits[0];
        if (k > 1) {
            s += separator;
            s.append(d.Digits + 1, static_cast<size_t>(k - 1));
        }
        s += 'E';
        s += DecimalText(e - 1);
    }
    return s;
}

bool TryParseFloatText(std::string_view text, double& result) {
    // Read once, so that both steps use the same separator. On failure result is left unchanged.
    char separator = CurrentRegionalSettings().DecimalSeparator;
    return ReadLocalNumber(WithLocalMark(text, separator), separator, result);
}

DateTimeParts SplitDateTime(XmlDateTime x) noexcept {
    DateTimeParts p;
    double msCount = x * static_cast<double>(MsPerDay);
    // Keeps within the limit of RoundHalfEven; the negated test also sends infinities and
    // not-a-numbers back with all fields 0.
    if (!(std::fabs(msCount) < 4.0e18)) return p;
    // Rounding before the split lets a time just short of midnight carry into the next day instead
    // of showing hour 24.
    int64_t ms = RoundHalfEven(msCount);
    // The date rounds toward zero and the time always counts forward from it: -1.25 is day -1 with
    // a quarter of a day, 29 December 1899 at 06:00.
    int64_t days = ms / MsPerDay;  // whole days toward zero
    int64_t time = ms % MsPerDay;
    if (time < 0) time = -time;  // the time of day is the absolute fraction
    p.Hour = time / 3600000;
    p.Minute = time / 60000 % 60;
    p.Second = time / 1000 % 60;
    p.Millisecond = time % 1000;
    // For earlier days the date fields stay 0 while the time fields keep their values.
    if (days >= FirstDay) CivilFromDays(days + OleEpochFrom1970, p.Year, p.Month, p.Day);
    return p;
}

// ---- Value text -----------------------------------------------------------------

std::string ValueToText(const XmlValue& value) {
    if (IsIntegerKind(value.Kind())) return DecimalText(value.IntegerPayload());
    switch (value.Kind()) {
        case ValueKind::Null:
            return "{{null}}";
        case ValueKind::Float32:
            return FormatFloatText(static_cast<double>(value.Float32Payload()));
        case ValueKind::Float64:
            return FormatFloatText(value.Float64Payload());
        case ValueKind::Currency:
            return FormatFloatText(static_cast<double>(value.CurrencyPayload()) / 10000.0);
        case ValueKind::DateTime:
            return FormatDateTimeText(value.Float64Payload());
        case ValueKind::WideString: {
            std::u16string_view text = value.WideStringPayload();
            // The text ends at the first null character; without one, find gives npos and substr
            // takes everything. A String is returned in full.
            return Utf16ToCp1251(text.substr(0, text.find(u'\0')));
        }
        case ValueKind::Boolean:
            return value.BooleanPayload() != 0 ? "1" : "0";
        case ValueKind::String:
            return std::string(value.StringPayload());
        case ValueKind::ByteArray:
            return EncodeBase64Bytes(value.ByteArrayPayload(), 0);
        default:  // Empty; the integer kinds are above
            break;
    }
    return {};
}

// ---- Floats ---------------------------------------------------------------------

std::string FormatFloatText(double x) {
    char separator = CurrentRegionalSettings().DecimalSeparator;
    std::string s = FormatFloatLocal(x, separator);
    // The result has a '.' whatever the local separator is, so stored text does not depend on the
    // settings.
    size_t at = s.find(separator);
    if (at != std::string::npos) s[at] = '.';
    return s;
}

double ParseFloatText(std::string_view text) {
    char separator = CurrentRegionalSettings().DecimalSeparator;
    std::string local = WithLocalMark(text, separator);
    double result = 0;
    if (!ReadLocalNumber(local, separator, result)) {
        // The message quotes the text after its mark was replaced: with a ',' separator, "1.x" is
        // reported as "1,x".
        RaiseXmlError(FillMessage("'%s' is not a valid floating point value", {Cp1251ToUtf8(local)}));
    }
    return result;
}

// ---- Date-times -----------------------------------------------------------------

std::string FormatDateTimeText(XmlDateTime x) {
    DateTimeParts p = SplitDateTime(x);
    std::string s;
    s.reserve(19);
    // The '-' between the time fields matches the terminators in ParseDateTimeText. Milliseconds
    // are dropped, not rounded, so 59.999 seconds shows as 59.
    AppendPadded(s, p.Year, 4);
    s += '-';
    AppendPadded(s, p.Month, 2);
    s += '-';
    AppendPadded(s, p.Day, 2);
    s += 'T';
    AppendPadded(s, p.Hour, 2);
    s += '-';
    AppendPadded(s, p.Minute, 2);
    s += '-';
    AppendPadded(s, p.Second, 2);
    return s;
}

XmlDateTime ParseDateTimeText(std::string_view text) {
    static constexpr char Terminators[6] = {'-', '-', 'T', '-', '-', '-'};
    int64_t fields[6] = {};
    size_t pos = 0;
    for (int f = 0; f < 6; ++f) {
        size_t start = pos;
        int64_t v = 0;
        while (pos < text.size() && IsDigit(text[pos])) {
            v = v * 10 + (text[pos] - '0');
            // Testing after each digit keeps v from overflowing. The inner loop then runs to the
            // end of the digits so that the message quotes the whole number.
            if (v > std::numeric_limits<int32_t>::max()) {
                while (pos < text.size() && IsDigit(text[pos]))
                    ++pos;
                std::string run(text.substr(start, pos - start));
                RaiseXmlError(FillMessage("'%s' is not a valid integer value", {run}));
            }
            ++pos;
        }
        // Larger numbers wrap before the range check: a year of 67560 becomes 67560 - 65536 =
        // 2024.
        fields[f] = v % 65536;  // each field is held in 16 bits
        if (pos < text.size() && text[pos] == Terminators[f]) {
            ++pos;
        } else {
            // A missing or different separator ends the reading and leaves the later fields 0, so
            // "2024-05-06" is midnight of that day, and text after the stop is ignored.
            pos = text.size();
        }
    }
    int64_t year = fields[0], month = fields[1], day = fields[2];
    int64_t hour = fields[3], minute = fields[4], second = fields[5];
    // The month is tested before DaysInMonth uses it as an index. Fields cannot be negative, so
    // the time needs upper bounds only.
    bool valid = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= DaysInMonth(year, month) && hour <= 23 && minute <= 59 && second <= 59;
    if (!valid) {
        RegionalSettings regional = CurrentRegionalSettings();
        std::string ds(1, regional.DateSeparator), ts(1, regional.TimeSeparator);
        // The message shows the fields as they were read, not the original text.
        std::string fieldsText = DecimalText(year) + ds + DecimalText(month) + ds + DecimalText(day) + ' ' +
                                 DecimalText(hour) + ts + DecimalText(minute) + ts + DecimalText(second) +
                                 regional.DecimalSeparator + '0';
        RaiseXmlError(FillMessage("''%s'' is not a valid date and time", {Cp1251ToUtf8(fieldsText)}));
    }
    auto days = static_cast<double>(DaysFromCivil(year, month, day) - OleEpochFrom1970);
    double time = static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
    // Before 30 December 1899 the time is subtracted, the reverse of SplitDateTime: 29 December
    // 1899 at 06:00 is -1 - 0.25 = -1.25.
    return days >= 0 ? days + time : days - time;
}

// ---- Base64 ---------------------------------------------------------------------

std::string EncodeBase64(const void* data, int32_t count, int32_t lineLength) {
    // With a count of 0 or less data is not read, so it may be null.
    if (count <= 0) return {};
    return EncodeBase64Bytes(std::string_view(static_cast<const char*>(data), static_cast<size_t>(count)), lineLength);
}

std::string DecodeBase64(std::string_view text) {
    std::string chars;
    chars.reserve(text.size());
    for (char c : text) {
        // Drops blanks, line breaks and control characters. Without the cast, bytes from 0x80 up
        // could compare as negative and be dropped too.
        if (static_cast<unsigned char>(c) > 0x20) chars += c;
    }
    size_t length = chars.size();
    if (length < 4) return {};
    // Three bytes for each group, a short last one included, less the padding: "TWE=" gives 3 - 1
    // = 2 and "TQ==" gives 3 - 2 = 1.
    size_t n = (length + 3) / 4 * 3;
    if (chars[length - 2] == '=') {
        n -= 2;
    } else if (chars[length - 1] == '=') {
        n -= 1;
    }
    std::string result(n, '\x2A');
    // Characters missing from a short last group count as "A" (value 0).
    auto at = [&chars](size_t i) { return i < chars.size() ? chars[i] : 'A'; };
    for (size_t group = 0; group * 3 < n; ++group) {
        char c0 = at(group * 4), c1 = at(group * 4 + 1), c2 = at(group * 4 + 2), c3 = at(group * 4 + 3);
        uint32_t bits = Sextet(c0) << 18 | Sextet(c1) << 12 | Sextet(c2) << 6 | Sextet(c3);
        // Padding within the text also shortens its group. In "TQ==TWFu" the first group writes
        // one of its three bytes and the other two keep the fill value, while the next group still
        // starts at byte 3.
        int yield = c2 == '=' ? 1 : c3 == '=' ? 2 : 3;
        for (int k = 0; k < yield && group * 3 + k < n; ++k) {
            result[group * 3 + k] = static_cast<char>((bits >> (16 - 8 * k)) & 0xFF);
        }
    }
    return result;
}

}  // namespace AnsiXml
