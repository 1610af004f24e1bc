// The settings window fmMain as a plain Win32 window driven by the dialog
// manager: native controls made from the window model, whose clicks go to it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "WinApi.h"
#include "fMain/WindowModel.h"
#include "fMain/win32/Win32Platform.h"

namespace DolmenTweaks::Win32 {

// ---- Control ids ----

// The id of a control: 101 for edAP, then up in tab order. None is IDOK or
// IDCANCEL, which the dialog manager sends for Enter and Escape, so those
// keys mean nothing here.
int ControlId(TControl control);

// The control of an id, or none.
std::optional<TControl> ControlOfId(int id);

// ---- TfmMain ----

// The settings window. The object outlives its window: closing the window
// (OK after a finished run, Cancel, the close button) destroys the window,
// calls OnDestroy and leaves the object with a null Handle().
class TfmMain final : public IWindowShell {
public:
    // Builds the window and its controls at the model's screen position,
    // hidden, with edAP holding the platform's install folder.
    TfmMain(TWin32Platform& platform, HINSTANCE instance);
    // Destroys the window if it is still open.
    ~TfmMain() override;
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;

    // The window, or null once it has been closed.
    HWND Handle() const { return Handle_; }
    // A control of the window, or null once it has been closed.
    HWND Control(TControl control) const { return Controls_[static_cast<size_t>(control)]; }
    // What the window does.
    TWindowModel& Model() { return Model_; }
    // Shows the window as the program's start asks (SW_SHOWNORMAL, ...).
    void Show(int showCommand);
    // Gives a message of the loop to the dialog manager (Tab, arrows, Enter
    // and Escape); true when it took the message.
    bool PreTranslateMessage(MSG& message);

    // Called once the window is destroyed (the program posts WM_QUIT here).
    std::function<void()> OnDestroy;

    // ---- IWindowShell ----

    // The control's text (GetWindowTextW), UTF-8.
    std::string Text(TControl control) const override;
    // Sets the control's text (SetWindowTextW).
    void SetText(TControl control, const std::string& text) override;
    // True when the check box is checked.
    bool IsTicked(TControl control) const override;
    // Closes the window, as the title bar's close button does.
    void Close() override;
    // The platform's message box owned by the window, MB_OK | MB_ICONERROR.
    void ShowMessage(const TMessage& message) override;
    // The platform's folder browser owned by the window.
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& initial) override;
    // The platform's install folder.
    std::string InstallFolder() override;
    // The file name of this process's program.
    std::string ProgramFileName() const override;

private:
    // The window procedure of the class: finds the object and forwards.
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    // Handles one message of the window.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Gives a control's click to the model.
    void Command(int id, int notification, HWND control);
    // Creates the controls in tab order at their places at DesignDpi.
    void CreateControls();
    // Places the window and the controls and sets the fonts for dpi.
    void ApplyDpi(UINT dpi, const RECT* suggested);

    TWin32Platform& Platform_;
    TWindowModel Model_{*this};
    HWND Handle_ = nullptr;
    std::array<HWND, ControlCount> Controls_{};  // indexed by TControl
    HWND Focused_ = nullptr;                     // the control that had the focus when the window lost it
    HFONT Font_ = nullptr;
    HFONT BoldFont_ = nullptr;
};

}  // namespace DolmenTweaks::Win32
