// The settings window through its messages: that it shows the window model
// faithfully (every control with its caption, place, state and font, at any
// dpi), the keyboard of the dialog manager, and that its clicks reach the
// model and the model's messages and folder browser reach the platform.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlStream.h"
#include "Win32TestKit.h"
#include "fMain/WindowModel.h"
#include "fMain/win32/TfmMain.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaks::Win32;
using namespace DolmenTweaksWin32Test;

// The folder message of a failed folder check.
const std::wstring FolderMessage = L"Не удалось найти путь к файлам 3D-клиента!";

// A window on the recording platform, shown without being activated.
class Window : public ::testing::Test {
protected:
    // Declared before Form, which uses it, so that it is destroyed after the window.
    TRecordingPlatform Platform;
    // Optional so that a test can drop the window and open another one on the same platform.
    std::optional<TfmMain> Form;
    int Destroyed = 0;

    void SetUp() override { Open(); }

    void Open() {
        // A form still held is destroyed before the new one is built.
        Form.emplace(Platform, GetModuleHandleW(nullptr));
        Form->OnDestroy = [this] { ++Destroyed; };
        Form->Show(SW_SHOWNOACTIVATE);
    }
    // Clicks a button as the mouse would.
    static void Click(HWND button) { SendMessageW(button, BM_CLICK, 0, 0); }
    // Passes a key press on control through the dialog manager, as the
    // program's message loop does; gives whether it took it.
    bool PressKey(HWND control, WPARAM key) {
        // The message is made by hand and given straight to the form, so the key goes to this
        // control wherever the focus is.
        MSG down = {control, WM_KEYDOWN, key, 0, 0, {}};
        const bool taken = Form->PreTranslateMessage(down);
        // The last value marks an ordinary release: a repeat count of 1, with the two top bits
        // saying that the key was down and is now going up.
        MSG up = {control, WM_KEYUP, key, 0xC0000001, 0, {}};
        Form->PreTranslateMessage(up);
        return taken;
    }
    // The form object outlives its window; closing leaves a null handle, which the tests read as
    // closed.
    bool IsOpen() const { return Form->Handle() != nullptr; }
    HWND Of(TControl control) const { return Form->Control(control); }
    void SetFolder(const std::wstring& text) { SetWindowTextW(Of(TControl::edAP), text.c_str()); }
    // BM_SETCHECK changes the mark without the notification that a click would send.
    static void Tick(HWND box, bool ticked) { SendMessageW(box, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0); }
};

// ---- Layout ----

// The controls that start a group of the arrow keys: each where the kind of
// control changes along the tab order.
bool StartsGroup(TControl control) {
    using enum TControl;
    return control == edAP || control == btnSelectDir || control == chbInventory || control == btnOK ||
           control == chbEarthArrow;
}

// The dpi the window was laid out for, and a length at 96 dpi scaled to it.
UINT TestDpi() {
    // A null window means the whole screen. Its device context has to be released again.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}
LONG Scaled(LONG length) {
    // MulDiv rounds to the nearest whole number where integer division would cut: 13 at 144 dpi is
    // 19.5 and gives 20, not 19.
    return MulDiv(length, static_cast<int>(TestDpi()), 96);
}

TEST_F(Window, IsAFixedDialogFrameWithAnEmptyTitleAtItsStartPosition) {
    const HWND window = Form->Handle();
    EXPECT_EQ(ClassOf(window), AnsiXml::Utf8ToWide(MainWindowDef.ClassName));
    EXPECT_EQ(TextOf(window), AnsiXml::Utf8ToWide(MainWindowDef.Title));
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    // WS_CAPTION consists of two bits, so the test compares the full mask; a nonzero result could
    // come from a border alone.
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CHILD), 0u);
    EXPECT_NE(exStyle & WS_EX_DLGMODALFRAME, 0u);
    // A window class names a system colour by its index plus one, because 0 would mean no
    // background brush.
    EXPECT_EQ(GetClassLongPtrW(window, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    // FALSE gives the window's own menu as it stands; TRUE would reset it to the default and undo
    // the removals.
    const HMENU menu = GetSystemMenu(window, FALSE);
    ASSERT_NE(menu, nullptr);
    // GetMenuState answers -1 for a command that the menu does not have.
    constexpr UINT Removed[] = {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_RESTORE};
    for (const UINT command : Removed)
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), static_cast<UINT>(-1)) << command;
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));

    RECT client = {};
    GetClientRect(window, &client);
    // The client area grows with the dpi, while the window's place on the screen below is compared
    // unscaled.
    EXPECT_EQ(client.right, Scaled(MainWindowDef.ClientWidth));
    EXPECT_EQ(client.bottom, Scaled(MainWindowDef.ClientHeight));
    RECT frame = {};
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.left, MainWindowDef.Left);
    EXPECT_EQ(frame.top, MainWindowDef.Top);
}

TEST_F(Window, ControlsShowTheModel) {
    for (const TControlDef& def : ControlDefs()) {
        SCOPED_TRACE(def.Name);
        const HWND control = Of(def.Control);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetParent(control), Form->Handle());
        EXPECT_EQ(GetDlgCtrlID(control), ControlId(def.Control));
        EXPECT_EQ(ClassOf(control), def.Kind == TControlKind::Edit ? L"Edit" : L"Button");
        EXPECT_EQ(TextOf(control), AnsiXml::Utf8ToWide(def.Caption));

        const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
        // Push buttons and check boxes share the class Button, so their kind shows only in the
        // type bits of the style.
        if (def.Kind != TControlKind::Edit) {
            EXPECT_EQ(style & BS_TYPEMASK,
                      static_cast<DWORD>(def.Kind == TControlKind::PushButton ? BS_PUSHBUTTON : BS_AUTOCHECKBOX));
        }
        EXPECT_NE(style & WS_TABSTOP, 0u);
        // Compared both ways: a group start in the wrong place would break the arrow keys as much
        // as a missing one.
        EXPECT_EQ((style & WS_GROUP) != 0, StartsGroup(def.Control));
        // The control's own style bit is read because IsWindowVisible would also depend on the
        // parent window.
        EXPECT_EQ((style & WS_VISIBLE) != 0, def.Visible);
        EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, def.Ticked);

        const RECT place = ChildRect(control);
        EXPECT_EQ(place.left, Scaled(def.Place.Left));
        EXPECT_EQ(place.top, Scaled(def.Place.Top));
        EXPECT_EQ(place.right, Scaled(def.Place.Left + def.Place.Width));
        EXPECT_EQ(place.bottom, Scaled(def.Place.Top + def.Place.Height));

        LOGFONTW font = {};
        // WM_GETFONT gives null for a control that was never given a font; GetObjectW then fails
        // and the test stops.
        ASSERT_NE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font), 0);
        // A negative height asks for the height of the characters without the extra leading. At 96
        // dpi, 8 points are 10.67 pixels and give -11.
        EXPECT_EQ(font.lfHeight, -MulDiv(MainWindowDef.FontPoints, static_cast<int>(TestDpi()), 72));
        EXPECT_EQ(font.lfWeight, def.Bold ? FW_BOLD : FW_NORMAL);
    }
}

TEST_F(Window, ANewDpiScalesTheControlsAndTheFonts) {
    constexpr int Dpi = 144;
    // Windows proposes the new frame along with the new dpi. These numbers are arbitrary, so they
    // turn up in the frame only if the window took the proposal.
    RECT suggested = {300, 200, 300 + 700, 200 + 400};
    // The two halves of wParam carry the horizontal and the vertical dpi. The message is sent, not
    // posted, so the rectangle still exists while it is handled.
    SendMessageW(Form->Handle(), WM_DPICHANGED, MAKEWPARAM(static_cast<WORD>(Dpi), static_cast<WORD>(Dpi)),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT frame = {};
    GetWindowRect(Form->Handle(), &frame);
    EXPECT_EQ(frame.left, suggested.left);
    EXPECT_EQ(frame.bottom, suggested.bottom);
    for (const TControlDef& def : ControlDefs()) {
        SCOPED_TRACE(def.Name);
        const HWND control = Of(def.Control);
        const RECT place = ChildRect(control);
        EXPECT_EQ(place.left, MulDiv(def.Place.Left, Dpi, 96));
        EXPECT_EQ(place.top, MulDiv(def.Place.Top, Dpi, 96));
        EXPECT_EQ(place.right - place.left, MulDiv(def.Place.Width, Dpi, 96));
        EXPECT_EQ(place.bottom - place.top, MulDiv(def.Place.Height, Dpi, 96));
        LOGFONTW font = {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -16);  // 8 points at 144 dpi
        EXPECT_EQ(font.lfWeight, def.Bold ? FW_BOLD : FW_NORMAL);
    }
}

TEST_F(Window, FontIsMsSansSerifOrTheMessageBoxFontInItsStead) {
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Of(TControl::edAP), WM_GETFONT, 0, 0)), sizeof font, &font);
    NONCLIENTMETRICSW metrics = {};
    // SystemParametersInfoW recognises the structure by its size, so this has to be set before the
    // call.
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const std::wstring face = font.lfFaceName;
    // Which of the two faces is used depends on the fonts of the machine, so both are accepted.
    EXPECT_TRUE(face == AnsiXml::Utf8ToWide(MainWindowDef.FontFace) || face == metrics.lfMessageFont.lfFaceName)
        << AnsiXml::WideToUtf8(face);
}

TEST_F(Window, NoControlAnswersToTheIdsOfEnterAndEscape) {
    // The dialog manager turns Enter and Escape into commands with these ids when no default
    // button takes them. A button with such an id would be pressed from the keyboard.
    EXPECT_EQ(GetDlgItem(Form->Handle(), IDOK), nullptr);
    EXPECT_EQ(GetDlgItem(Form->Handle(), IDCANCEL), nullptr);
}

TEST_F(Window, StartsWithThePlatformsInstallFolder) {
    Form.reset();
    // Set while no window exists, because the folder is asked for when a window is opened.
    Platform.Folder = L"C:\\Игры\\Dolmen\\";
    Open();
    EXPECT_EQ(TextOf(Of(TControl::edAP)), L"C:\\Игры\\Dolmen\\");
}

// ---- Keyboard ----

TEST_F(Window, ChildrenStandInTabOrderAndTabSkipsTheHiddenBox) {
    std::vector<HWND> children;
    // The dialog manager walks the children in this sibling order, so it is the tab order. The
    // hidden box takes its place here too.
    for (HWND child = GetWindow(Form->Handle(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    std::vector<HWND> expected;
    for (const TControlDef& def : ControlDefs())
        expected.push_back(Of(def.Control));
    EXPECT_EQ(children, expected);

    // From edAP round to edAP again, past every visible control once.
    std::vector<HWND> visible;
    for (const TControlDef& def : ControlDefs())
        if (def.Visible) visible.push_back(Of(def.Control));
    std::vector<HWND> walk;
    HWND at = Of(TControl::edAP);
    // Each step starts from the control found by the last one.
    for (size_t i = 0; i < visible.size(); ++i)
        walk.push_back(at = GetNextDlgTabItem(Form->Handle(), at, FALSE));
    // The walk starts at edAP but records the next control first, so edAP comes last. The expected
    // list is turned by one to match: {edAP, a, b} becomes {a, b, edAP}.
    std::rotate(visible.begin(), visible.begin() + 1, visible.end());
    EXPECT_EQ(walk, visible);
}

TEST_F(Window, TabMovesTheFocusToTheNextControl) {
    using enum TControl;
    SetFocus(Of(edAP));
    // Without the focus at the start, its moves cannot be observed.
    if (GetFocus() != Of(edAP)) GTEST_SKIP() << "this desktop gives the window no focus";
    EXPECT_TRUE(PressKey(Of(edAP), VK_TAB));
    EXPECT_EQ(GetFocus(), Of(btnSelectDir));
    // The tab order does not end with the buttons; chbEarthArrow follows Cancel.
    SetFocus(Of(btnCancel));
    EXPECT_TRUE(PressKey(Of(btnCancel), VK_TAB));
    EXPECT_EQ(GetFocus(), Of(chbEarthArrow));
}

TEST_F(Window, EnterAndEscapeDoNothing) {
    // Blanks are no folder, so OK would be noticed by its message and Cancel by the closed window.
    // They also show at the end that the keys changed no text.
    SetFolder(L"  ");
    for (const HWND control : {Of(TControl::edAP), Of(TControl::chbInventory)}) {
        for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
            EXPECT_TRUE(PressKey(control, key));
            EXPECT_TRUE(IsOpen());
            EXPECT_TRUE(Platform.Messages.empty());  // OK would have shown the folder message
        }
    }
    EXPECT_EQ(TextOf(Of(TControl::edAP)), L"  ");
}

// ---- OK ----

TEST_F(Window, TicksAndTheFolderReachTheModel) {
    for (const TControlDef& box : ControlDefs()) {
        if (!box.Tweak) continue;
        SCOPED_TRACE(box.Name);
        // Ticks this one box and clears all the others, chbMakeBU among them, which is why
        // MakeBackups is expected to be false.
        for (const TControlDef& other : ControlDefs())
            if (other.Kind == TControlKind::CheckBox) Tick(Of(other.Control), other.Control == box.Control);
        const TTweakInputs inputs = Form->Model().Inputs();
        // The tweak's number is its index in Ticked. Checking all of them catches a box wired to a
        // second tweak as well as one wired to the wrong one.
        for (int tweak = 0; tweak < TweakCount; ++tweak)
            EXPECT_EQ(inputs.Tweaks.Ticked[tweak], tweak == static_cast<int>(*box.Tweak)) << tweak;
        EXPECT_FALSE(inputs.MakeBackups);
    }
    Tick(Of(TControl::chbMakeBU), true);
    // The trailing blank has to arrive too: the model gets the text as typed, converted to UTF-8.
    SetFolder(L"C:\\Игры\\Dolmen ");
    EXPECT_TRUE(Form->Model().Inputs().MakeBackups);
    EXPECT_EQ(Form->Model().Inputs().FolderText, "C:\\Игры\\Dolmen ");
}

TEST_F(Window, OkWithoutAFolderShowsTheFolderMessageAndStaysOpen) {
    for (const std::wstring folder : {L"", L"   ", L"C:\\no such folder here"}) {
        SCOPED_TRACE(AnsiXml::WideToUtf8(folder));
        // The platform gathers messages over the whole test, so the count of one below needs an
        // empty list.
        Platform.Messages.clear();
        SetFolder(folder);
        Click(Of(TControl::btnOK));
        ASSERT_EQ(Platform.Messages.size(), 1u);
        EXPECT_EQ(Platform.Messages[0].Owner, Form->Handle());
        EXPECT_EQ(Platform.Messages[0].Text, FolderMessage);
        EXPECT_EQ(Platform.Messages[0].Caption, L"");
        EXPECT_EQ(Platform.Messages[0].Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_TRUE(IsOpen());
        // The typed text stays in the field for the user to correct.
        EXPECT_EQ(TextOf(Of(TControl::edAP)), folder);
    }
    // The window still works after three refusals.
    Click(Of(TControl::btnCancel));
    EXPECT_FALSE(IsOpen());
}

TEST_F(Window, OkOnTheSampleClientEditsItsFilesAndCloses) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // The blanks around the path and the backslash at its end must not keep the folder from being
    // found.
    SetFolder(L" " + client.wstring() + L"\\ ");
    Click(Of(TControl::btnOK));
    EXPECT_TRUE(Platform.Messages.empty());
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Destroyed, 1);
    // No box was touched, so the result is that of the starting ticks. The whole trees are
    // compared, which also shows a file that should not have been changed or added.
    EXPECT_EQ(ReadTree(client), ReadTree(ExpectedClient("default")));
}

TEST_F(Window, AFailingRunShowsTheFailureReportAndStaysOpen) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const fs::path inventory = client / "data" / "interface" / "new" / "inventory.xml";
    // Takes away a file that is needed only after effects.xml has been saved, so the run fails
    // halfway.
    fs::remove(inventory);
    const std::string effectsBefore = ReadBytes(client / "data" / "xml" / "effects.xml");
    SetFolder(client.wstring());

    Click(Of(TControl::btnOK));
    ASSERT_EQ(Platform.Messages.size(), 1u);
    const TShownMessage& report = Platform.Messages[0];
    // What follows the file name is the system's own text, which depends on its language. For this
    // reason only the beginning and the closing full stop are compared.
    const std::wstring start = L"Cannot open file \"" +
                               AnsiXml::Utf8ToWide(AnsiXml::ExpandFileName(AnsiXml::WideToUtf8(inventory.wstring()))) +
                               L"\". ";
    EXPECT_EQ(report.Text.rfind(start, 0), 0u) << AnsiXml::WideToUtf8(report.Text);
    // One character more would be just the full stop, so this asks for a reason in between.
    EXPECT_GT(report.Text.size(), start.size() + 1);
    EXPECT_EQ(report.Text.back(), L'.');
    // The failure report has the application's title, unlike the folder message, whose caption is
    // empty.
    EXPECT_EQ(report.Caption, L"Dolmentweakswin32tests");
    EXPECT_EQ(report.Flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(report.Owner, Form->Handle());

    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(TextOf(Of(TControl::edAP)), client.wstring());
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
            Click(Of(TControl::btnCancel));
        } else {
            // This is the message that a click on the close button leads to.
            SendMessageW(Form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        EXPECT_FALSE(IsOpen());
        EXPECT_EQ(Destroyed, 1);
        EXPECT_TRUE(Platform.Messages.empty());
        // The valid folder was in the field, so OK would have edited these files.
        EXPECT_EQ(ReadTree(client), ReadTree(SampleClient()));
        // The next pass has to count from zero and needs a new window, since this one is closed.
        Destroyed = 0;
        Open();
    }
}

// ---- Folder browser ----

TEST_F(Window, FolderBrowserIsOwnedByTheWindowAndGetsTheModelsCaptionAndFolder) {
    const TTempFolder temp;
    // Blanks and a tab surround the path to show both treatments: the browser starts in the
    // trimmed folder, and the field keeps the text as typed.
    const std::wstring text = L" \t" + temp.Path().wstring() + L"  ";
    SetFolder(text);
    Click(Of(TControl::btnSelectDir));
    ASSERT_EQ(Platform.Browses.size(), 1u);
    EXPECT_EQ(Platform.Browses[0].Owner, Form->Handle());
    EXPECT_EQ(Platform.Browses[0].Caption, AnsiXml::Utf8ToWide(FolderChooserCaption));
    EXPECT_EQ(Platform.Browses[0].Initial, temp.Path().wstring());
    EXPECT_EQ(TextOf(Of(TControl::edAP)), text);  // cancelled: untouched
}

TEST_F(Window, AConfirmedFolderReplacesTheText) {
    // One folder without a final backslash and one root with it: both go into the field as the
    // browser gave them, with nothing added or cut.
    for (const std::wstring chosen : {L"C:\\Игры\\Dolmen", L"D:\\"}) {
        SetFolder(L"  old text ");
        // With a result set, the recording platform answers as a confirmed dialog; the test above
        // left it unset and got a cancelled one.
        Platform.BrowseResult = chosen;
        Click(Of(TControl::btnSelectDir));
        EXPECT_EQ(TextOf(Of(TControl::edAP)), chosen);
    }
    EXPECT_TRUE(IsOpen());
}

}  // namespace
