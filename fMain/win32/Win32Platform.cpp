// The real services behind the settings window: message boxes, the shell's
// folder browser and the registry.
#include "fMain/win32/Win32Platform.h"

// clang-format off
#include "WinApi.h"
#include <commctrl.h>
#include <shlobj.h>
// clang-format on

#include <iterator>
#include <vector>

#include "fMain/win32/Registry.h"

namespace DolmenTweaks::Win32 {

namespace {

// ---- Folder browser ----

// What the browser's callback needs: the folder to select at start.
struct TBrowseState {
    const std::wstring* Initial;
    bool Revealed = false;  // the selection has been scrolled into view
};

// Scrolls the browser's selected tree item into view: the new-style browser
// selects a folder given at start without showing it.
void RevealSelection(HWND browser) {
    HWND tree = nullptr;
    EnumChildWindows(
        browser,
        [](HWND child, LPARAM found) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, static_cast<int>(std::size(name)));
            if (std::wstring_view(name) != WC_TREEVIEWW) return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&tree));
    if (tree == nullptr) return;
    const LRESULT item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0);
    if (item != 0) SendMessageW(tree, TVM_ENSUREVISIBLE, 0, item);
}

// The browser's callback: selects the initial folder once the browser is up.
int CALLBACK BrowseCallback(HWND browser, UINT message, LPARAM, LPARAM data) {
    auto& state = *reinterpret_cast<TBrowseState*>(data);
    if (state.Initial->empty()) return 0;
    if (message == BFFM_INITIALIZED) {
        SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(state.Initial->c_str()));
    } else if (message == BFFM_SELCHANGED && !state.Revealed) {
        state.Revealed = true;
        RevealSelection(browser);
    }
    return 0;
}

// Suppresses the system's critical-error boxes (a drive without a medium)
// while it lives.
class TCriticalErrorsOff {
public:
    TCriticalErrorsOff() : Previous_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
    ~TCriticalErrorsOff() { SetErrorMode(Previous_); }
    TCriticalErrorsOff(const TCriticalErrorsOff&) = delete;
    TCriticalErrorsOff& operator=(const TCriticalErrorsOff&) = delete;

private:
    UINT Previous_;
};

// Frees a shell item id list when it goes.
struct TItemIdList {
    PIDLIST_ABSOLUTE Items = nullptr;
    ~TItemIdList() { CoTaskMemFree(Items); }
};

// The file-system path of an item id list, or none.
std::optional<std::wstring> PathOf(PCIDLIST_ABSOLUTE items) {
    std::vector<wchar_t> path(MAX_PATH + 1, L'\0');
    if (!SHGetPathFromIDListW(items, path.data())) return std::nullopt;
    return std::wstring(path.data());
}

}  // namespace

// ---- TShellPlatform ----

int TShellPlatform::ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

std::optional<std::wstring> TShellPlatform::BrowseForFolder(HWND owner, const std::wstring& caption,
                                                            const std::wstring& initial) {
    TBrowseState state{&initial};
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;  // the desktop
    info.lpszTitle = caption.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&state);

    const TCriticalErrorsOff quiet;
    TItemIdList chosen{SHBrowseForFolderW(&info)};
    if (chosen.Items == nullptr) return std::nullopt;
    return PathOf(chosen.Items);
}

std::wstring TShellPlatform::InstallFolder() {
    return GetInstallFolder();
}

}  // namespace DolmenTweaks::Win32
