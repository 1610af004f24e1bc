// The regional separators: the user's locale on Windows, or the neutral
// defaults; or, for one thread, settings that a test puts in force.
#include "AnsiXml/Regional.h"

#include <utility>

#ifdef _WIN32
#include <string>

#include "AnsiXml/CodePage.h"
#include "WinApi.h"
#endif

#include "values/RegionalOverride.h"

namespace AnsiXml {

namespace {

// ---- Override -----------------------------------------------------------------

thread_local const RegionalSettings* ThreadOverride = nullptr;

// ---- Platform ---------------------------------------------------------------

#ifdef _WIN32
// The first character of a locale item as a windows-1251 byte, or the fallback
// when the item cannot be read.
char LocaleChar(LCTYPE item, char fallback) {
    wchar_t buffer[16] = {};
    int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer, 16);
    if (length <= 1 || buffer[0] == L'\0') return fallback;
    return Utf16ToCp1251(std::u16string(1, static_cast<char16_t>(buffer[0])))[0];
}
#endif

}  // namespace

// ---- Settings in force ----------------------------------------------------------

RegionalSettings CurrentRegionalSettings() {
    if (ThreadOverride != nullptr) return *ThreadOverride;
    RegionalSettings settings;
#ifdef _WIN32
    settings.DecimalSeparator = LocaleChar(LOCALE_SDECIMAL, settings.DecimalSeparator);
    settings.DateSeparator = LocaleChar(LOCALE_SDATE, settings.DateSeparator);
    settings.TimeSeparator = LocaleChar(LOCALE_STIME, settings.TimeSeparator);
#endif
    return settings;
}

// ---- Override -----------------------------------------------------------------

const RegionalSettings* SetThreadRegionalSettings(const RegionalSettings* settings) noexcept {
    return std::exchange(ThreadOverride, settings);
}

}  // namespace AnsiXml
