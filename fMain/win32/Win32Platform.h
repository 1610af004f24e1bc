// What the settings window asks of Windows beyond its own controls: message
// boxes, the shell's folder browser and the registry. The window's tests put
// their own in its place.
#pragma once

#include <optional>
#include <string>

#include "WinApi.h"

namespace DolmenTweaks::Win32 {

// ---- TWin32Platform ----

// The services the window uses, one virtual call each.
class TWin32Platform {
public:
    virtual ~TWin32Platform() = default;

    // Shows a message box owned by owner; gives the button pressed (IDOK, ...).
    virtual int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) = 0;
    // Opens the folder browser owned by owner, with the caption above its tree
    // and initial selected (none when empty); gives the confirmed folder's
    // path, or none when cancelled.
    virtual std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& caption,
                                                        const std::wstring& initial) = 0;
    // The install folder from the registry, or the empty text.
    virtual std::wstring InstallFolder() = 0;
};

// ---- TShellPlatform ----

// The real services: MessageBoxW, SHBrowseForFolderW and GetInstallFolder.
class TShellPlatform final : public TWin32Platform {
public:
    // MessageBoxW.
    int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override;
    // The shell's folder browser (SHBrowseForFolderW).
    std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& caption,
                                                const std::wstring& initial) override;
    // GetInstallFolder().
    std::wstring InstallFolder() override;
};

}  // namespace DolmenTweaks::Win32
