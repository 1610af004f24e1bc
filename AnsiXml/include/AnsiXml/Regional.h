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

// The settings in force: a test override, else the user's locale on Windows,
// else ".", "-" and ":". Read at each call.
ANSIXML_EXPORT RegionalSettings CurrentRegionalSettings();

// Puts settings in force until the object is destroyed (for tests).
class ANSIXML_EXPORT ScopedRegionalSettings {
public:
    // Overrides the settings with these.
    explicit ScopedRegionalSettings(const RegionalSettings& settings);
    // Restores what was in force before.
    ~ScopedRegionalSettings();
    ScopedRegionalSettings(const ScopedRegionalSettings&) = delete;
    ScopedRegionalSettings& operator=(const ScopedRegionalSettings&) = delete;

private:
    bool HadOverride_;
    RegionalSettings Previous_;
};

}  // namespace AnsiXml
