// The settings window fmMain as every toolkit shows it.
#include "fMain/WindowModel.h"

#include <algorithm>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlStream.h"
#include "fMain/Trim.h"

namespace DolmenTweaks {

namespace {

// ---- Controls ----

// A control that is no tweak's check box.
TControlDef Control(TControl control, TControlKind kind, const char* name, const char* caption, TPlace place, bool bold,
                    bool visible = true) {
    return {control, kind, name, caption, place, bold, visible, false, std::nullopt};
}

// A tweak's check box: bold, named, captioned and ticked at start as its
// tweak's row says.
TControlDef TweakBox(TControl control, TTweak tweak, TPlace place) {
    const TTweakDef& def = TweakDefOf(tweak);
    // The start tick comes from the initial selection, not from the tweak's row, which holds the
    // name and caption only.
    const bool ticked = TTweakSelection::Initial()[tweak];
    return {control, TControlKind::CheckBox, def.CheckBox, def.Caption, place, true, true, ticked, tweak};
}

}  // namespace

const std::array<TControlDef, ControlCount>& ControlDefs() {
    using enum TControl;
    using enum TControlKind;
    // The rows must stand in the order of TControl, because ControlDefOf turns the enum value
    // straight into an index. A row out of place would give one control the name, place and tweak
    // of another. That is why chbEarthArrow comes last here although its top, 109, lies between 88
    // and 130.
    static const std::array<TControlDef, ControlCount> defs = {
        Control(edAP, Edit, "edAP", "", {1, 3, 409, 21}, false),
        Control(btnSelectDir, PushButton, "btnSelectDir", "...", {410, 3, 22, 22}, false),
        TweakBox(chbInventory, TTweak::Inventory, {1, 26, 432, 17}),
        TweakBox(chbTremble, TTweak::Tremble, {1, 46, 432, 17}),
        TweakBox(chbDayOnly, TTweak::DayOnly, {1, 67, 432, 17}),
        TweakBox(chbFullEnemyInfo, TTweak::FullEnemyInfo, {1, 88, 432, 17}),
        TweakBox(chbAutoreplay, TTweak::Autoreplay, {1, 130, 432, 17}),
        TweakBox(chbClanChar, TTweak::ClanChar, {1, 150, 432, 17}),
        TweakBox(chbSolidChat, TTweak::SolidChat, {1, 171, 432, 17}),
        Control(chbMakeBU, CheckBox, "chbMakeBU", "Создавать резервные копии", {1, 195, 260, 25}, true, false),
        Control(btnOK, PushButton, "btnOK", "OK", {283, 195, 75, 25}, true),
        Control(btnCancel, PushButton, "btnCancel", "Cancel", {359, 195, 75, 25}, true),
        TweakBox(chbEarthArrow, TTweak::EarthArrow, {1, 109, 432, 17}),
    };
    return defs;
}

const TControlDef& ControlDefOf(TControl control) {
    // No range check: the value must be one of the enumerators.
    return ControlDefs()[static_cast<size_t>(control)];
}

std::vector<TTweak> TweaksOnScreen() {
    // Pointers into the static table, which stays in place until the program ends, so sorting
    // moves pointers and leaves the tab order alone.
    std::vector<const TControlDef*> boxes;
    for (const TControlDef& def : ControlDefs()) {
        if (def.Tweak) boxes.push_back(&def);
    }
    // The tops 26, 46, 67, 88, 130, 150, 171, 109 sort 109 into fifth place, between FullEnemyInfo
    // and Autoreplay. Boxes with equal tops would keep their table order.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const TControlDef* a, const TControlDef* b) { return a->Place.Top < b->Place.Top; });
    std::vector<TTweak> tweaks;
    for (const TControlDef* box : boxes)
        tweaks.push_back(*box->Tweak);
    return tweaks;
}

// ---- Messages ----

std::string FailureReportText(std::string_view message) {
    std::string text(message);
    // The bytes of a character beyond ASCII all sort after ".", as the character does.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::string ApplicationTitle(std::string_view programFileName) {
    // Without a "." find gives npos and the whole name is kept; a name that begins with "." gives
    // an empty title. The work is done in UTF-16 so that index 1 is the second letter even when
    // the first is Cyrillic, which takes two bytes in UTF-8.
    std::u16string title = AnsiXml::Utf8ToUtf16(programFileName.substr(0, programFileName.find('.')));
    for (size_t i = 1; i < title.size(); ++i) {
        char byte = 0;
        if (!AnsiXml::UnicodeToCp1251(title[i], byte)) continue;
        const char lower = static_cast<char>(AnsiXml::LowerCase1251(static_cast<unsigned char>(byte)));
        title[i] = AnsiXml::Cp1251ToUtf16(std::string_view(&lower, 1)).front();
    }
    return AnsiXml::Utf16ToUtf8(title);
}

TMessage FailureReport(const std::exception& failure, std::string_view programFileName) {
    return {FailureReportText(failure.what()), ApplicationTitle(programFileName)};
}

// ---- The model ----

void TWindowModel::Start() {
    Shell_.SetText(TControl::edAP, Shell_.InstallFolder());
}

void TWindowModel::Click(TControl control) {
    try {
        switch (control) {
            case TControl::btnOK:
                btnOKClick();
                break;
            case TControl::btnSelectDir:
                btnSelectDirClick();
                break;
            case TControl::btnCancel:
                btnCancelClick();
                break;
            default:
                break;  // the check boxes tick themselves
        }
    } catch (const std::exception& failure) {
        // The report is where a handler's failure ends: the user reads it and
        // the window stays open for another try.
        ReportFailure(failure);
    }
}

void TWindowModel::btnOKClick() {
    // When a step throws, Close is skipped and the exception travels on to Click, which reports
    // it.
    if (RunTweaks()) Shell_.Close();
}

void TWindowModel::btnSelectDirClick() {
    // The trimmed text serves the folder check and the chooser only; edAP keeps what the user
    // typed unless a folder is confirmed.
    std::string initial = TrimControls(Shell_.Text(TControl::edAP));
    if (!AnsiXml::DirectoryExists(initial)) initial.clear();
    if (const std::optional<std::string> chosen = Shell_.ChooseFolder(FolderChooserCaption, initial)) {
        Shell_.SetText(TControl::edAP, *chosen);
    }
}

void TWindowModel::btnCancelClick() {
    Shell_.Close();
}

TTweakInputs TWindowModel::Inputs() const {
    TTweakInputs inputs;
    // The text goes into the inputs as typed, without the trimming that btnSelectDirClick does.
    inputs.FolderText = Shell_.Text(TControl::edAP);
    for (const TControlDef& def : ControlDefs()) {
        if (def.Tweak) inputs.Tweaks[*def.Tweak] = Shell_.IsTicked(def.Control);
    }
    // This box belongs to no tweak, so the loop passes it by. It starts hidden and unticked, yet
    // it is read here, so a shell must be able to answer for it.
    inputs.MakeBackups = Shell_.IsTicked(TControl::chbMakeBU);
    return inputs;
}

bool TWindowModel::RunTweaks() {
    // The namespace is needed: the bare name would find this method instead of the free function.
    // Inputs() is evaluated before the run starts, so the run works on the controls' state at the
    // click.
    return DolmenTweaks::RunTweaks(Inputs(), [this](const std::string& text) { Shell_.ShowMessage({text, ""}); });
}

void TWindowModel::ReportFailure(const std::exception& failure) {
    Shell_.ShowMessage(FailureReport(failure, Shell_.ProgramFileName()));
}

}  // namespace DolmenTweaks
