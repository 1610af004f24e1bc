// The regional settings that values read and write: one small seam.
#pragma once

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// RegionalSettings
// ----------------------------------------------------------------------------

// The separators of the user's regional settings, as windows-1251 bytes.
struct RegionalSettings {
    char DecimalSeparator = '.';  // of numbers
    char DateSeparator = '-';     // between year, month and day
    char TimeSeparator = ':';     // between hours, minutes and seconds
};

// The settings in force, read at each call: the user's locale on Windows,
// elsewhere ".", "-" and ":".
ANSIXML_EXPORT RegionalSettings CurrentRegionalSettings();

}  // namespace AnsiXml
