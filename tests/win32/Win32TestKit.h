// What the Windows program's tests share: a platform that records what the
// window asks of it, window text, temporary copies of the sample client,
// registry keys that remove themselves, and a closer for modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WinApi.h"
#include "fMain/win32/Win32Platform.h"
#include "support/SampleClient.h"

namespace DolmenTweaksWin32Test {

namespace fs = std::filesystem;

// ---- Recording platform ----

// One message box the window asked for.
struct TShownMessage {
    HWND Owner;
    std::wstring Text;
    std::wstring Caption;
    UINT Flags;
};

// One folder browser the window asked for.
struct TBrowse {
    HWND Owner;
    std::wstring Caption;
    std::wstring Initial;
};

// Records every request; the folder browser gives BrowseResult.
class TRecordingPlatform final : public DolmenTweaks::Win32::TWin32Platform {
public:
    std::wstring Folder;                       // what the registry lookup gives
    std::optional<std::wstring> BrowseResult;  // what the folder browser gives
    std::vector<TShownMessage> Messages;
    std::vector<TBrowse> Browses;

    int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) override {
        Messages.push_back({owner, text, caption, flags});
        return IDOK;
    }
    std::optional<std::wstring> BrowseForFolder(HWND owner, const std::wstring& caption,
                                                const std::wstring& initial) override {
        Browses.push_back({owner, caption, initial});
        return BrowseResult;
    }
    std::wstring InstallFolder() override { return Folder; }
};

// ---- Windows ----

// The whole text of a window, also of another process's control (which
// GetWindowTextW does not ask).
inline std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

// The class name of a window.
inline std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// The rectangle of a child window in its parent's client coordinates.
inline RECT ChildRect(HWND child) {
    RECT rect = {};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// ---- Modal dialogs ----

// What a closed dialog showed.
struct TSeenDialog {
    HWND Owner = nullptr;
    std::wstring Caption;
    std::vector<std::wstring> Texts;  // the texts of its static controls
};

// Closes the next dialog box (class #32770) that this thread shows, with the
// given command (IDOK, IDCANCEL), from a thread timer that the dialog's own
// modal loop dispatches; notes what it showed first.
class TDialogCloser {
public:
    explicit TDialogCloser(WORD command) : Command_(command) {
        Active_ = this;
        Timer_ = SetTimer(nullptr, 0, 20, Tick);
    }
    ~TDialogCloser() {
        KillTimer(nullptr, Timer_);
        Active_ = nullptr;
    }
    TDialogCloser(const TDialogCloser&) = delete;
    TDialogCloser& operator=(const TDialogCloser&) = delete;

    // The dialog closed, when one was.
    const std::optional<TSeenDialog>& Seen() const { return Seen_; }

private:
    static BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
        if (ClassOf(window) != L"#32770") return TRUE;
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TDialogCloser* self = Active_;
        if (self == nullptr || self->Seen_) return;
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog == nullptr) return;
        TSeenDialog seen;
        seen.Owner = GetWindow(dialog, GW_OWNER);
        seen.Caption = TextOf(dialog);
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0 && GetWindowTextLengthW(child) > 0) {
                seen.Texts.push_back(TextOf(child));
            }
        }
        self->Seen_ = std::move(seen);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(self->Command_, BN_CLICKED), 0);
    }

    static inline TDialogCloser* Active_ = nullptr;
    WORD Command_;
    UINT_PTR Timer_ = 0;
    std::optional<TSeenDialog> Seen_;
};

// ---- Files ----

using AnsiXmlTest::CopySampleClient;
using AnsiXmlTest::ExpectedClient;
using AnsiXmlTest::ReadBytes;
using AnsiXmlTest::SampleClient;
using AnsiXmlTest::TTempFolder;

// Every file below folder by its relative path in lower case ("/"-separated),
// with its bytes: Windows does not tell "Data" from "data".
inline std::map<std::string, std::string> ReadTree(const fs::path& folder) {
    return AnsiXmlTest::ReadTree(folder, true);
}

// ---- Registry ----

// A key under HKEY_LOCAL_MACHINE, by default one of this test process's own
// under SOFTWARE\DolmenTweaksTests. Once written through it, the key is
// removed from both registry views when the object goes (with the tests'
// parent key once it is empty); a key it never wrote stays as it is.
class TTestKey {
public:
    TTestKey()
        : Path_(L"SOFTWARE\\DolmenTweaksTests\\Uninstall-" + std::to_wstring(GetCurrentProcessId())),
          OwnParent_(true) {}
    explicit TTestKey(std::wstring path) : Path_(std::move(path)) {}
    ~TTestKey() {
        if (Written_) Remove();
    }
    TTestKey(const TTestKey&) = delete;
    TTestKey& operator=(const TTestKey&) = delete;

    // The key's path under HKEY_LOCAL_MACHINE.
    const std::wstring& Path() const { return Path_; }

    // Creates the key in the view and sets the value; false without the
    // rights to write HKEY_LOCAL_MACHINE.
    bool Set(REGSAM view, std::wstring_view name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        Written_ = true;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, Path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const LSTATUS status =
            RegSetValueExW(key, std::wstring(name).c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS;
    }
    // Sets a string value with its terminating NUL.
    bool SetString(REGSAM view, std::wstring_view name, std::wstring_view value, DWORD type = REG_SZ) {
        const std::wstring text(value);
        return Set(view, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    // True when the key exists in the view.
    bool Exists(REGSAM view) const {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Path_.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }
    // Removes the key from both views, and the tests' parent once empty.
    void Remove() const {
        const std::wstring parentPath = Path_.substr(0, Path_.rfind(L'\\'));
        const std::wstring name = Path_.substr(parentPath.size() + 1);
        constexpr REGSAM Views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};
        for (const REGSAM view : Views) {
            HKEY parent = nullptr;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parentPath.c_str(), 0, KEY_ALL_ACCESS | view, &parent) !=
                ERROR_SUCCESS) {
                continue;  // nothing was made in this view
            }
            RegDeleteTreeW(parent, name.c_str());
            RegCloseKey(parent);
            if (OwnParent_) RegDeleteKeyExW(HKEY_LOCAL_MACHINE, parentPath.c_str(), view, 0);  // kept while not empty
        }
    }

private:
    std::wstring Path_;
    bool OwnParent_ = false;
    bool Written_ = false;
};

}  // namespace DolmenTweaksWin32Test
