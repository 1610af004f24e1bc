// The program's file name, which gives the application's title, and the
// standard failure report, once in a real message box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "AnsiXml/CodePage.h"
#include "Win32TestKit.h"
#include "fMain/WindowModel.h"
#include "fMain/win32/Application.h"
#include "fMain/win32/TfmMain.h"

namespace {

using namespace DolmenTweaks::Win32;
using namespace DolmenTweaksWin32Test;

TEST(Application, TheProgramsFileNameFollowsTheLastSeparatorOfItsPath) {
    struct Case {
        const wchar_t* Path;
        const char* FileName;
    };
    // Both kinds of separator count, a dot in a folder's name does not matter, and a path without
    // a separator is a file name already.
    const Case cases[] = {
        {L"C:\\Games.Old\\DOLMEN.TWEAKS.EXE", "DOLMEN.TWEAKS.EXE"},
        {L"Z:/work/ИГРА.exe", "ИГРА.exe"},
        {L"DolmenTweaks.exe", "DolmenTweaks.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramFileNameOf(c.Path), c.FileName) << AnsiXml::WideToUtf8(c.Path);
    // This title comes from the running test program, so renaming that program changes the text
    // expected here and in the window tests.
    EXPECT_EQ(DolmenTweaks::ApplicationTitle(ProgramFileName()), "Dolmentweakswin32tests");
}

TEST(Application, ReportIsARealMessageBoxOwnedByTheWindow) {
    // The form gets the recording platform, so the report is the one real dialog of this test.
    TRecordingPlatform quiet;
    TfmMain form(quiet, GetModuleHandleW(nullptr));
    form.Show(SW_SHOWNOACTIVATE);
    TShellPlatform shell;

    // Has to exist before the report, which returns only after its box has been closed.
    const TDialogCloser closer(IDOK);
    ShowFailureReport(shell, form.Handle(), std::runtime_error("Элемент не найден"));
    ASSERT_TRUE(closer.Seen());
    EXPECT_EQ(closer.Seen()->Owner, form.Handle());
    EXPECT_EQ(closer.Seen()->Caption, L"Dolmentweakswin32tests");
    // The exception's text has no full stop; the report adds it.
    EXPECT_EQ(closer.Seen()->Texts, std::vector<std::wstring>{L"Элемент не найден."});
}

}  // namespace
