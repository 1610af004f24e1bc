// DolmenTweaks.exe: starts COM for the shell's folder browser, creates the
// settings window, which looks up the install folder, and runs its message
// loop until the window closes.
// clang-format off
#include "WinApi.h"
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <exception>

#include "fMain/win32/Application.h"
#include "fMain/win32/TfmMain.h"
#include "fMain/win32/Win32Platform.h"

namespace {

using namespace DolmenTweaks::Win32;

// ---- COM ----

// Keeps COM's apartment for the window's thread (the folder browser needs it)
// while it lives.
class TComApartment {
public:
    TComApartment() : Started_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~TComApartment() {
        if (Started_) CoUninitialize();
    }
    TComApartment(const TComApartment&) = delete;
    TComApartment& operator=(const TComApartment&) = delete;

private:
    bool Started_;
};

// ---- Message loop ----

// Dispatches the thread's messages, the dialog keys through the window,
// until WM_QUIT; gives its exit code.
int RunMessageLoop(TfmMain& fmMain) {
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (fmMain.PreTranslateMessage(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

// ---- Program start ----

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    const TComApartment com;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    TShellPlatform platform;
    try {
        TfmMain fmMain(platform, instance);
        fmMain.OnDestroy = [] { PostQuitMessage(0); };
        fmMain.Show(showCommand);
        return RunMessageLoop(fmMain);
    } catch (const std::exception& failure) {
        // The window could not be built: the report has no window to stay open.
        ShowFailureReport(platform, nullptr, failure);
        return 1;
    }
}
