// The application's title and its standard failure report, once in a real
// message box.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Win32TestKit.h"
#include "fMain/win32/Application.h"
#include "fMain/win32/TfmMain.h"
#include "fMain/win32/WideText.h"

namespace {

using namespace DolmenTweaks::Win32;
using namespace DolmenTweaksWin32Test;

TEST(Application, TitleIsTheProgramNameUpToItsFirstDotWithTheRestLowerCase) {
    struct Case {
        const wchar_t* Path;
        const wchar_t* Title;
    };
    const Case cases[] = {
        {L"C:\\Games\\DolmenTweaks.exe", L"Dolmentweaks"},
        {L"C:\\Games.Old\\DOLMEN.TWEAKS.EXE", L"Dolmen"},
        {L"dolmenTweaks.exe", L"dolmentweaks"},
        {L"Z:/work/ИГРА.exe", L"Игра"},
        {L"C:\\bin\\NoExtension", L"Noextension"},
        {L"C:\\bin\\.hidden", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleOfModule(c.Path), c.Title) << Utf8OfWide(c.Path);
    EXPECT_EQ(ApplicationTitle(), L"Dolmentweakswin32tests");
}

TEST(Application, ReportAddsAPeriodWhenTheTextEndsAfterOne) {
    struct Case {
        const wchar_t* Message;
        const wchar_t* Shown;
    };
    const Case cases[] = {
        {L"Cannot open file \"C:\\a.xml\". File not found", L"Cannot open file \"C:\\a.xml\". File not found."},
        {L"Не удалось найти путь!", L"Не удалось найти путь!"},
        {L"Ошибка (в строке)", L"Ошибка (в строке)"},
        {L"Уже с точкой.", L"Уже с точкой."},
        {L"Кончается на 7", L"Кончается на 7."},
        {L"Кончается буквой я", L"Кончается буквой я."},
        {L"a comma,", L"a comma,"},
        {L"a dash-", L"a dash-"},
        {L"a slash/", L"a slash/."},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureReportText(c.Message), c.Shown) << Utf8OfWide(c.Message);
}

TEST(Application, ReportIsARealMessageBoxOwnedByTheWindow) {
    TRecordingPlatform quiet;
    TfmMain form(quiet, GetModuleHandleW(nullptr));
    form.Show(SW_SHOWNOACTIVATE);
    TShellPlatform shell;

    const TDialogCloser closer(IDOK);
    ShowFailureReport(shell, form.Handle(), std::runtime_error("Элемент не найден"));
    ASSERT_TRUE(closer.Seen());
    EXPECT_EQ(closer.Seen()->Owner, form.Handle());
    EXPECT_EQ(closer.Seen()->Caption, L"Dolmentweakswin32tests");
    EXPECT_EQ(closer.Seen()->Texts, std::vector<std::wstring>{L"Элемент не найден."});
}

}  // namespace
