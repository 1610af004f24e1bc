// Given regional settings for a test's conversions.
#pragma once

#include "values/RegionalOverride.h"

namespace AnsiXmlTest {

// Puts settings in force for the conversions of this thread until the object
// is destroyed; what was in force before comes back then.
class TScopedRegionalSettings {
public:
    explicit TScopedRegionalSettings(const AnsiXml::RegionalSettings& settings)
        : Settings_(settings), Previous_(AnsiXml::SetThreadRegionalSettings(&Settings_)) {}
    ~TScopedRegionalSettings() { AnsiXml::SetThreadRegionalSettings(Previous_); }
    TScopedRegionalSettings(const TScopedRegionalSettings&) = delete;
    TScopedRegionalSettings& operator=(const TScopedRegionalSettings&) = delete;

private:
    AnsiXml::RegionalSettings Settings_;
    const AnsiXml::RegionalSettings* Previous_;
};

}  // namespace AnsiXmlTest
