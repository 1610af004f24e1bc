// DolmenTweaks.exe: starts COM for the shell's folder browser, creates the
// settings window, which looks up the install folder, and runs its message
// loop until the window closes.
//
//   DolmenTweaks.exe [--help | --version]
//
// The two options print their text to the standard output the program was
// given (a pipe or a file), else to the console of the command prompt it was
// started from, else in a message box, and the program ends.
// clang-format off
#include "WinApi.h"
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <shellapi.h>

#include <exception>
#include <string>
#include <string_view>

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

// ---- Help and version ----

constexpr std::string_view HelpText =
    "usage: DolmenTweaks.exe [--help | --version]\n"
    "Opens the Dolmen Tweaks window, which applies tweaks to the Dolmen Online 3D\n"
    "client. The client's folder is read from its uninstall entry in the registry.\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n";

constexpr std::string_view VersionText = "DolmenTweaks (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n";

// Writes ASCII text where the one who started the program sees it, with
// the line ends of Windows.
void ShowText(std::string_view lines) {
    std::string text;
    for (const char c : lines) {
        if (c == '\n') text += '\r';
        text += c;
    }
    const std::wstring wide(text.begin(), text.end());
    DWORD written = 0;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output != nullptr && output != INVALID_HANDLE_VALUE && GetFileType(output) != FILE_TYPE_UNKNOWN) {
        DWORD mode = 0;
        if (GetConsoleMode(output, &mode)) {
            WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        } else {
            WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        }
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        const HANDLE console =
            CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            // The prompt came back when the program started: the text begins on a line of its own.
            const std::wstring shown = L"\r\n" + wide;
            WriteConsoleW(console, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
            CloseHandle(console);
            FreeConsole();
            return;
        }
        FreeConsole();
    }
    MessageBoxW(nullptr, wide.c_str(), L"Dolmen Tweaks", MB_OK | MB_ICONINFORMATION);
}

// Shows the help or the version when the command line asks for either;
// gives whether it did.
bool AnswerHelpOrVersion() {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments == nullptr) return false;
    std::string_view text;
    for (int i = 1; i < count && text.empty(); ++i) {
        const std::wstring_view argument = arguments[i];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?") {
            text = HelpText;
        } else if (argument == L"--version") {
            text = VersionText;
        }
    }
    LocalFree(arguments);
    if (!text.empty()) ShowText(text);
    return !text.empty();
}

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
    if (AnswerHelpOrVersion()) return 0;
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
