// The settings window's model, on a stand-in shell: the window and its
// controls, what OK, Cancel and "..." do, and the standard failure report.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AnsiXml/XmlStream.h"
#include "TweakTestKit.h"
#include "fMain/WindowModel.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// The folder message of a failed folder check.
const std::string FolderMessage = "Не удалось найти путь к файлам 3D-клиента!";

// ---- A shell without a toolkit ----

// Controls as plain state; records every message, folder choice and close.
class TFakeShell final : public IWindowShell {
public:
    // One folder chooser opened.
    struct TChoice {
        std::string Caption;
        // The folder the chooser is asked to start on; empty when the model has none to offer.
        std::string Initial;
    };

    std::string Folder;                         // what InstallFolder gives
    std::string FileName = "DolmenTweaks.exe";  // what ProgramFileName gives
    std::optional<std::string> Chosen;          // what the chooser gives; none: cancelled
    std::function<void()> BeforeChoosing;       // runs as the chooser opens (a failure, say)
    // Holds just the controls whose text has been set; the others read as empty.
    std::map<TControl, std::string> Texts;
    std::map<TControl, bool> Ticks;
    // In the order shown, and kept until a test clears them.
    std::vector<TMessage> Messages;
    std::vector<TChoice> Choices;
    // A count rather than a flag, so that closing twice would be noticed.
    int Closes = 0;

    // The controls as they start.
    TFakeShell() {
        // Gives every control an entry, also those that aren't check boxes, because IsTicked reads
        // with at(), which throws for a missing key.
        for (const TControlDef& def : ControlDefs())
            Ticks[def.Control] = def.Ticked;
    }

    std::string Text(TControl control) const override {
        // Uses find because operator[] would insert an entry and can't be called on a const map.
        const auto found = Texts.find(control);
        return found == Texts.end() ? std::string() : found->second;
    }
    void SetText(TControl control, const std::string& text) override { Texts[control] = text; }
    bool IsTicked(TControl control) const override { return Ticks.at(control); }
    void Close() override { ++Closes; }
    void ShowMessage(const TMessage& message) override { Messages.push_back(message); }
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& initial) override {
        // Recorded before the hook runs, so a chooser that fails still counts as opened.
        Choices.push_back({caption, initial});
        // The hook is empty unless a test sets it, and calling an empty std::function would throw.
        // An exception from the hook leaves through here into the model's click handler.
        if (BeforeChoosing) BeforeChoosing();
        return Chosen;
    }
    std::string InstallFolder() override { return Folder; }
    std::string ProgramFileName() const override { return FileName; }
};

// A model on a fake shell.
class WindowModel : public ::testing::Test {
protected:
    // Has to stay above Model: members are built in the order of declaration, and Model is
    // constructed with this shell. GoogleTest creates a new fixture for each test, so records and
    // ticks start afresh.
    TFakeShell Shell;
    TWindowModel Model{Shell};

    // Writes the state directly, as if the user had typed the text; no click or other model call
    // is involved.
    void SetFolder(const std::string& text) { Shell.Texts[TControl::edAP] = text; }
    std::string FolderText() const { return Shell.Text(TControl::edAP); }
};

// ---- The window and its controls ----

TEST(WindowLayout, TheWindowIsFmMainAtItsStartPlace) {
    // The names are compared as text, not as pointers, and the numbers are exact, so a change of
    // the window's layout has to be made here as well.
    EXPECT_STREQ(MainWindowDef.Name, "fmMain");
    EXPECT_STREQ(MainWindowDef.ClassName, "TfmMain");
    EXPECT_STREQ(MainWindowDef.Title, "");
    EXPECT_EQ(MainWindowDef.Left, 337);
    EXPECT_EQ(MainWindowDef.Top, 178);
    EXPECT_EQ(MainWindowDef.ClientWidth, 434);
    EXPECT_EQ(MainWindowDef.ClientHeight, 221);
    EXPECT_STREQ(MainWindowDef.FontFace, "MS Sans Serif");
    EXPECT_EQ(MainWindowDef.FontPoints, 8);
    EXPECT_EQ(DesignDpi, 96);
}

TEST(WindowLayout, ControlsStandInTabOrderAsTheWindowShowsThem) {
    using enum TControlKind;
    struct TExpected {
        const char* Name;
        TControlKind Kind;
        const char* Caption;
        TPlace Place;
        bool Bold;
        bool Visible;
        bool Ticked;
        // Empty for the controls that stand for no tweak, among them chbMakeBU, which is a check
        // box all the same.
        std::optional<TTweak> Tweak;
    };
    // clang-format off
    const TExpected expected[] = {
        {"edAP",             Edit,       "",                                                          {1, 3, 409, 21},    false, true,  false, std::nullopt},
        {"btnSelectDir",     PushButton, "...",                                                       {410, 3, 22, 22},   false, true,  false, std::nullopt},
        {"chbInventory",     CheckBox,   "растягивающаяся котомка",                                   {1, 26, 432, 17},   true,  true,  true,  TTweak::Inventory},
        {"chbTremble",       CheckBox,   "убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\"", {1, 46, 432, 17}, true,  true,  true,  TTweak::Tremble},
        {"chbDayOnly",       CheckBox,   "всегда день",                                               {1, 67, 432, 17},   true,  true,  true,  TTweak::DayOnly},
        {"chbFullEnemyInfo", CheckBox,   "отображение полного названия клана в лупе",                 {1, 88, 432, 17},   true,  true,  true,  TTweak::FullEnemyInfo},
        {"chbAutoreplay",    CheckBox,   "автоответ",                                                 {1, 130, 432, 17},  true,  true,  false, TTweak::Autoreplay},
        {"chbClanChar",      CheckBox,   "кнопка привата в клановом",                                 {1, 150, 432, 17},  true,  true,  true,  TTweak::ClanChar},
        {"chbSolidChat",     CheckBox,   "отключение кликов сквозь чат",                              {1, 171, 432, 17},  true,  true,  true,  TTweak::SolidChat},
        {"chbMakeBU",        CheckBox,   "Создавать резервные копии",                                 {1, 195, 260, 25},  true,  false, false, std::nullopt},
        {"btnOK",            PushButton, "OK",                                                        {283, 195, 75, 25}, true,  true,  false, std::nullopt},
        {"btnCancel",        PushButton, "Cancel",                                                    {359, 195, 75, 25}, true,  true,  false, std::nullopt},
        {"chbEarthArrow",    CheckBox,   "стрела света вместо каменной стрелы",                       {1, 109, 432, 17},  true,  true,  true,  TTweak::EarthArrow},
    };
    // clang-format on
    ASSERT_EQ(std::size(expected), ControlDefs().size());
    // The sizes were asserted equal just before, so the index is valid in both tables. That
    // assertion ends the test on a mismatch instead of letting the loop run on.
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TExpected& e = expected[i];
        const TControlDef& def = ControlDefs()[i];
        SCOPED_TRACE(e.Name);
        // A control's enum value has to be its position in the table. Inserting a row in one place
        // but not in the other breaks this.
        EXPECT_EQ(static_cast<size_t>(def.Control), i);
        // The lookup must return the row itself, not an equal copy.
        EXPECT_EQ(&ControlDefOf(def.Control), &def);
        EXPECT_STREQ(def.Name, e.Name);
        EXPECT_EQ(def.Kind, e.Kind);
        EXPECT_STREQ(def.Caption, e.Caption);
        // The place is compared field by field, so a failure names the coordinate that is off.
        EXPECT_EQ(def.Place.Left, e.Place.Left);
        EXPECT_EQ(def.Place.Top, e.Place.Top);
        EXPECT_EQ(def.Place.Width, e.Place.Width);
        EXPECT_EQ(def.Place.Height, e.Place.Height);
        EXPECT_EQ(def.Bold, e.Bold);
        EXPECT_EQ(def.Visible, e.Visible);
        EXPECT_EQ(def.Ticked, e.Ticked);
        EXPECT_EQ(def.Tweak, e.Tweak);
    }
}

// The order follows Place.Top, not the control table or the run. EarthArrow is the last control,
// but its top of 109 puts it between FullEnemyInfo at 88 and Autoreplay at 130; Inventory at 26
// comes before Tremble at 46, although Tremble runs first.
TEST(WindowLayout, TheTweaksStandOnTheScreenByTheTopsOfTheirBoxes) {
    const std::vector<TTweak> expected = {TTweak::Inventory,     TTweak::Tremble,    TTweak::DayOnly,
                                          TTweak::FullEnemyInfo, TTweak::EarthArrow, TTweak::Autoreplay,
                                          TTweak::ClanChar,      TTweak::SolidChat};
    EXPECT_EQ(TweaksOnScreen(), expected);
}

// ---- Start and the run's inputs ----

TEST_F(WindowModel, StartFillsTheFolderFromThePlatform) {
    // The trailing backslash must survive: Start puts the shell's folder into the edit unchanged
    // and shows no message.
    Shell.Folder = "C:\\Игры\\Dolmen\\";
    Model.Start();
    EXPECT_EQ(FolderText(), "C:\\Игры\\Dolmen\\");
    EXPECT_TRUE(Shell.Messages.empty());
}

TEST_F(WindowModel, InputsAreTheControlsState) {
    // Read before a box is touched, so these are the ticks from ControlDefs. They have to agree
    // with TTweakSelection::Initial(), a second source of the same defaults; a new default must be
    // changed in both.
    const TTweakInputs initial = Model.Inputs();
    for (int tweak = 0; tweak < TweakCount; ++tweak)
        EXPECT_EQ(initial.Tweaks.Ticked[tweak], TTweakSelection::Initial().Ticked[tweak]) << tweak;
    EXPECT_FALSE(initial.MakeBackups);

    // Each box gives its own tweak.
    for (const TControlDef& box : ControlDefs()) {
        // The edit, the buttons and chbMakeBU carry no tweak and have no slot to check.
        if (!box.Tweak) continue;
        SCOPED_TRACE(box.Name);
        // Ticks this one box and clears the others, including chbMakeBU, which is why MakeBackups
        // is expected to be false below.
        for (const TControlDef& other : ControlDefs())
            Shell.Ticks[other.Control] = other.Control == box.Control;
        const TTweakInputs inputs = Model.Inputs();
        // Looks at every slot, not just the ticked one, so two boxes with swapped tweaks are
        // caught, as is a box that sets two.
        for (int tweak = 0; tweak < TweakCount; ++tweak)
            EXPECT_EQ(inputs.Tweaks.Ticked[tweak], tweak == static_cast<int>(*box.Tweak)) << tweak;
        EXPECT_FALSE(inputs.MakeBackups);
    }
    Shell.Ticks[TControl::chbMakeBU] = true;
    // The blanks at both ends are there to show that Inputs leaves the text alone.
    SetFolder("  C:\\Игры\\Dolmen ");
    EXPECT_TRUE(Model.Inputs().MakeBackups);
    EXPECT_EQ(Model.Inputs().FolderText, "  C:\\Игры\\Dolmen ");  // as typed: the run trims it
}

// ---- OK ----

TEST_F(WindowModel, OkWithoutAFolderShowsTheFolderMessageAndStaysOpen) {
    const TTempFolder temp;
    // No text, blanks alone, a path that doesn't exist, and a path that exists but is a file: each
    // counts as no folder.
    const std::string folders[] = {"", "   ", (temp.Path() / "missing").string(),
                                   (SampleClient() / "data" / "xml" / "effects.xml").string()};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        // Messages pile up in the shell; clearing them makes the count below that of this folder
        // alone.
        Shell.Messages.clear();
        SetFolder(folder);
        Model.Click(TControl::btnOK);
        // Has to be an ASSERT, because the next lines index the first message.
        ASSERT_EQ(Shell.Messages.size(), 1u);
        EXPECT_EQ(Shell.Messages[0].Text, FolderMessage);
        // The folder message has an empty caption, unlike the failure report, which carries the
        // application's title.
        EXPECT_EQ(Shell.Messages[0].Caption, "");
        // The text stays as typed, blanks included, so that the user can correct it.
        EXPECT_EQ(FolderText(), folder);
    }
    // Checked once after the loop, as the count covers the clicks for all the folders.
    EXPECT_EQ(Shell.Closes, 0);
}

TEST_F(WindowModel, OkOnTheSampleClientEditsItsFilesAndCloses) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // Surrounds the path with a blank in front and a backslash and a tab behind, which the run has
    // to cope with before it looks for the files.
    SetFolder(" " + client.string() + "\\\t");
    Model.Click(TControl::btnOK);
    // The streamed text is evaluated only when the check fails, and then there is a first message
    // to index.
    EXPECT_TRUE(Shell.Messages.empty()) << Shell.Messages[0].Text;
    EXPECT_EQ(Shell.Closes, 1);
    // The boxes still have their initial ticks, so the result must match the tree expected for the
    // default selection, with Autoreplay left out.
    EXPECT_EQ(ReadTree(client), ReadTree(ExpectedClient("default")));
}

TEST_F(WindowModel, AFailingRunShowsTheFailureReportAndStaysOpen) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // Inventory is the second tweak of the run. Without its file the run fails after Tremble, the
    // first, has already edited effects.xml.
    const fs::path inventory = ClientFile(client, "interface/new/inventory.xml");
    fs::remove(inventory);
    // Taken before the click, as the comparison at the end needs the untouched bytes.
    const std::string effectsBefore = ReadBytes(ClientFile(client, "xml/effects.xml"));
    SetFolder(client.string());

    Model.Click(TControl::btnOK);
    ASSERT_EQ(Shell.Messages.size(), 1u);
    const TMessage& report = Shell.Messages[0];
    // The part up to here is fixed; the reason that follows comes from the system and varies with
    // platform and language. The test therefore checks this start, that something follows, and the
    // final period.
    const std::string start = "Cannot open file \"" + AnsiXml::ExpandFileName(inventory.string()) + "\". ";
    EXPECT_EQ(report.Text.rfind(start, 0), 0u) << report.Text;
    // At least two characters must follow, so a report that has just the period and no reason
    // fails.
    EXPECT_GT(report.Text.size(), start.size() + 1);
    EXPECT_EQ(report.Text.back(), '.');
    EXPECT_EQ(report.Caption, "Dolmentweaks");

    EXPECT_EQ(Shell.Closes, 0);
    EXPECT_EQ(FolderText(), client.string());
    // A failing run doesn't roll back: what earlier tweaks saved remains on disk, and the window
    // stays open for another attempt.
    EXPECT_NE(ReadBytes(ClientFile(client, "xml/effects.xml")), effectsBefore);  // step 1 stays saved
}

// ---- Cancel and the other controls ----

TEST_F(WindowModel, CancelClosesTouchingNoFile) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // A valid folder is set on purpose, so that a run started by mistake would change the copy and
    // show up in the comparison below.
    SetFolder(client.string());
    Model.Click(TControl::btnCancel);
    EXPECT_EQ(Shell.Closes, 1);
    EXPECT_TRUE(Shell.Messages.empty());
    EXPECT_EQ(ReadTree(client), ReadTree(SampleClient()));
}

TEST_F(WindowModel, ClicksOfTheEditAndTheCheckBoxesDoNothing) {
    // Blanks make a run visible: if one of these clicks started it, a message would appear.
    SetFolder("  ");
    for (const TControlDef& def : ControlDefs()) {
        // The push buttons are left out, since they are the controls that act on a click.
        if (def.Kind == TControlKind::PushButton) continue;
        Model.Click(def.Control);
    }
    EXPECT_EQ(Shell.Closes, 0);
    EXPECT_TRUE(Shell.Messages.empty());  // OK would have shown the folder message
    EXPECT_TRUE(Shell.Choices.empty());
}

// ---- The folder chooser ----

TEST_F(WindowModel, FolderChooserStartsOnAnExistingFolderOnly) {
    const TTempFolder temp;
    struct TCase {
        std::string Text;
        std::string Initial;
    };
    // The chooser gets the trimmed text when that names an existing folder, and an empty string
    // otherwise. A file or a missing path isn't replaced by its parent folder.
    const TCase cases[] = {
        {" \t" + temp.Text() + "  ", temp.Text()},
        {(temp.Path() / "missing").string(), ""},
        {(SampleClient() / "data" / "xml" / "effects.xml").string(), ""},  // a file
        {"", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Leaves just the choice of this case to be counted and indexed below.
        Shell.Choices.clear();
        SetFolder(c.Text);
        // Shell.Chosen is still empty, so every one of these choosers ends as cancelled.
        Model.Click(TControl::btnSelectDir);
        ASSERT_EQ(Shell.Choices.size(), 1u);
        EXPECT_EQ(Shell.Choices[0].Caption, "Папка Дольмена");
        EXPECT_EQ(Shell.Choices[0].Initial, c.Initial);
        EXPECT_EQ(FolderText(), c.Text);  // cancelled: untouched, also untrimmed
    }
    EXPECT_TRUE(Shell.Messages.empty());
}

TEST_F(WindowModel, AConfirmedFolderReplacesTheText) {
    // Two of the three are roots that end in a separator, which must be kept: the chosen path goes
    // into the edit exactly as the shell returns it.
    for (const std::string chosen : {"C:\\Игры\\Dolmen", "D:\\", "/"}) {
        // Set anew for each path, so that a click without effect can't pass on the text of the
        // round before.
        SetFolder("  old text ");
        Shell.Chosen = chosen;
        Model.Click(TControl::btnSelectDir);
        EXPECT_EQ(FolderText(), chosen);
    }
    EXPECT_EQ(Shell.Closes, 0);
}

TEST_F(WindowModel, AFailureInAHandlerGoesToTheReport) {
    // A name without an extension, unlike the shell's default, shows that the caption really comes
    // from ProgramFileName.
    Shell.FileName = "dolmen-tweaks";
    Shell.BeforeChoosing = [] { throw ETweakError("Папка недоступна"); };
    SetFolder("old");
    // The exception thrown in the chooser must be caught inside Click; if it escaped, GoogleTest
    // would fail the test here.
    Model.Click(TControl::btnSelectDir);
    ASSERT_EQ(Shell.Messages.size(), 1u);
    // The period isn't part of the thrown message: the report adds it, as the last letter sorts
    // after a period.
    EXPECT_EQ(Shell.Messages[0].Text, "Папка недоступна.");
    EXPECT_EQ(Shell.Messages[0].Caption, "dolmen-tweaks");
    // The failure comes before a folder is returned, so the edit keeps its old text.
    EXPECT_EQ(FolderText(), "old");
    EXPECT_EQ(Shell.Closes, 0);
}

// ---- The standard failure report ----

TEST(FailureReport, TextGainsAPeriodWhenItsLastCharacterSortsAfterOne) {
    struct TCase {
        const char* Message;
        const char* Shown;
    };
    // The last character is compared with the period, code 46. The slash (47), the digits (from
    // 48), the colon (58) and the letters lie above it and gain a period; the quote (34), the
    // closing bracket (41), the comma (44) and the dash (45) lie below and don't. A message that
    // ends in a period, or is empty, stays as it is.
    const TCase cases[] = {
        {"Cannot open file \"C:\\a.xml\". File not found", "Cannot open file \"C:\\a.xml\". File not found."},
        {"Кончается буквой я", "Кончается буквой я."},
        {"Кончается на 7", "Кончается на 7."},
        {"at:", "at:."},
        {"a slash/", "a slash/."},
        {"Не удалось найти путь!", "Не удалось найти путь!"},
        {"Ошибка (в строке)", "Ошибка (в строке)"},
        {"file \"x\"", "file \"x\""},
        {"Уже с точкой.", "Уже с точкой."},
        {"a comma,", "a comma,"},
        {"a dash-", "a dash-"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FailureReportText(c.Message), c.Shown) << c.Message;
}

TEST(FailureReport, TitleIsTheFileNameUpToItsFirstDotWithLaterLettersInLowerCase) {
    struct TCase {
        const char* FileName;
        const char* Title;
    };
    // "DOLMEN.TWEAKS.EXE" is cut at the first dot, not the last, and becomes "Dolmen"; ".hidden"
    // has nothing before its dot and gives an empty title. Lower case reaches Cyrillic, including
    // Ё, which stands apart from the run А to Я in the code tables. In "DÉJÀ" the J alone changes,
    // since É and À aren't in windows-1251.
    const TCase cases[] = {
        {"DolmenTweaks.exe", "Dolmentweaks"},
        {"DOLMEN.TWEAKS.EXE", "Dolmen"},
        {"dolmenTweaks.exe", "dolmentweaks"},  // the first letter stays as it is
        {"dolmen-tweaks", "dolmen-tweaks"},
        {"NoExtension", "Noextension"},
        {"ИГРА.exe", "Игра"},
        {"ЖЁЛТЫЙ.exe", "Жёлтый"},
        {"DÉJÀ.exe", "DÉjÀ"},  // letters beyond windows-1251 stay
        {".hidden", ""},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ApplicationTitle(c.FileName), c.Title) << c.FileName;
}

TEST(FailureReport, ShowsTheReportTextUnderTheApplicationsTitle) {
    // Joins the two rules tested above: the period goes to the exception's message, and the title
    // is made from the file name.
    const TMessage report = FailureReport(ETweakError("Элемент не найден"), "DolmenTweaks.exe");
    EXPECT_EQ(report.Text, "Элемент не найден.");
    EXPECT_EQ(report.Caption, "Dolmentweaks");
}

}  // namespace
