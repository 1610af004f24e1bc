// The install folder of the client as its uninstall entry names it: the rules
// that every platform's registry lookup applies to the value it read.
#pragma once

#include <string>
#include <string_view>

namespace DolmenTweaks {

// The registry key of the client's uninstall entry under HKEY_LOCAL_MACHINE,
// without the leading backslash.
inline constexpr std::u16string_view UninstallKeyPath =
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D";
// The value that holds the uninstaller's command line.
inline constexpr std::u16string_view UninstallValueName = u"UninstallString";

// The folder of the program that an UninstallString value names: the value
// up to its first NUL, trimmed of characters 0 to 32, dequoted, and cut after
// its last backslash or colon; the empty text when it has neither.
std::u16string InstallFolderFromUninstallString(std::u16string_view value);

}  // namespace DolmenTweaks
