// The settings window under QTest on the offscreen platform: that it shows the
// window model faithfully (every control with its caption, place and state),
// that its clicks reach the model and its messages reach the platform, and
// what Tab, Enter and Escape do.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "ClientCopy.h"
#include "FakePlatform.h"
#include "fMain/WindowModel.h"
#include "fMain/qt/QtPlatform.h"
#include "fMain/qt/SettingsWindow.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksQtTest;

// The folder message, as the user reads it.
const QString FolderMessageText = QStringLiteral("Не удалось найти путь к файлам 3D-клиента!");

// ---- Helpers ----

// The window's control of that name; a missing control ends the run.
template <class Control = QWidget>
Control* Find(const QWidget& window, const char* name) {
    // The search goes through all levels below the window and needs both the object name and the
    // class to match, so a control of the right name but another class also ends the run. qFatal
    // aborts the process, which is why callers use the result without a null check.
    Control* control = window.findChild<Control*>(QLatin1String(name));
    if (!control) qFatal("no control %s", name);
    return control;
}

// Shows the window and makes it the active one; false when that fails.
bool ShowActive(QWidget& window) {
    // Activation is asked for after showing, then waited for, since it arrives as an event. The
    // tests on focus and keys need it: QApplication::focusWidget() gives null while no window of
    // the program is active.
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The name of a widget, or "(none)".
QString NameOf(const QWidget* widget) {
    // Null is turned into a text so that a lost focus shows up as a failed comparison instead of a
    // crash.
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

// What differs between two file trees, or the empty text.
QString TreeDifference(const std::map<std::string, std::string>& actual,
                       const std::map<std::string, std::string>& expected) {
    // This pass finds files that are missing or changed and stops at the first one, in path order
    // because the map is sorted.
    for (const auto& [path, bytes] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) return QString::fromStdString("missing " + path);
        if (found->second != bytes) return QString::fromStdString("differs " + path);
    }
    // Contents were compared above, so only paths that exist in the actual tree alone are left to
    // find, such as a stray backup file.
    for (const auto& entry : actual) {
        if (!expected.count(entry.first)) return QString::fromStdString("unexpected " + entry.first);
    }
    return {};
}

// The texts of the messages shown, one a line.
QString TextsOf(const std::vector<TFakePlatform::TMessage>& messages) {
    // The joined text serves as the failure message of a QVERIFY2, so an unexpected box shows what
    // it said.
    QStringList texts;
    for (const TFakePlatform::TMessage& message : messages)
        texts << message.Text;
    return texts.join(QLatin1Char('\n'));
}

// The desktop platform with no install folder, so no prefix is read.
class TDesktopWithoutFolder : public TDesktopPlatform {
public:
    // No folder: the window starts empty.
    QString InstallFolder() override { return {}; }
};

}  // namespace

// ---- Tests ----

class TSettingsWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name before the first test; a failure here keeps the tests
    // from running.
    void initTestCase();
    void WindowIsFixedAtItsPlace();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it: the first
    // builds the rows, the second runs once for each row. Renaming one of them alone breaks the
    // pair.
    void ControlsShowTheModel_data();
    void ControlsShowTheModel();
    void TabVisitsTheControlsInOrder();
    void TicksAndTheFolderReachTheModel();
    void OkWithoutAFolderShowsTheFolderMessage_data();
    void OkWithoutAFolderShowsTheFolderMessage();
    void OkOnTheClientEditsItAndCloses_data();
    void OkOnTheClientEditsItAndCloses();
    void FailingRunShowsTheFailureReport();
    void CancelClosesTouchingNoFile();
    void EnterAndEscapeDoNothing_data();
    void EnterAndEscapeDoNothing();
    void FolderChooserSetsOnlyAConfirmedFolder_data();
    void FolderChooserSetsOnlyAConfirmedFolder();
    void RealMessageBoxShowsTheFolderMessage();
    void RealFolderChooserGivesTheChosenFolder_data();
    void RealFolderChooserGivesTheChosenFolder();
};

void TSettingsWindowTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QApplication::setQuitOnLastWindowClosed(false);  // the tests close many windows
    // The last two tests look for the dialogs among Qt's own widgets and click or type into them,
    // which a native dialog would not allow.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void TSettingsWindowTest::WindowIsFixedAtItsPlace() {
    // The platform is declared before the window so that it is destroyed after it. The tests that
    // follow keep the same order.
    TFakePlatform platform;
    TfmMain window(platform);
    // Window and button face get clearly different colours, so the pixel read at the end tells
    // which of the two paints the background.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 200));
    palette.setColor(QPalette::Button, QColor(200, 0, 0));
    window.setPalette(palette);
    QVERIFY(ShowActive(window));

    // Sizes and places are compared below as plain pixels with the numbers of the definition, so
    // another resolution is reported here first.
    QCOMPARE(window.logicalDpiX(), 96);
    QCOMPARE(window.logicalDpiY(), 96);
    const QSize size(MainWindowDef.ClientWidth, MainWindowDef.ClientHeight);
    QCOMPARE(window.objectName(), QString::fromUtf8(MainWindowDef.Name));
    QCOMPARE(window.windowTitle(), QString::fromUtf8(MainWindowDef.Title));
    QCOMPARE(window.pos(), QPoint(MainWindowDef.Left, MainWindowDef.Top));
    QCOMPARE(window.size(), size);
    // A resize from code must have no effect either; 600 by 400 is only a size to be refused.
    window.resize(600, 400);
    QCOMPARE(window.size(), size);
    QCOMPARE(window.font().family(), QString::fromUtf8(MainWindowDef.FontFace));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // The background is the button face: below the hidden backup box nothing else paints.
    QCOMPARE(window.grab().toImage().pixelColor(100, 210), QColor(200, 0, 0));
    // One lookup is expected for the whole test: showing, resizing and painting must not ask for
    // the install folder again.
    QCOMPARE(platform.Lookups, 1);
}

void TSettingsWindowTest::ControlsShowTheModel_data() {
    QTest::addColumn<int>("control");
    // The rows come from the model's own table, so a control added there is tested without a
    // change here. The column carries the enum as an int, which the test casts back.
    for (const TControlDef& def : ControlDefs())
        QTest::newRow(def.Name) << static_cast<int>(def.Control);
}

void TSettingsWindowTest::ControlsShowTheModel() {
    QFETCH(int, control);
    const TControlDef& def = ControlDefOf(static_cast<TControl>(control));
    // The kind's number indexes this array unchecked, so a new kind needs its class name added at
    // the matching place.
    const char* const classes[] = {"QLineEdit", "QPushButton", "QCheckBox"};  // by TControlKind

    TFakePlatform platform(QStringLiteral("/games/Dolmen Online 3D/"));
    TfmMain window(platform);
    QVERIFY(ShowActive(window));
    const QWidget* widget = Find(window, def.Name);
    // The lookup by enum and the lookup by object name must lead to the same widget.
    QCOMPARE(widget, window.Control(def.Control));
    QCOMPARE(widget->parentWidget(), &window);
    // This compares the exact class name, so a subclass with its own Q_OBJECT would fail although
    // a cast to the base class would succeed.
    QCOMPARE(widget->metaObject()->className(), classes[static_cast<int>(def.Kind)]);
    // The folder edit shows the platform's install folder, with its trailing slash kept; the other
    // controls show their caption.
    const QString text = def.Control == TControl::edAP ? platform.Folder : QString::fromUtf8(def.Caption);
    // The line edit and the buttons share no base class with a text() method, but each has a
    // "text" property, so one line reads them all.
    QCOMPARE(widget->property("text").toString(), text);
    // The geometry is relative to the parent, so it matches the definition only because the parent
    // was found to be the window itself.
    QCOMPARE(widget->geometry(), QRect(def.Place.Left, def.Place.Top, def.Place.Width, def.Place.Height));
    QCOMPARE(widget->font().bold(), def.Bold);
    QCOMPARE(widget->font().pointSize(), MainWindowDef.FontPoints);
    // isVisible() is true only while the window is shown too, so this check depends on ShowActive
    // above.
    QCOMPARE(widget->isVisible(), def.Visible);
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) QCOMPARE(box->isChecked(), def.Ticked);
    // Enter presses a default or auto-default button of a dialog, so both must be off for the rule
    // that EnterAndEscapeDoNothing tests.
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
}

void TSettingsWindowTest::TabVisitsTheControlsInOrder() {
    TFakePlatform platform;
    TfmMain window(platform);
    QVERIFY(ShowActive(window));
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("edAP"));

    // Tab visits the visible controls in the model's order and skips the
    // hidden backup box, which the declared order holds in its place.
    QStringList declared;
    QStringList visited;
    for (const TControlDef& def : ControlDefs()) {
        declared << QString::fromUtf8(def.Name);
        if (def.Visible) visited << QString::fromUtf8(def.Name);
    }
    declared.removeFirst();  // the chain starts after edAP
    // The first name moves to the end, because the walk starts on edAP and must come back to it:
    // with edAP, A, B the expected stops are A, B, edAP.
    visited.append(visited.takeFirst());
    QStringList seen;
    for (qsizetype i = 0; i < visited.size(); ++i) {
        // Each key goes to the widget that has the focus at that moment, as a user's key press
        // would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen << NameOf(QApplication::focusWidget());
    }
    QCOMPARE(seen, visited);
    // The full circle ended on edAP, so one step back must wrap round to the last visible control.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(NameOf(QApplication::focusWidget()), QStringLiteral("chbEarthArrow"));

    QStringList chain;
    const QWidget* edAP = Find(window, "edAP");
    // The focus chain is a ring that also holds hidden widgets, which Tab passes over. The limit
    // of 50 names stops the walk if it keeps collecting names without meeting edAP again.
    for (QWidget* widget = edAP->nextInFocusChain(); widget != edAP && chain.size() < 50;
         widget = widget->nextInFocusChain()) {
        // The ring may also hold the window itself and widgets nested inside controls; only direct
        // children count as the model's controls.
        if (widget->parentWidget() == &window) chain << widget->objectName();
    }
    QCOMPARE(chain, declared);
}

void TSettingsWindowTest::TicksAndTheFolderReachTheModel() {
    TFakePlatform platform;
    TfmMain window(platform);
    QVERIFY(ShowActive(window));
    for (const TControlDef& box : ControlDefs()) {
        if (!box.Tweak) continue;
        // Just one box is ticked and every other one cleared, the backup box included, so the
        // starting ticks and the previous round have no influence.
        for (const TControlDef& other : ControlDefs()) {
            if (other.Kind == TControlKind::CheckBox) {
                Find<QCheckBox>(window, other.Name)->setChecked(other.Control == box.Control);
            }
        }
        const TTweakInputs inputs = window.Model().Inputs();
        // Checking all the tweaks, not just the ticked one, also catches two boxes wired to each
        // other's tweak: for the box of tweak 2, entry 2 must be true and the rest false.
        for (int tweak = 0; tweak < TweakCount; ++tweak)
            QCOMPARE(inputs.Tweaks.Ticked[tweak], tweak == static_cast<int>(*box.Tweak));
        QVERIFY(!inputs.MakeBackups);
    }
    Find<QCheckBox>(window, "chbMakeBU")->setChecked(true);
    // The text has Cyrillic letters and a trailing blank: the model must receive it as UTF-8 and
    // untrimmed.
    Find<QLineEdit>(window, "edAP")->setText(QStringLiteral("/игры/Dolmen "));
    QVERIFY(window.Model().Inputs().MakeBackups);
    QCOMPARE(window.Model().Inputs().FolderText, std::string("/игры/Dolmen "));
}

void TSettingsWindowTest::OkWithoutAFolderShowsTheFolderMessage_data() {
    QTest::addColumn<QString>("folder");
    // The rows cover no text, blanks only, a path that does not exist, and a path that exists but
    // is a file. All four must end in the same message.
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << " \t  ";
    QTest::newRow("missing folder") << "/no/such/dolmen/folder";
    QTest::newRow("a file") << QString::fromStdString((SampleClient() / "data" / "xml" / "effects.xml").string());
}

void TSettingsWindowTest::OkWithoutAFolderShowsTheFolderMessage() {
    QFETCH(QString, folder);
    TFakePlatform platform(folder);
    TfmMain window(platform);
    QVERIFY(ShowActive(window));

    QTest::mouseClick(Find<QPushButton>(window, "btnOK"), Qt::LeftButton);
    // QCOMPARE wants both sides of the same type, hence the size_t here and the cast to QWidget*
    // below.
    QCOMPARE(platform.Messages.size(), size_t{1});
    const TFakePlatform::TMessage& message = platform.Messages.front();
    QCOMPARE(message.Text, FolderMessageText);
    QCOMPARE(message.Caption, QString());
    QCOMPARE(message.Icon, QMessageBox::Critical);
    QCOMPARE(message.Parent, static_cast<QWidget*>(&window));
    QVERIFY(window.isVisible());
    // The user's text stays as typed, blanks included, ready to be corrected.
    QCOMPARE(Find<QLineEdit>(window, "edAP")->text(), folder);

    // Cancel must still close the window after a failed OK, and without a second message.
    QTest::mouseClick(Find<QPushButton>(window, "btnCancel"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QCOMPARE(platform.Messages.size(), size_t{1});
}

void TSettingsWindowTest::OkOnTheClientEditsItAndCloses_data() {
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    const auto row = [](const char* name, const char* folderName, const char* before, const char* after) {
        QTest::newRow(name) << QString::fromUtf8(folderName) << QString::fromUtf8(before) << QString::fromUtf8(after);
    };
    // The edit holds before, the client's path and after joined together. The first row thus ends
    // in a slash, and the second has blanks on both sides and no slash; both must lead to the same
    // folder.
    row("as found", "client", "", "/");
    row("typed with blanks", "client", "  ", " \t");
    row("Cyrillic folder", "Игры Dolmen", "", "");
}

void TSettingsWindowTest::OkOnTheClientEditsItAndCloses() {
    QFETCH(QString, folderName);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The temporary byte array lives until the end of this statement, long enough for the
    // constructor that reads its characters.
    const TClientCopy client(folderName.toUtf8().constData());
    TFakePlatform platform(before + client.Text() + after);
    TfmMain window(platform);
    QVERIFY(ShowActive(window));

    QTest::mouseClick(Find<QPushButton>(window, "btnOK"), Qt::LeftButton);
    QVERIFY2(platform.Messages.empty(), qPrintable(TextsOf(platform.Messages)));
    QVERIFY(!window.isVisible());
    // The boxes keep their starting ticks, so the result must equal the expected tree for the
    // defaults. Comparing whole trees also shows files changed or created by mistake.
    QCOMPARE(TreeDifference(ReadTree(client.Folder()), ReadTree(ExpectedClient("default"))), QString());
}

void TSettingsWindowTest::FailingRunShowsTheFailureReport() {
    const TClientCopy client;
    const fs::path inventory = client.File("interface/new/inventory.xml");
    // The bytes are kept before the file is removed, because the second half of the test puts them
    // back.
    const std::string inventoryBytes = ReadBytes(inventory);
    fs::remove(inventory);
    // The untouched sample is the measure for which files the failed run had already changed.
    const auto sample = ReadTree(SampleClient());
    TFakePlatform platform(client.Text());
    TfmMain window(platform);
    QVERIFY(ShowActive(window));
    // This tick asks for one more piece of work, so that the checks after the failure can look for
    // its output.
    Find<QCheckBox>(window, "chbAutoreplay")->setChecked(true);

    QTest::mouseClick(Find<QPushButton>(window, "btnOK"), Qt::LeftButton);
    QCOMPARE(platform.Messages.size(), size_t{1});
    const TFakePlatform::TMessage& message = platform.Messages.front();
    QCOMPARE(message.Caption, QStringLiteral("dolmen-tweaks-qt-tests"));
    QCOMPARE(message.Text, QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                               .arg(QString::fromStdString(inventory.string())));
    QCOMPARE(message.Icon, QMessageBox::Critical);
    QCOMPARE(message.Parent, static_cast<QWidget*>(&window));

    // Step 1 saved the effects file before step 2 failed; nothing later ran.
    QVERIFY(window.isVisible());
    QVERIFY(ReadBytes(client.File("xml/effects.xml")) != sample.at("data/xml/effects.xml"));
    QVERIFY(ReadBytes(client.File("xml/location_1/environment.xml")) ==
            sample.at("data/xml/location_1/environment.xml"));
    QVERIFY(!fs::exists(client.Folder() / "Data" / "autoreplay.xml"));
    // After a failure the folder text and the ticks must still be there, so that the user can mend
    // the cause and press OK again.
    QCOMPARE(Find<QLineEdit>(window, "edAP")->text(), client.Text());
    QVERIFY(Find<QCheckBox>(window, "chbAutoreplay")->isChecked());
    QVERIFY(Find<QCheckBox>(window, "chbInventory")->isChecked());

    // With the file back, OK again finishes the run.
    std::ofstream(inventory, std::ios::binary) << inventoryBytes;
    // The tick is taken back because the final comparison is with the tree for the default ticks.
    Find<QCheckBox>(window, "chbAutoreplay")->setChecked(false);
    QTest::mouseClick(Find<QPushButton>(window, "btnOK"), Qt::LeftButton);
    // The count is still 1 from the failed run, so the second run showed no message.
    QCOMPARE(platform.Messages.size(), size_t{1});
    QVERIFY(!window.isVisible());
    // The effects file was already edited by the failed run and goes through the second run again;
    // the match shows that the repeated step adds nothing further.
    QCOMPARE(TreeDifference(ReadTree(client.Folder()), ReadTree(ExpectedClient("default"))), QString());
}

void TSettingsWindowTest::CancelClosesTouchingNoFile() {
    const TClientCopy client;
    const auto before = ReadTree(client.Folder());
    TFakePlatform platform(client.Text());
    TfmMain window(platform);
    QVERIFY(ShowActive(window));
    // A changed tick gives Cancel something to discard, so closing without saving is really put to
    // the test.
    Find<QCheckBox>(window, "chbAutoreplay")->setChecked(true);

    QTest::mouseClick(Find<QPushButton>(window, "btnCancel"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
    QVERIFY(platform.Messages.empty());
    QCOMPARE(TreeDifference(ReadTree(client.Folder()), before), QString());
}

void TSettingsWindowTest::EnterAndEscapeDoNothing_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    // The targets are the window itself and a control of each kind, with both buttons, since each
    // may handle keys in its own way.
    for (const char* target : {"fmMain", "edAP", "btnOK", "btnCancel", "chbInventory"}) {
        // Return and the keypad's Enter are separate key codes in Qt, so each needs its own row.
        // The rows get names such as "edAP Return".
        QTest::addRow("%s Return", target) << target << int(Qt::Key_Return);
        QTest::addRow("%s Enter", target) << target << int(Qt::Key_Enter);
        QTest::addRow("%s Escape", target) << target << int(Qt::Key_Escape);
    }
}

void TSettingsWindowTest::EnterAndEscapeDoNothing() {
    QFETCH(QString, target);
    QFETCH(int, key);
    const TClientCopy client;
    const auto before = ReadTree(client.Folder());
    TFakePlatform platform(client.Text());
    TfmMain window(platform);
    QVERIFY(ShowActive(window));
    // Find searches only below the window, so the window's own name has to be handled separately.
    QWidget* widget = target == window.objectName() ? &window : Find(window, qPrintable(target));
    widget->setFocus();

    // A key that the widget does not accept passes on to its parent, so the window's own handling
    // is tested along with the control's.
    QTest::keyClick(widget, Qt::Key(key));
    QVERIFY(window.isVisible());
    QVERIFY(platform.Messages.empty());
    QVERIFY(platform.Choices.empty());
    // The edit holds a valid client folder, so a key that pressed OK by mistake would change files
    // and be noticed here.
    QCOMPARE(TreeDifference(ReadTree(client.Folder()), before), QString());
}

void TSettingsWindowTest::FolderChooserSetsOnlyAConfirmedFolder_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("result");

    const auto row = [](const char* name, const QString& text, const QString& initial, bool confirmed,
                        const QString& chosen, const QString& result) {
        QTest::newRow(name) << text << initial << confirmed << chosen << result;
    };
    const QString folder = QString::fromStdString(SampleClient().string());
    // The text has blanks round the path while the expected start folder is the bare path:
    // trimming applies to what the chooser gets, and a cancelled choice leaves the edit with its
    // blanks.
    row("cancelled: text kept untrimmed", "  " + folder + "\t", folder, false, {}, "  " + folder + "\t");
    row("confirmed: the chosen folder", " " + folder + " ", folder, true, "/chosen/Игры Dolmen", "/chosen/Игры Dolmen");
}

void TSettingsWindowTest::FolderChooserSetsOnlyAConfirmedFolder() {
    QFETCH(QString, text);
    QFETCH(QString, initial);
    QFETCH(bool, confirmed);
    QFETCH(QString, chosen);
    QFETCH(QString, result);

    TFakePlatform platform(text);
    // Left unset, ChosenFolder is empty, which the fake platform passes on as a cancelled chooser.
    if (confirmed) platform.ChosenFolder = chosen;
    TfmMain window(platform);
    QVERIFY(ShowActive(window));

    QTest::mouseClick(Find<QPushButton>(window, "btnSelectDir"), Qt::LeftButton);
    QCOMPARE(platform.Choices.size(), size_t{1});
    QCOMPARE(platform.Choices.front().Caption, QString::fromUtf8(FolderChooserCaption));
    QCOMPARE(platform.Choices.front().Initial, initial);
    QCOMPARE(Find<QLineEdit>(window, "edAP")->text(), result);
    QVERIFY(platform.Messages.empty());
    QVERIFY(window.isVisible());
}

void TSettingsWindowTest::RealMessageBoxShowsTheFolderMessage() {
    TDesktopWithoutFolder platform;
    TfmMain window(platform);
    QVERIFY(ShowActive(window));

    // The box is gone by the time the checks run, so its properties are copied here while it is
    // open. The defaults differ from most of the expected values.
    struct TSeen {
        bool Found = false;
        QString Text;
        QString Title;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons Buttons;
        Qt::WindowModality Modality = Qt::NonModal;
    } seen;
    // The timer has to be set before the click: the click returns only once the modal box is
    // closed, and the box's own event loop is what runs this function.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            // Everything is read before the click on OK, which closes the box and lets the outer
            // click return.
            seen = {true, box->text(), box->windowTitle(), box->icon(), box->standardButtons(), box->windowModality()};
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();  // not found: end the wait
    });
    QTest::mouseClick(Find<QPushButton>(window, "btnOK"), Qt::LeftButton);

    // This comes first so that a box that never appeared is reported as such, not as a wrong text.
    QVERIFY(seen.Found);
    QCOMPARE(seen.Text, FolderMessageText);
    QCOMPARE(seen.Title, QString());
    QCOMPARE(seen.Icon, QMessageBox::Critical);
    QCOMPARE(seen.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.Modality, Qt::ApplicationModal);
    QVERIFY(window.isVisible());
}

void TSettingsWindowTest::RealFolderChooserGivesTheChosenFolder_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

void TSettingsWindowTest::RealFolderChooserGivesTheChosenFolder() {
    QFETCH(bool, confirmed);
    const QString initial = QString::fromStdString(SampleClient().string());
    // The chosen folder is a real subfolder of the sample and differs from the start folder, so
    // giving back the start folder would not pass as a choice.
    const QString chosen = initial + QStringLiteral("/data");

    struct TSeen {
        bool Found = false;
        QString Title;
        QFileDialog::FileMode Mode = QFileDialog::AnyFile;
        bool DirsOnly = false;
        QString Directory;
    } seen;
    // As with the message box, the timer is set before the call that blocks. The results are
    // written by reference into seen, which outlives the dialog.
    QTimer::singleShot(0, [&seen, confirmed, chosen] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (!dialog || !dialog->isVisible()) continue;
            // The directory is read before setDirectory below changes it, so it is still the one
            // the chooser opened at.
            seen = {true, dialog->windowTitle(), dialog->fileMode(), dialog->testOption(QFileDialog::ShowDirsOnly),
                    dialog->directory().absolutePath()};
            if (confirmed) dialog->setDirectory(chosen);
            // Return accepts the folder the dialog now shows and Escape rejects it; either one
            // ends the dialog's event loop, so ChooseFolder can return.
            QTest::keyClick(dialog, confirmed ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();  // not found: end the wait
    });
    TDesktopPlatform platform;
    // The platform is called directly, without a settings window, so the parent is null and the
    // caption is the test's own.
    const std::optional<QString> result = platform.ChooseFolder(nullptr, QStringLiteral("Папка Дольмена"), initial);

    QVERIFY(seen.Found);
    QCOMPARE(seen.Title, QStringLiteral("Папка Дольмена"));
    QCOMPARE(seen.Mode, QFileDialog::Directory);
    QVERIFY(seen.DirsOnly);
    QCOMPARE(seen.Directory, initial);
    // A cancelled chooser must give no value at all, as opposed to an empty folder text; the path
    // is compared only where there is one.
    QCOMPARE(result.has_value(), confirmed);
    if (confirmed) QCOMPARE(*result, chosen);
}

// The macro defines main(), which creates the QApplication that widgets need and runs the private
// slots. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(TSettingsWindowTest)
#include "SettingsWindowTest.moc"
