// Helpers shared by the value text forms and the typed-access conversions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AnsiXml/XmlValue.h"

namespace AnsiXml {

// ---- Kinds --------------------------------------------------------------------

// True for Int8 to Int64 and UInt8 to UInt32.
bool IsIntegerKind(ValueKind kind) noexcept;

// ---- Numbers ------------------------------------------------------------------

// The decimal text of an integer.
std::string DecimalText(int64_t v);
// The nearest integer, a half to the even neighbour; |x| must be below 2^62.
int64_t RoundHalfEven(double x) noexcept;
// The general 15-digit form of x written with the given decimal separator.
std::string FormatFloatLocal(double x, char separator);
// ParseFloatText without the failure: false when the text is no number.
bool TryParseFloatText(std::string_view text, double& result);

// ---- Dates --------------------------------------------------------------------

// The calendar fields of a date-time rounded to the millisecond; year, month
// and day are 0 before 1 January 0001, and all fields 0 for a value whose
// milliseconds do not fit 64 bits (infinities and not-a-numbers included).
struct DateTimeParts {
    int64_t Year = 0, Month = 0, Day = 0;
    int64_t Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
// The fields of a date-time by the OLE Automation date rule.
DateTimeParts SplitDateTime(XmlDateTime x) noexcept;

}  // namespace AnsiXml
