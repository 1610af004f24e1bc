// Regional settings that the conversions of one thread read in place of the
// user's: for tests that need given separators. Internal to the library and
// its tests.
#pragma once

#include "AnsiXml/Regional.h"

namespace AnsiXml {

// Puts settings in force for the conversions of this thread (null: the
// user's own again); gives what was in force before (null for the user's
// own). The settings are read where they are: they must outlive their time
// in force.
const RegionalSettings* SetThreadRegionalSettings(const RegionalSettings* settings) noexcept;

}  // namespace AnsiXml
