// The install folder on Linux: the client runs under Wine, so its uninstall
// entry lives in the text registry of the player's Wine prefix, and the
// Windows path it names is mapped onto the prefix's own folders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DolmenTweaks {

// ----------------------------------------------------------------------------
// Registry files
// ----------------------------------------------------------------------------

// Registry value types as Wine writes them.
inline constexpr uint32_t RegSz = 1;        // "text" or str:"text"
inline constexpr uint32_t RegExpandSz = 2;  // str(2):"text"
inline constexpr uint32_t RegBinary = 3;    // hex:...
inline constexpr uint32_t RegDword = 4;     // dword:...
inline constexpr uint32_t RegMultiSz = 7;   // str(7):"text"

// Largest registry file read; a real prefix's system.reg holds a few MB.
inline constexpr uintmax_t MaxRegistryFileSize = 64u << 20;

// One value of a registry key.
struct TWineRegistryValue {
    std::u16string Name;  // as written; empty for the key's default value (@)
    uint32_t Type = 0;    // RegSz, RegExpandSz, ...
    std::u16string Text;  // for the string types the characters, NULs included; else empty
};

// The content of a registry file; none when it is missing, not a regular
// file, unreadable or larger than MaxRegistryFileSize.
std::optional<std::string> ReadWineRegistryFile(const std::string& path);

// The values of a key in a registry file's content, in file order; the key's
// path is matched by SameNameIgnoringCase. None when the content is not a
// Wine registry or lacks the key. Value lines that cannot be read are left out.
// String data given as hex(1) or hex(2) bytes is read as UTF-16LE.
std::optional<std::vector<TWineRegistryValue>> ReadWineRegistryKey(std::string_view content, std::u16string_view key);

// ----------------------------------------------------------------------------
// Prefix
// ----------------------------------------------------------------------------

// The Wine prefix as Wine finds it: WINEPREFIX when set, else ~/.wine (HOME,
// else the user's home directory), without trailing slashes. Empty when the
// path would not be absolute.
std::string WinePrefix();

// The Unix path (UTF-8) that a Windows path names inside the prefix: the
// drive through <prefix>/dosdevices/<letter>:, then for each component the
// entry that MatchingEntry finds, or the component as written where none
// matches; with a trailing "/". Empty when the path has no drive letter or
// the prefix lacks that drive.
std::string UnixPathInPrefix(const std::string& prefix, std::u16string_view windowsPath);

// ----------------------------------------------------------------------------
// Install folder
// ----------------------------------------------------------------------------

// The client's install folder as the prefix's system.reg names it, the
// 32-bit registry view first, then the 64-bit one; a Unix path with a
// trailing "/", or empty when anything is missing or unreadable.
std::string InstallFolderInWinePrefix(const std::string& prefix);

// The install folder found in the player's Wine prefix, or the empty text.
std::string GetInstallFolder();

}  // namespace DolmenTweaks
