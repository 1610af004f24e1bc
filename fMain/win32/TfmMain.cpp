// The settings window fmMain as a plain Win32 window.
#include "fMain/win32/TfmMain.h"

#include "AnsiXml/CodePage.h"
#include "fMain/TweakError.h"
#include "fMain/win32/Application.h"
#include "fMain/win32/Resources.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace DolmenTweaks::Win32 {

namespace {

// ---- Layout ----

// The window's style: a dialog frame with the system menu and close button only.
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// The id of the first control, edAP.
constexpr int FirstControlId = 101;

// A length at DesignDpi scaled to dpi.
int Scale(int length, UINT dpi) {
    return MulDiv(length, static_cast<int>(dpi), DesignDpi);
}

// ---- Dpi ----

// A function of user32.dll that older Windows lacks, or null.
template <class TFunction>
TFunction User32Function(const char* name) {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return nullptr;
    // Through void (*)(), which converts to any function pointer type.
    return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(GetProcAddress(user32, name)));
}

// The screen's dpi, for Windows without per-window dpi.
UINT ScreenDpi() {
    const HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignDpi;
}

// The window's dpi (GetDpiForWindow from Windows 10 1607 on), else the screen's.
UINT DpiOf(HWND window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) return dpi;
    }
    return ScreenDpi();
}

// The window size for a client area at dpi (AdjustWindowRectExForDpi where
// Windows has it).
SIZE WindowSizeFor(int clientWidth, int clientHeight, UINT dpi) {
    using TAdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<TAdjustForDpi>("AdjustWindowRectExForDpi");
    RECT frame = {0, 0, clientWidth, clientHeight};
    if (adjustForDpi == nullptr || !adjustForDpi(&frame, WindowStyle, FALSE, WindowExStyle, dpi)) {
        AdjustWindowRectEx(&frame, WindowStyle, FALSE, WindowExStyle);
    }
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// ---- Fonts ----

// True when the font family has Cyrillic letters on this system.
bool HasCyrillicFace(const wchar_t* face) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = RUSSIAN_CHARSET;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    const HDC screen = GetDC(nullptr);
    if (screen == nullptr) return false;
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM data) -> int {
            *reinterpret_cast<bool*>(data) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The window font's face and character set: the model's ("MS Sans Serif")
// where it can show the captions' Cyrillic letters, else the system's
// message-box font as its stand-in (on most systems outside Russia, and
// under Wine).
LOGFONTW WindowFontFace() {
    static const LOGFONTW face = [] {
        LOGFONTW font = {};
        const std::wstring modelFace = AnsiXml::Utf8ToWide(MainWindowDef.FontFace);
        if (HasCyrillicFace(modelFace.c_str())) {
            lstrcpynW(font.lfFaceName, modelFace.c_str(), LF_FACESIZE);
            font.lfCharSet = RUSSIAN_CHARSET;
            return font;
        }
        NONCLIENTMETRICSW metrics = {};
        metrics.cbSize = sizeof metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            lstrcpynW(font.lfFaceName, metrics.lfMessageFont.lfFaceName, LF_FACESIZE);
        } else {
            lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
        }
        font.lfCharSet = DEFAULT_CHARSET;
        return font;
    }();
    return face;
}

// The window font at dpi, plain or bold.
HFONT CreateWindowFont(UINT dpi, bool bold) {
    LOGFONTW font = WindowFontFace();
    font.lfHeight = -MulDiv(MainWindowDef.FontPoints, static_cast<int>(dpi), 72);
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfQuality = DEFAULT_QUALITY;
    return CreateFontIndirectW(&font);
}

// ---- Controls ----

// The window class of a control kind.
const wchar_t* ClassOf(TControlKind kind) {
    return kind == TControlKind::Edit ? L"EDIT" : L"BUTTON";
}

// True when the control starts a group of the arrow keys: the dialog manager
// moves with them among neighbours of one kind.
bool StartsGroup(const TControlDef& def) {
    const size_t index = static_cast<size_t>(def.Control);
    return index == 0 || ControlDefs()[index - 1].Kind != def.Kind;
}

// The window style of a control.
DWORD StyleOf(const TControlDef& def) {
    DWORD style = WS_CHILD | WS_TABSTOP;
    if (def.Visible) style |= WS_VISIBLE;
    if (StartsGroup(def)) style |= WS_GROUP;
    switch (def.Kind) {
        case TControlKind::Edit:
            return style | ES_LEFT | ES_AUTOHSCROLL;
        case TControlKind::PushButton:
            return style | BS_PUSHBUTTON;
        case TControlKind::CheckBox:
            return style | BS_AUTOCHECKBOX;
    }
    return style;
}

// The whole text of a window.
std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// ---- Window class ----

// The window class's name: the model's class name.
const std::wstring& MainWindowClass() {
    static const std::wstring name = AnsiXml::Utf8ToWide(MainWindowDef.ClassName);
    return name;
}

// Registers the window class once per module.
void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(instance, MainWindowClass().c_str(), &existing)) return;

    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(DOLMEN_TWEAKS_ICON), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(DOLMEN_TWEAKS_ICON), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = MainWindowClass().c_str();
    if (RegisterClassExW(&windowClass) == 0) throw ETweakError("Cannot register the window class TfmMain");
}

}  // namespace

// ---- Control ids ----

int ControlId(TControl control) {
    return FirstControlId + static_cast<int>(control);
}

std::optional<TControl> ControlOfId(int id) {
    if (id < FirstControlId || id >= FirstControlId + ControlCount) return std::nullopt;
    return static_cast<TControl>(id - FirstControlId);
}

// ---- TfmMain ----

TfmMain::TfmMain(TWin32Platform& platform, HINSTANCE instance) : Platform_(platform) {
    RegisterWindowClass(instance, WindowProc);
    const UINT screenDpi = ScreenDpi();
    const SIZE size = WindowSizeFor(Scale(MainWindowDef.ClientWidth, screenDpi),
                                    Scale(MainWindowDef.ClientHeight, screenDpi), screenDpi);
    // WM_NCCREATE puts the window into Handle_.
    CreateWindowExW(WindowExStyle, MainWindowClass().c_str(), AnsiXml::Utf8ToWide(MainWindowDef.Title).c_str(),
                    WindowStyle, MainWindowDef.Left, MainWindowDef.Top, size.cx, size.cy, nullptr, nullptr, instance,
                    this);
    if (Handle_ == nullptr) throw ETweakError("Cannot create the settings window");
    // A dialog's system menu: Move and Close only.
    if (const HMENU menu = GetSystemMenu(Handle_, FALSE); menu != nullptr) {
        constexpr UINT Removed[] = {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE};
        for (const UINT command : Removed)
            DeleteMenu(menu, command, MF_BYCOMMAND);
    }
    try {
        CreateControls();
        ApplyDpi(DpiOf(Handle_), nullptr);
        Model_.Start();
    } catch (const std::exception&) {
        DestroyWindow(Handle_);  // no window may outlive an object that was never finished
        throw;
    }
}

TfmMain::~TfmMain() {
    if (Handle_ != nullptr) DestroyWindow(Handle_);
}

void TfmMain::Show(int showCommand) {
    ShowWindow(Handle_, showCommand);
    UpdateWindow(Handle_);
}

bool TfmMain::PreTranslateMessage(MSG& message) {
    return Handle_ != nullptr && IsDialogMessageW(Handle_, &message);
}

void TfmMain::CreateControls() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Handle_, GWLP_HINSTANCE));
    for (const TControlDef& def : ControlDefs()) {
        const DWORD exStyle = def.Kind == TControlKind::Edit ? WS_EX_CLIENTEDGE : 0;
        const HWND control =
            CreateWindowExW(exStyle, ClassOf(def.Kind), AnsiXml::Utf8ToWide(def.Caption).c_str(), StyleOf(def),
                            def.Place.Left, def.Place.Top, def.Place.Width, def.Place.Height, Handle_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(def.Control))), instance, nullptr);
        if (control == nullptr) throw ETweakError("Cannot create the settings window's controls");
        Controls_[static_cast<size_t>(def.Control)] = control;
        if (def.Ticked) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
    }
}

void TfmMain::ApplyDpi(UINT dpi, const RECT* suggested) {
    const HFONT font = CreateWindowFont(dpi, false);
    const HFONT boldFont = CreateWindowFont(dpi, true);
    for (const TControlDef& def : ControlDefs()) {
        SetWindowPos(Control(def.Control), nullptr, Scale(def.Place.Left, dpi), Scale(def.Place.Top, dpi),
                     Scale(def.Place.Width, dpi), Scale(def.Place.Height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(Control(def.Control), WM_SETFONT, reinterpret_cast<WPARAM>(def.Bold ? boldFont : font), TRUE);
    }
    if (Font_ != nullptr) DeleteObject(Font_);
    if (BoldFont_ != nullptr) DeleteObject(BoldFont_);
    Font_ = font;
    BoldFont_ = boldFont;

    if (suggested != nullptr) {
        SetWindowPos(Handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        const SIZE size =
            WindowSizeFor(Scale(MainWindowDef.ClientWidth, dpi), Scale(MainWindowDef.ClientHeight, dpi), dpi);
        SetWindowPos(Handle_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---- Messages ----

LRESULT CALLBACK TfmMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    TfmMain* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<TfmMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->Handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<TfmMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's frames: a failure of a handler is
    // the application's standard failure report, and the window stays open.
    try {
        return self->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& failure) {
        self->Model_.ReportFailure(failure);
        return 0;
    }
}

LRESULT TfmMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = Handle_;
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_ACTIVATE:
            // The focus leaves with the window and comes back to the same control.
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                if (focus != nullptr && IsChild(window, focus)) Focused_ = focus;
            } else {
                SetFocus(Focused_ != nullptr ? Focused_ : GetNextDlgTabItem(window, nullptr, FALSE));
                return 0;
            }
            break;
        case WM_DPICHANGED:
            ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return 0;
        case WM_NCDESTROY: {
            const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            Controls_.fill(nullptr);
            Handle_ = nullptr;
            Focused_ = nullptr;
            DeleteObject(Font_);
            DeleteObject(BoldFont_);
            Font_ = BoldFont_ = nullptr;
            if (OnDestroy) OnDestroy();
            return result;
        }
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TfmMain::Command(int id, int notification, HWND control) {
    // Only the controls' own clicks: IDOK and IDCANCEL from Enter and Escape
    // come without a control and mean nothing here.
    if (control == nullptr || notification != BN_CLICKED) return;
    if (const std::optional<TControl> clicked = ControlOfId(id)) Model_.Click(*clicked);
}

// ---- IWindowShell ----

std::string TfmMain::Text(TControl control) const {
    return AnsiXml::WideToUtf8(WindowText(Control(control)));
}

void TfmMain::SetText(TControl control, const std::string& text) {
    SetWindowTextW(Control(control), AnsiXml::Utf8ToWide(text).c_str());
}

bool TfmMain::IsTicked(TControl control) const {
    return SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TfmMain::Close() {
    if (Handle_ != nullptr) SendMessageW(Handle_, WM_CLOSE, 0, 0);
}

void TfmMain::ShowMessage(const TMessage& message) {
    ShowModelMessage(Platform_, Handle_, message);
}

std::optional<std::string> TfmMain::ChooseFolder(const std::string& caption, const std::string& initial) {
    const std::optional<std::wstring> chosen =
        Platform_.BrowseForFolder(Handle_, AnsiXml::Utf8ToWide(caption), AnsiXml::Utf8ToWide(initial));
    if (!chosen) return std::nullopt;
    return AnsiXml::WideToUtf8(*chosen);
}

std::string TfmMain::InstallFolder() {
    return AnsiXml::WideToUtf8(Platform_.InstallFolder());
}

std::string TfmMain::ProgramFileName() const {
    return Win32::ProgramFileName();
}

}  // namespace DolmenTweaks::Win32
