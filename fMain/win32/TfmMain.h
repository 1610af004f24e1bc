// The settings window fmMain: the install folder, the tweaks' check boxes,
// OK and Cancel, as a plain Win32 window driven by the dialog manager.
#pragma once

#include <functional>
#include <string>

#include "WinApi.h"
#include "fMain/TweakRun.h"
#include "fMain/win32/Win32Platform.h"

namespace DolmenTweaks::Win32 {

// The window class's name.
inline constexpr const wchar_t* MainWindowClass = L"TfmMain";

// The controls' ids; none is IDOK or IDCANCEL, which the dialog manager sends
// for Enter and Escape, so those keys mean nothing here.
enum TControlId : int {
    IdAP = 101,
    IdSelectDir,
    IdInventory,
    IdTremble,
    IdDayOnly,
    IdFullEnemyInfo,
    IdAutoreplay,
    IdClanChar,
    IdSolidChat,
    IdMakeBU,
    IdOK,
    IdCancel,
    IdEarthArrow,
};

// ---- TfmMain ----

// The settings window. The object outlives its window: closing the window
// (OK after a finished run, Cancel, the close button) destroys the window,
// calls OnDestroy and leaves the object with a null Handle().
class TfmMain {
public:
    // Builds the window and its controls at the screen position 337, 178,
    // hidden, with edAP holding the platform's install folder.
    TfmMain(TWin32Platform& platform, HINSTANCE instance);
    // Destroys the window if it is still open.
    ~TfmMain();
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;

    // The window, or null once it has been closed.
    HWND Handle() const { return Handle_; }
    // Shows the window as the program's start asks (SW_SHOWNORMAL, ...).
    void Show(int showCommand);
    // Closes the window, as the title bar's close button does.
    void Close();
    // Gives a message of the loop to the dialog manager (Tab, arrows, Enter
    // and Escape); true when it took the message.
    bool PreTranslateMessage(MSG& message);

    // Called once the window is destroyed (the program posts WM_QUIT here).
    std::function<void()> OnDestroy;

    // ---- Click handlers ----

    // Runs the tweaks; closes the window when the run finished.
    void btnOKClick(HWND sender);
    // Opens the folder browser on the folder of edAP; a confirmed folder
    // replaces edAP's text.
    void btnSelectDirClick(HWND sender);
    // Closes the window.
    void btnCancelClick(HWND sender);

    // The tweak run on the controls' state: false when the folder check
    // failed (after the folder message), true when every ticked step finished;
    // a step's failure is raised.
    bool RunTweaks();
    // What the controls hold, as the run takes it.
    TTweakInputs Inputs() const;

    // ---- Controls, in tab order ----

    HWND edAP = nullptr;              // the install folder
    HWND btnSelectDir = nullptr;      // "...": the folder browser
    HWND chbInventory = nullptr;      // stretchable bag window
    HWND chbTremble = nullptr;        // no screen shake
    HWND chbDayOnly = nullptr;        // always day
    HWND chbFullEnemyInfo = nullptr;  // full clan name in the target panel
    HWND chbAutoreplay = nullptr;     // the auto-reply file
    HWND chbClanChar = nullptr;       // private-message button in the clan chat
    HWND chbSolidChat = nullptr;      // no clicks through the chat
    HWND chbMakeBU = nullptr;         // backup copies; hidden
    HWND btnOK = nullptr;             // runs the tweaks
    HWND btnCancel = nullptr;         // closes the window
    HWND chbEarthArrow = nullptr;     // light arrow instead of stone arrow

private:
    // The window procedure of the class: finds the object and forwards.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // Handles one message of the window.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Calls the click handler of a control.
    void Command(int id, int notification, HWND control);
    // Creates the controls in tab order at their places at 96 dpi.
    void CreateControls();
    // Places the window and the controls and sets the fonts for dpi.
    void ApplyDpi(UINT dpi, const RECT* suggested);

    TWin32Platform& Platform_;
    HWND Handle_ = nullptr;
    HWND Focused_ = nullptr;  // the control that had the focus when the window lost it
    HFONT Font_ = nullptr;
    HFONT BoldFont_ = nullptr;
};

}  // namespace DolmenTweaks::Win32
