// The settings window through its messages: where its controls stand and how
// they look, the keyboard, and what OK, Cancel and "..." do.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnsiXml/XmlStream.h"
#include "Win32TestKit.h"
#include "fMain/win32/Application.h"
#include "fMain/win32/TfmMain.h"
#include "fMain/win32/WideText.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaks::Win32;
using namespace DolmenTweaksWin32Test;

// The folder message of a failed folder check.
const std::wstring FolderMessage = L"Не удалось найти путь к файлам 3D-клиента!";

// A window on the recording platform, shown without being activated.
class Window : public ::testing::Test {
protected:
    TRecordingPlatform Platform;
    std::optional<TfmMain> Form;
    int Destroyed = 0;

    void SetUp() override { Open(); }

    void Open() {
        Form.emplace(Platform, GetModuleHandleW(nullptr));
        Form->OnDestroy = [this] { ++Destroyed; };
        Form->Show(SW_SHOWNOACTIVATE);
    }
    // Clicks a button as the mouse would.
    static void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
    // Passes a key press on control through the dialog manager, as the
    // program's message loop does; gives whether it took it.
    bool PressKey(HWND control, WPARAM key) {
        MSG down = {control, WM_KEYDOWN, key, 0, 0, {}};
        const bool taken = Form->PreTranslateMessage(down);
        MSG up = {control, WM_KEYUP, key, 0xC0000001, 0, {}};
        Form->PreTranslateMessage(up);
        return taken;
    }
    bool IsOpen() const { return Form->Handle() != nullptr; }
    void SetFolder(const std::wstring& text) { SetWindowTextW(Form->edAP, text.c_str()); }
    static bool Ticked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    static void Tick(HWND box, bool ticked) { SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0); }
};

// ---- Layout ----

// The kinds of control.
enum class TKind { Edit, Push, Check };

// One control as the window must show it.
struct TExpectedControl {
    const char* Name;
    HWND TfmMain::*Field;
    TKind Kind;
    bool Bold;
    bool Ticked;
    bool Visible;
    bool Group;
    RECT Place;  // left, top, right, bottom at 96 dpi
    const wchar_t* Caption;
};

// The controls in tab order.
// clang-format off
const TExpectedControl ExpectedControls[] = {
    //                                            kind          bold   ticked visible group  place
    {"edAP",             &TfmMain::edAP,             TKind::Edit,  false, false, true,  true,  {1, 3, 410, 24},     L""},
    {"btnSelectDir",     &TfmMain::btnSelectDir,     TKind::Push,  false, false, true,  true,  {410, 3, 432, 25},   L"..."},
    {"chbInventory",     &TfmMain::chbInventory,     TKind::Check, true,  true,  true,  true,  {1, 26, 433, 43},    L"растягивающаяся котомка"},
    {"chbTremble",       &TfmMain::chbTremble,       TKind::Check, true,  true,  true,  false, {1, 46, 433, 63},    L"убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\""},
    {"chbDayOnly",       &TfmMain::chbDayOnly,       TKind::Check, true,  true,  true,  false, {1, 67, 433, 84},    L"всегда день"},
    {"chbFullEnemyInfo", &TfmMain::chbFullEnemyInfo, TKind::Check, true,  true,  true,  false, {1, 88, 433, 105},   L"отображение полного названия клана в лупе"},
    {"chbAutoreplay",    &TfmMain::chbAutoreplay,    TKind::Check, true,  false, true,  false, {1, 130, 433, 147},  L"автоответ"},
    {"chbClanChar",      &TfmMain::chbClanChar,      TKind::Check, true,  true,  true,  false, {1, 150, 433, 167},  L"кнопка привата в клановом"},
    {"chbSolidChat",     &TfmMain::chbSolidChat,     TKind::Check, true,  true,  true,  false, {1, 171, 433, 188},  L"отключение кликов сквозь чат"},
    {"chbMakeBU",        &TfmMain::chbMakeBU,        TKind::Check, true,  false, false, false, {1, 195, 261, 220},  L"Создавать резервные копии"},
    {"btnOK",            &TfmMain::btnOK,            TKind::Push,  true,  false, true,  true,  {283, 195, 358, 220}, L"OK"},
    {"btnCancel",        &TfmMain::btnCancel,        TKind::Push,  true,  false, true,  false, {359, 195, 434, 220}, L"Cancel"},
    {"chbEarthArrow",    &TfmMain::chbEarthArrow,    TKind::Check, true,  true,  true,  true,  {1, 109, 433, 126},  L"стрела света вместо каменной стрелы"},
};
// clang-format on

// The dpi the window was laid out for, and a length at 96 dpi scaled to it.
UINT TestDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}
LONG Scaled(LONG length) {
    return MulDiv(length, static_cast<int>(TestDpi()), 96);
}

TEST_F(Window, IsAFixedDialogFrameWithAnEmptyTitleAtItsStartPosition) {
    const HWND window = Form->Handle();
    EXPECT_EQ(ClassOf(window), L"TfmMain");
    EXPECT_EQ(TextOf(window), L"");
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD), 0u);
    EXPECT_NE(exStyle & WS_EX_DLGMODALFRAME, 0u);
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    const HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(menu, nullptr);
    constexpr UINT Removed[] = {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE};
    for (const UINT command : Removed)
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), static_cast<UINT>(-1)) << command;
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));

    RECT client = {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, Scaled(434));
    EXPECT_EQ(client.bottom, Scaled(221));
    RECT frame = {};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, 337);
    EXPECT_EQ(frame.top, 178);
}

TEST_F(Window, ControlsStandWhereTheLayoutPutsThem) {
    for (const TExpectedControl& expected : ExpectedControls) {
        SCOPED_TRACE(expected.Name);
        const HWND control = (*Form).*expected.Field;
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), Form->Handle());
        EXPECT_EQ(ClassOf(control), expected.Kind == TKind::Edit ? L"Edit" : L"Button");
        EXPECT_EQ(TextOf(control), expected.Caption);

        const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        if (expected.Kind != TKind::Edit) {
            EXPECT_EQ(style & BS_TYPEMASK,
                      static_cast<DWORD>(expected.Kind == TKind::Push ? BS_PUSHBUTTON : BS_AUTOCHECKBOX));
        }
        EXPECT_NE(style & WS_TABSTOP, 0u);
        EXPECT_EQ((style & WS_GROUP) != 0, expected.Group);
        EXPECT_EQ((style & WS_VISIBLE) != 0, expected.Visible);
        EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, expected.Ticked);

        const RECT place = ChildRect(control);
        EXPECT_EQ(place.left, Scaled(expected.Place.left));
        EXPECT_EQ(place.top, Scaled(expected.Place.top));
        EXPECT_EQ(place.right, Scaled(expected.Place.right));
        EXPECT_EQ(place.bottom, Scaled(expected.Place.bottom));

        LOGFONTW font = {};
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
        EXPECT_EQ(font.lfHeight, -MulDiv(8, static_cast<int>(TestDpi()), 72));
        EXPECT_EQ(font.lfWeight, expected.Bold ? FW_BOLD : FW_NORMAL);
    }
}

TEST_F(Window, ANewDpiScalesTheControlsAndTheFonts) {
    constexpr int Dpi = 144;
    RECT suggested = {300, 200, 300 + 700, 200 + 400};
    SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(static_cast<WORD>(Dpi), static_cast<WORD>(Dpi)),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT frame = {};
    GetWindowRect(Form->Handle(), &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.bottom, suggested.bottom);
    for (const TExpectedControl& expected : ExpectedControls) {
        SCOPED_TRACE(expected.Name);
        const HWND control = (*Form).*expected.Field;
        const RECT place = ChildRect(control);
        const RECT& at96 = expected.Place;
        EXPECT_EQ(place.left, MulDiv(at96.left, Dpi, 96));
        EXPECT_EQ(place.top, MulDiv(at96.top, Dpi, 96));
        EXPECT_EQ(place.right - place.left, MulDiv(at96.right - at96.left, Dpi, 96));
        EXPECT_EQ(place.bottom - place.top, MulDiv(at96.bottom - at96.top, Dpi, 96));
        LOGFONTW font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -16);  // 8 points at 144 dpi
        EXPECT_EQ(font.lfWeight, expected.Bold ? FW_BOLD : FW_NORMAL);
    }
}

TEST_F(Window, FontIsMsSansSerifOrTheMessageBoxFontInItsStead) {
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Form->edAP, WM_GETFONT, 0, 0)), sizeof font, &font);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const std::wstring face = font.lfFaceName;
    EXPECT_TRUE(face == L"MS Sans Serif" || face == metrics.lfMessageFont.lfFaceName) << Utf8OfWide(face);
}

TEST_F(Window, NoControlAnswersToTheIdsOfEnterAndEscape) {
    EXPECT_EQ(GetDlgItem(Form->Handle(), IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(Form->Handle(), IDCANCEL), nullptr);
}

TEST_F(Window, StartsWithThePlatformsInstallFolder) {
    Form.reset();
    Platform.Folder = L"C:\\Игры\\Dolmen\\";
    Open();
    EXPECT_EQ(TextOf(Form->edAP), L"C:\\Игры\\Dolmen\\");
}

// ---- Keyboard ----

TEST_F(Window, ChildrenStandInTabOrderAndTabSkipsTheHiddenBox) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(Form->Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    std::vector<HWND> expected;
    for (const TExpectedControl& control : ExpectedControls)
        expected.push_back((*Form).*control.Field);
    EXPECT_EQ(children, expected);

    // From edAP round to edAP again, past every visible control once.
    std::vector<HWND> visible;
    for (const TExpectedControl& control : ExpectedControls)
        if (control.Visible) visible.push_back((*Form).*control.Field);
    std::vector<HWND> walk;
    HWND at = Form->edAP;
    for (size_t i = 0; i < visible.size(); ++i)
        walk.push_back(at = GetNextDlgTabItem(Form->Handle(), at, FALSE));
    std::rotate(visible.begin(), visible.begin() + 1, visible.end());
    EXPECT_EQ(walk, visible);
}

TEST_F(Window, TabMovesTheFocusToTheNextControl) {
    SetFocus(Form->edAP);
    if (GetFocus() != Form->edAP) GTEST_SKIP() << "this desktop gives the window no focus";
    EXPECT_TRUE(PressKey(Form->edAP, VK_TAB));
    EXPECT_EQ(GetFocus(), Form->btnSelectDir);
    SetFocus(Form->btnCancel);
    EXPECT_TRUE(PressKey(Form->btnCancel, VK_TAB));
    EXPECT_EQ(GetFocus(), Form->chbEarthArrow);
}

TEST_F(Window, EnterAndEscapeDoNothing) {
    SetFolder(L"  ");
    for (const HWND control : {Form->edAP, Form->chbInventory}) {
        for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
            EXPECT_TRUE(PressKey(control, key));
            EXPECT_TRUE(IsOpen());
            EXPECT_TRUE(Platform.Messages.empty());  // OK would have shown the folder message
        }
    }
    EXPECT_EQ(TextOf(Form->edAP), L"  ");
}

// ---- OK ----

TEST_F(Window, InputsAreTheControlsState) {
    struct Case {
        HWND TfmMain::*Box;
        TTweak Tweak;
    };
    const Case cases[] = {
        {&TfmMain::chbTremble, TTweak::Tremble},       {&TfmMain::chbInventory, TTweak::Inventory},
        {&TfmMain::chbDayOnly, TTweak::DayOnly},       {&TfmMain::chbFullEnemyInfo, TTweak::FullEnemyInfo},
        {&TfmMain::chbEarthArrow, TTweak::EarthArrow}, {&TfmMain::chbAutoreplay, TTweak::Autoreplay},
        {&TfmMain::chbClanChar, TTweak::ClanChar},     {&TfmMain::chbSolidChat, TTweak::SolidChat},
    };
    const TTweakInputs initial = Form->Inputs();
    for (int tweak = 0; tweak < TweakCount; ++tweak)
        EXPECT_EQ(initial.Tweaks.Ticked[tweak], TTweakSelection::Initial().Ticked[tweak]) << tweak;
    EXPECT_FALSE(initial.MakeBackups);

    for (const Case& c : cases) {
        for (const Case& other : cases)
            Tick((*Form).*other.Box, false);
        Tick((*Form).*c.Box, true);
        const TTweakInputs inputs = Form->Inputs();
        for (int tweak = 0; tweak < TweakCount; ++tweak)
            EXPECT_EQ(inputs.Tweaks.Ticked[tweak], tweak == static_cast<int>(c.Tweak)) << static_cast<int>(c.Tweak);
    }
    Tick(Form->chbMakeBU, true);
    SetFolder(L"C:\\Игры\\Dolmen ");
    EXPECT_TRUE(Form->Inputs().MakeBackups);
    EXPECT_EQ(Form->Inputs().FolderText, "C:\\Игры\\Dolmen ");
}

TEST_F(Window, OkWithoutAFolderShowsTheFolderMessageAndStaysOpen) {
    for (const std::wstring folder : {L"", L"   ", L"C:\\no such folder here"}) {
        SCOPED_TRACE(Utf8OfWide(folder));
        Platform.Messages.clear();
        SetFolder(folder);
        Click(Form->btnOK);
        ASSERT_EQ(Platform.Messages.size(), 1u);
        EXPECT_EQ(Platform.Messages[0].Owner, Form->Handle());
        EXPECT_EQ(Platform.Messages[0].Text, FolderMessage);
        EXPECT_EQ(Platform.Messages[0].Caption, L"");
        EXPECT_EQ(Platform.Messages[0].Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_TRUE(IsOpen());
        EXPECT_EQ(TextOf(Form->edAP), folder);
    }
    Click(Form->btnCancel);
    EXPECT_FALSE(IsOpen());
}

TEST_F(Window, OkOnTheSampleClientEditsItsFilesAndCloses) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    SetFolder(L" " + client.wstring() + L"\\ ");
    Click(Form->btnOK);
    EXPECT_TRUE(Platform.Messages.empty());
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(ReadTree(client), ReadTree(ExpectedClient("default")));
}

TEST_F(Window, AFailingRunShowsTheFailureReportAndStaysOpen) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const fs::path inventory = client / "data" / "interface" / "new" / "inventory.xml";
    fs::remove(inventory);
    const std::string effectsBefore = ReadBytes(client / "data" / "xml" / "effects.xml");
    SetFolder(client.wstring());

    Click(Form->btnOK);
    ASSERT_EQ(Platform.Messages.size(), 1u);
    const TShownMessage& report = Platform.Messages[0];
    const std::wstring start =
        L"Cannot open file \"" + WideOfUtf8(AnsiXml::ExpandFileName(Utf8OfWide(inventory.wstring()))) + L"\". ";
    EXPECT_EQ(report.Text.rfind(start, 0), 0u) << Utf8OfWide(report.Text);
    EXPECT_GT(report.Text.size(), start.size() + 1);
    EXPECT_EQ(report.Text.back(), L'.');
    EXPECT_EQ(report.Caption, L"Dolmentweakswin32tests");
    EXPECT_EQ(report.Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(report.Owner, Form->Handle());

    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(TextOf(Form->edAP), client.wstring());
    EXPECT_NE(ReadBytes(client / "data" / "xml" / "effects.xml"), effectsBefore);  // step 1 stays saved
}

// ---- Cancel and the close button ----

TEST_F(Window, CancelAndTheCloseButtonCloseWithoutTouchingAFile) {
    for (const bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "Cancel" : "close button");
        const TTempFolder temp;
        const fs::path client = CopySampleClient(temp);
        SetFolder(client.wstring());
        if (byCancel) {
            Click(Form->btnCancel);
        } else {
            SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(Destroyed, 1);
        EXPECT_TRUE(Platform.Messages.empty());
        EXPECT_EQ(ReadTree(client), ReadTree(SampleClient()));
        Destroyed = 0;
        Open();
    }
}

// ---- Folder browser ----

TEST_F(Window, FolderBrowserStartsOnAnExistingFolderOnly) {
    const TTempFolder temp;
    struct Case {
        std::wstring Text;
        std::wstring Initial;
    };
    const Case cases[] = {
        {L" \t" + temp.Path().wstring() + L"  ", temp.Path().wstring()},
        {temp.Path().wstring() + L"\\missing", L""},
        {(SampleClient() / "data" / "xml" / "effects.xml").wstring(), L""},  // a file
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8OfWide(c.Text));
        Platform.Browses.clear();
        SetFolder(c.Text);
        Click(Form->btnSelectDir);
        ASSERT_EQ(Platform.Browses.size(), 1u);
        EXPECT_EQ(Platform.Browses[0].Owner, Form->Handle());
        EXPECT_EQ(Platform.Browses[0].Initial, c.Initial);
        EXPECT_EQ(TextOf(Form->edAP), c.Text);  // cancelled: untouched, also untrimmed
    }
}

TEST_F(Window, AConfirmedFolderReplacesTheText) {
    for (const std::wstring chosen : {L"C:\\Игры\\Dolmen", L"D:\\"}) {
        SetFolder(L"  old text ");
        Platform.BrowseResult = chosen;
        Click(Form->btnSelectDir);
        EXPECT_EQ(TextOf(Form->edAP), chosen);
    }
    EXPECT_TRUE(IsOpen());
}

}  // namespace
