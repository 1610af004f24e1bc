// The real shell services and the built DolmenTweaks.exe: the folder browser
// confirmed and cancelled, the program's file (GUI, 64-bit, its resources),
// and the program started, filled in from the registry and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "AnsiXml/CodePage.h"
#include "Win32TestKit.h"
#include "fMain/InstallFolder.h"
#include "fMain/WindowModel.h"
#include "fMain/win32/Resources.h"
#include "fMain/win32/TfmMain.h"

namespace {

using namespace DolmenTweaks::Win32;
using namespace DolmenTweaksWin32Test;

// The built program, as the build put it.
fs::path ProgramFile() {
    return fs::path(DOLMEN_TWEAKS_EXE);
}

// ---- Folder browser ----

class ShellBrowser : public ::testing::Test {
protected:
    // Declared before Owner, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the platform outlives the window.
    TRecordingPlatform Quiet;
    TfmMain Owner{Quiet, GetModuleHandleW(nullptr)};
    TShellPlatform Shell;
    const std::wstring Caption = AnsiXml::Utf8ToWide(DolmenTweaks::FolderChooserCaption);

    void SetUp() override { Owner.Show(SW_SHOWNOACTIVATE); }
};

TEST_F(ShellBrowser, ConfirmingGivesTheInitialFolderAndARootKeepsItsBackslash) {
    // A folder that every system shows in the browser's tree (the temporary
    // folder may be hidden there).
    wchar_t system[MAX_PATH] = {};
    // A result of 0 means failure, and the buffer would then hold no path to browse to.
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    for (const std::wstring& folder : {std::wstring(system), std::wstring(L"C:\\")}) {
        SCOPED_TRACE(AnsiXml::WideToUtf8(folder));
        // Set up before the call, because BrowseForFolder does not return until its dialog is
        // closed. Each folder gets a closer of its own.
        const TDialogCloser closer(IDOK);
        const std::optional<std::wstring> chosen = Shell.BrowseForFolder(Owner.Handle(), Caption, folder);
        ASSERT_TRUE(closer.Seen());
        EXPECT_EQ(closer.Seen()->Owner, Owner.Handle());
        const std::vector<std::wstring>& texts = closer.Seen()->Texts;
        // The browser shows the caption as a text inside the dialog, so it is looked for among the
        // texts and not in the title bar.
        EXPECT_NE(std::find(texts.begin(), texts.end(), Caption), texts.end());
        ASSERT_TRUE(chosen);
        EXPECT_EQ(fs::path(*chosen), fs::path(folder));
        if (folder.size() == 3) {
            EXPECT_EQ(*chosen, L"C:\\");
        }
    }
}

TEST_F(ShellBrowser, CancellingGivesNothingAndRestoresTheErrorMode) {
    // SetErrorMode gives back the mode it replaces. Starting from a known 0 lets the last line
    // tell whether the call left a different mode behind.
    SetErrorMode(0);
    const TDialogCloser closer(IDCANCEL);
    // An empty optional stands for a cancelled dialog; the empty text passes no initial folder.
    EXPECT_FALSE(Shell.BrowseForFolder(Owner.Handle(), Caption, L""));
    EXPECT_TRUE(closer.Seen());
    EXPECT_EQ(SetErrorMode(0), 0u);
}

// ---- The program's file ----

// The bytes of the program's resource, or empty.
std::string ResourceOf(HMODULE module, LPCWSTR type, LPCWSTR name) {
    // FindResourceW takes the name before the type, the reverse of this function's parameters.
    const HRSRC resource = FindResourceW(module, name, type);
    if (resource == nullptr) return {};
    const HGLOBAL loaded = LoadResource(module, resource);
    // LockResource gives a pointer into the loaded module and needs no unlocking. The bytes are
    // copied into the string, so the result stays good after FreeLibrary.
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    return bytes != nullptr ? std::string(static_cast<const char*>(bytes), SizeofResource(module, resource)) : "";
}

TEST(Program, IsA64BitWindowsProgramWithItsManifestIconAndVersion) {
    const std::string file = ReadBytes(ProgramFile());
    // The reads below take bytes at fixed places, beginning with 0x3C, so a truncated file has to
    // stop the test here.
    ASSERT_GT(file.size(), 0x200u);
    // The DOS header holds the offset of the PE signature at 0x3C. The file header follows the
    // four signature bytes, and the optional header follows the file header. All are copied out
    // with memcpy because nothing aligns them within the string.
    int32_t peOffset = 0;
    std::memcpy(&peOffset, file.data() + 0x3C, sizeof peOffset);
    // The length 4 is given explicitly because the signature ends in two NULs, where a plain C
    // string would stop early.
    ASSERT_EQ(file.compare(static_cast<size_t>(peOffset), 4, std::string("PE\0\0", 4)), 0);
    IMAGE_FILE_HEADER header = {};
    std::memcpy(&header, file.data() + peOffset + 4, sizeof header);
    EXPECT_EQ(header.Machine, IMAGE_FILE_MACHINE_AMD64);
    IMAGE_OPTIONAL_HEADER64 optional = {};
    std::memcpy(&optional, file.data() + peOffset + 4 + sizeof header, sizeof optional);
    EXPECT_EQ(optional.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    // Loaded as data, the program gives access to its resources without any of its code being run.
    const HMODULE module =
        LoadLibraryExW(ProgramFile().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // Number 1 is the manifest resource that Windows applies to a process when it starts a
    // program.
    const std::string manifest = ResourceOf(module, RT_MANIFEST, MAKEINTRESOURCEW(1));
    for (const char* part : {"Microsoft.Windows.Common-Controls", "PerMonitorV2, PerMonitor", "true/pm", "asInvoker"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    EXPECT_FALSE(ResourceOf(module, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)).empty());
    for (const int size : {16, 32}) {
        // Without LR_SHARED the icon belongs to the caller, so each one loaded is destroyed again.
        const HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(DOLMEN_TWEAKS_ICON), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon != nullptr) DestroyIcon(static_cast<HICON>(icon));
    }
    FreeLibrary(module);
}

// ---- The program running ----

// The program started as a process of its own, ended when the object goes
// if it still runs.
class TStartedProgram {
public:
    TStartedProgram() {
        STARTUPINFOW startup = {};
        // CreateProcessW reads the structure's size from cb, so it has to be filled in first.
        startup.cb = sizeof startup;
        // The path is quoted so that a space in it does not split the program's name. The text is
        // in a wstring because CreateProcessW may write into its command line.
        std::wstring commandLine = L"\"" + ProgramFile().wstring() + L"\"";
        Started_ = CreateProcessW(ProgramFile().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &Process_);
    }
    ~TStartedProgram() {
        // Without a started process there are no handles to wait on or to close.
        if (!Started_) return;
        // A wait of zero only asks whether the process still runs. Ending it here keeps a test
        // that failed halfway from leaving the program on the desktop.
        if (WaitForSingleObject(Process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(Process_.hProcess, 99);
        CloseHandle(Process_.hThread);
        CloseHandle(Process_.hProcess);
    }
    // The object owns two handles, and a copy would close them a second time.
    TStartedProgram(const TStartedProgram&) = delete;
    TStartedProgram& operator=(const TStartedProgram&) = delete;

    bool Started() const { return Started_; }

    // The program's TfmMain window once it is shown, or null.
    HWND Window() const {
        // Gives the program up to 30 seconds to reach the point where it waits for input.
        WaitForInputIdle(Process_.hProcess, 30000);
        struct TSearch {
            DWORD ProcessId;
            HWND Found;
        } search = {Process_.dwProcessId, nullptr};
        // The window exists while it is being built; it is shown once built
        // and filled in. A few more looks cover a slow start.
        for (int look = 0; look < 100 && search.Found == nullptr; ++look) {
            // EnumWindows takes a plain function, so the lambda captures nothing and gets the
            // search through its LPARAM. TRUE goes on to the next window, FALSE ends the
            // enumeration.
            EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto& s = *reinterpret_cast<TSearch*>(data);
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    // The process id keeps out the window of another running copy, which would
                    // have the same class.
                    if (owner != s.ProcessId ||
                        ClassOf(window) != AnsiXml::Utf8ToWide(DolmenTweaks::MainWindowDef.ClassName) ||
                        !IsWindowVisible(window)) {
                        return TRUE;
                    }
                    s.Found = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            // A hundred looks 50 ms apart come to about five seconds before the search gives up
            // with null.
            if (search.Found == nullptr) Sleep(50);
        }
        return search.Found;
    }
    // The exit code once the program has ended, or none while it still runs.
    std::optional<DWORD> ExitCode(DWORD waitMilliseconds) const {
        // A failed wait counts as "still running" too, so a code is given only for a process known
        // to have ended.
        if (WaitForSingleObject(Process_.hProcess, waitMilliseconds) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(Process_.hProcess, &code);
        return code;
    }

private:
    bool Started_ = false;
    PROCESS_INFORMATION Process_ = {};
};

TEST(Program, StartsWithTheRegistrysFolderAndEndsWhenClosed) {
    TTestKey entry(AnsiXml::Utf16ToWide(DolmenTweaks::UninstallKeyPath));
    // An entry already present in either view is left alone. The program then starts with whatever
    // folder that entry gives, and the folder check below is skipped.
    const bool installed = entry.Exists(KEY_WOW64_32KEY) || entry.Exists(KEY_WOW64_64KEY);
    // Written before the program starts, since the folder is read while its window is being filled
    // in. The value stays false where the key cannot be written, and the rest of the test still
    // runs.
    const bool written = !installed && entry.SetString(KEY_WOW64_32KEY, L"UninstallString",
                                                       L"\"C:\\Игры\\Dolmen Online\\unins000.exe\" /SILENT");

    // Declared after the key, so on leaving the test the process is ended before the key object
    // goes.
    const TStartedProgram program;
    ASSERT_TRUE(program.Started());
    const HWND window = program.Window();
    ASSERT_NE(window, nullptr);
    // The title is empty, which is why Window() searches by class and process.
    EXPECT_EQ(TextOf(window), L"");
    const HWND edAP = GetDlgItem(window, ControlId(DolmenTweaks::TControl::edAP));
    ASSERT_NE(edAP, nullptr);
    if (written) {
        // The quotes, the file name and the argument /SILENT are gone; the folder keeps its last
        // backslash.
        EXPECT_EQ(TextOf(edAP), L"C:\\Игры\\Dolmen Online\\");
    }
    EXPECT_EQ(TextOf(GetDlgItem(window, ControlId(DolmenTweaks::TControl::btnCancel))), L"Cancel");

    // Posted, not sent, so the test does not hang inside the other process. The wait below gives
    // the program 30 seconds, and both a missing code and a nonzero one fail the comparison.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(30000), std::optional<DWORD>(0));
}

}  // namespace
