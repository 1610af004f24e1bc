// The settings window fmMain as every toolkit shows it: the window and its
// controls, what their clicks do, the folder chooser's rules and the standard
// failure report. A shell (the Win32 window, the Qt window) creates its native
// controls from ControlDefs(), forwards their clicks to a TWindowModel and
// answers the model's questions through IWindowShell.
#pragma once

#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fMain/TweakRun.h"

namespace DolmenTweaks {

// ----------------------------------------------------------------------------
// The window
// ----------------------------------------------------------------------------

// The dots per inch at which places, sizes and the font are given.
inline constexpr int DesignDpi = 96;

// The window's own data.
struct TWindowDef {
    const char* Name;       // the window's name
    const char* ClassName;  // the name of its class
    const char* Title;      // UTF-8
    int Left, Top;          // its place on the screen at start
    int ClientWidth, ClientHeight;
    const char* FontFace;  // the window font, which every control uses
    int FontPoints;
};

// fmMain: a fixed-size dialog with an empty title, opened at 337, 178.
inline constexpr TWindowDef MainWindowDef = {"fmMain", "TfmMain", "", 337, 178, 434, 221, "MS Sans Serif", 8};

// ----------------------------------------------------------------------------
// Controls
// ----------------------------------------------------------------------------

// The controls, in the order of the tab key, which is their order in
// ControlDefs() and the order in which a shell creates them. The tweaks'
// check boxes stand on the screen in the order of their tops, so
// chbEarthArrow, last here, stands fifth among them.
enum class TControl {
    edAP,
    btnSelectDir,
    chbInventory,
    chbTremble,
    chbDayOnly,
    chbFullEnemyInfo,
    chbAutoreplay,
    chbClanChar,
    chbSolidChat,
    chbMakeBU,
    btnOK,
    btnCancel,
    chbEarthArrow,
};

// Number of controls.
inline constexpr int ControlCount = 13;

// What a control is.
enum class TControlKind { Edit, PushButton, CheckBox };

// A control's place in the window's client area, in pixels at DesignDpi.
struct TPlace {
    int Left, Top, Width, Height;
};

// One control and how it starts.
struct TControlDef {
    TControl Control;
    TControlKind Kind;
    const char* Name;     // edAP, btnOK, chbTremble...
    const char* Caption;  // UTF-8; empty for the edit box, whose text is the install folder
    TPlace Place;
    bool Bold;                    // the window font in bold
    bool Visible;                 // shown with the window
    bool Ticked;                  // a check box ticked at start
    std::optional<TTweak> Tweak;  // the tweak of a tweak's check box
};

// Every control, in tab order, indexed by TControl.
const std::array<TControlDef, ControlCount>& ControlDefs();

// The definition of one control.
const TControlDef& ControlDefOf(TControl control);

// The tweaks in the order in which their check boxes stand on the screen,
// top to bottom.
std::vector<TTweak> TweaksOnScreen();

// ----------------------------------------------------------------------------
// Messages
// ----------------------------------------------------------------------------

// A message box of the window: its text and caption (UTF-8), always with the
// error icon and a single OK button.
struct TMessage {
    std::string Text;
    std::string Caption;
};

// The caption of the folder chooser.
inline constexpr const char* FolderChooserCaption = "Папка Дольмена";

// A failure's message as the standard failure report shows it: with a "."
// appended when its last character sorts after "." (so a text ending in "!"
// or ")" stays as it is, one ending in a letter or digit gains a period).
std::string FailureReportText(std::string_view message);

// The application's title for its program file's name (UTF-8, no folder): the
// name up to its first ".", every letter after the first in lower case
// ("Dolmentweaks" for "DolmenTweaks.exe"). Letters are those of windows-1251,
// Latin and Cyrillic; other characters stay as they are.
std::string ApplicationTitle(std::string_view programFileName);

// The standard failure report of a failure (its UTF-8 what()): the report's
// text, and the application's title as caption.
TMessage FailureReport(const std::exception& failure, std::string_view programFileName);

// ----------------------------------------------------------------------------
// The shell
// ----------------------------------------------------------------------------

// What the model asks of the toolkit's window. Controls are named by TControl;
// texts are UTF-8.
class IWindowShell {
public:
    virtual ~IWindowShell() = default;

    // The text of the edit box.
    virtual std::string Text(TControl control) const = 0;
    // Replaces the text of the edit box.
    virtual void SetText(TControl control, const std::string& text) = 0;
    // True when the check box is ticked.
    virtual bool IsTicked(TControl control) const = 0;
    // Closes the window, which ends the program.
    virtual void Close() = 0;

    // Shows the message box, application-modal, and waits for it.
    virtual void ShowMessage(const TMessage& message) = 0;
    // Opens the folder chooser with the caption, on the initial folder (none
    // when empty); gives the confirmed folder's path, or none when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& initial) = 0;
    // The client's install folder as the platform finds it, or the empty text.
    virtual std::string InstallFolder() = 0;
    // The name of the running program's file, without its folder.
    virtual std::string ProgramFileName() const = 0;
};

// ----------------------------------------------------------------------------
// The model
// ----------------------------------------------------------------------------

// What the window does, on the state of the shell's controls.
class TWindowModel {
public:
    // The model of the shell's window; the shell outlives it.
    explicit TWindowModel(IWindowShell& shell) : Shell_(shell) {}

    // Fills edAP with the install folder; the shell calls it once its
    // controls stand.
    void Start();
    // A click of a control: the buttons' handlers below, nothing for the
    // others. A failure that leaves a handler goes to the standard failure
    // report, and the window stays open.
    void Click(TControl control);

    // ---- Click handlers ----

    // Runs the tweaks; closes the window when the run finished.
    void btnOKClick();
    // Opens the folder chooser on edAP's folder: the text trimmed of
    // characters 0 to 32 when it names an existing directory, else none. A
    // confirmed folder replaces edAP's text; cancelling leaves it untouched.
    void btnSelectDirClick();
    // Closes the window, touching no file.
    void btnCancelClick();

    // ---- The run ----

    // The run's inputs as the controls hold them.
    TTweakInputs Inputs() const;
    // The tweak run: false when the folder check failed (after the folder
    // message, with an empty caption), true when every ticked step finished;
    // a step's failure is raised.
    bool RunTweaks();

    // Shows the standard failure report of the failure.
    void ReportFailure(const std::exception& failure);

private:
    IWindowShell& Shell_;
};

}  // namespace DolmenTweaks
