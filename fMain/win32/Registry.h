// The install folder from the client's uninstall entry in the registry.
#pragma once

#include <string>
#include <string_view>

#include "WinApi.h"

namespace DolmenTweaks::Win32 {

// Largest UninstallString value read, in bytes; a larger one is refused.
inline constexpr DWORD MaxUninstallStringBytes = 64 * 1024;

// The string value valueName of the key keyPath under root in one registry
// view (KEY_WOW64_32KEY or KEY_WOW64_64KEY): a REG_SZ or REG_EXPAND_SZ value
// up to its first NUL, unexpanded. The empty text for a missing key or value,
// a value of another type, or one over MaxUninstallStringBytes.
std::wstring ReadRegistryString(HKEY root, std::wstring_view keyPath, std::wstring_view valueName, REGSAM view);

// The install folder of the uninstall entry at keyPath under root: the 32-bit
// view first (the game's installer is 32-bit), then the 64-bit one; the first
// that gives a folder wins. The empty text when neither does.
std::wstring InstallFolderAt(HKEY root, std::wstring_view keyPath);

// The client's install folder from HKEY_LOCAL_MACHINE, or the empty text;
// every failure is swallowed.
std::wstring GetInstallFolder();

}  // namespace DolmenTweaks::Win32
