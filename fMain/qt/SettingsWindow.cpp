// The settings window, built in code from its table of controls.
#include "fMain/qt/SettingsWindow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "AnsiXml/XmlStream.h"
#include "fMain/ClientPaths.h"
#include "fMain/TweakNames.h"
#include "fMain/qt/FailureReport.h"
#include "fMain/qt/QtPlatform.h"

namespace DolmenTweaks {

namespace {

// ---- Layout ----

// Client size and start position of the window, in pixels at 96 dpi.
constexpr QSize ClientSize(434, 221);
constexpr QPoint StartPosition(337, 178);

// A tweak's check box: its object name and place.
struct TTweakBox {
    TTweak Tweak;
    const char* Name;
    QRect Geometry;
};

// The tweak check boxes in the tab order; on the screen they stand in the
// order of their tops, so chbEarthArrow, last here, stands fifth.
constexpr TTweakBox TweakBoxes[TweakCount] = {
    {TTweak::Inventory, "chbInventory", QRect(1, 26, 432, 17)},
    {TTweak::Tremble, "chbTremble", QRect(1, 46, 432, 17)},
    {TTweak::DayOnly, "chbDayOnly", QRect(1, 67, 432, 17)},
    {TTweak::FullEnemyInfo, "chbFullEnemyInfo", QRect(1, 88, 432, 17)},
    {TTweak::Autoreplay, "chbAutoreplay", QRect(1, 130, 432, 17)},
    {TTweak::ClanChar, "chbClanChar", QRect(1, 150, 432, 17)},
    {TTweak::SolidChat, "chbSolidChat", QRect(1, 171, 432, 17)},
    {TTweak::EarthArrow, "chbEarthArrow", QRect(1, 109, 432, 17)},
};

// The caption of the folder chooser.
const char* const SelectDirCaption = "Папка Дольмена";

// Names and places a control.
template <class Control>
Control* Place(Control* control, const char* name, const QRect& geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// A push button that Enter never presses.
QPushButton* NewButton(QWidget* parent, const char* caption, const char* name, const QRect& geometry) {
    QPushButton* button = Place(new QPushButton(QString::fromUtf8(caption), parent), name, geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

}  // namespace

// ---- Construction ----

TfmMain::TfmMain(TQtPlatform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Platform_(platform) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString());
    setFixedSize(ClientSize);
    move(StartPosition);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(8);
    setFont(windowFont);
    QFont boldFont = windowFont;
    boldFont.setBold(true);

    // Created in the tab order, which setTabOrder below also states.
    edAP = Place(new QLineEdit(this), "edAP", QRect(1, 3, 409, 21));
    btnSelectDir = NewButton(this, "...", "btnSelectDir", QRect(410, 3, 22, 22));

    const TTweakSelection ticked = TTweakSelection::Initial();
    for (const TTweakBox& box : TweakBoxes) {
        QCheckBox* check = Place(new QCheckBox(this), box.Name, box.Geometry);
        check->setText(QString::fromUtf8(LabelOf(box.Tweak).Caption));
        check->setFont(boldFont);
        check->setChecked(ticked[box.Tweak]);
        TweakBoxes_[static_cast<int>(box.Tweak)] = check;
    }
    chbMakeBU =
        Place(new QCheckBox(QStringLiteral("Создавать резервные копии"), this), "chbMakeBU", QRect(1, 195, 260, 25));
    chbMakeBU->setFont(boldFont);
    chbMakeBU->setChecked(false);
    chbMakeBU->setVisible(false);

    btnOK = NewButton(this, "OK", "btnOK", QRect(283, 195, 75, 25));
    btnCancel = NewButton(this, "Cancel", "btnCancel", QRect(359, 195, 75, 25));
    btnOK->setFont(boldFont);
    btnCancel->setFont(boldFont);

    // edAP, "...", the boxes down to chbSolidChat, chbMakeBU, OK, Cancel, chbEarthArrow.
    QWidget* previous = edAP;
    const auto then = [&previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    then(btnSelectDir);
    for (const TTweakBox& box : TweakBoxes) {
        if (box.Tweak == TTweak::EarthArrow) continue;
        then(TweakBoxes_[static_cast<int>(box.Tweak)]);
    }
    then(chbMakeBU);
    then(btnOK);
    then(btnCancel);
    then(TweakBoxes_[static_cast<int>(TTweak::EarthArrow)]);
    edAP->setFocus();

    connect(btnOK, &QPushButton::clicked, this, &TfmMain::btnOKClick);
    connect(btnSelectDir, &QPushButton::clicked, this, &TfmMain::btnSelectDirClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmMain::btnCancelClick);

    edAP->setText(Platform_.InstallFolder());
}

// ---- Tweak run ----

TTweakInputs TfmMain::TweakInputs() const {
    TTweakInputs inputs;
    inputs.FolderText = edAP->text().toStdString();
    for (int tweak = 0; tweak < TweakCount; ++tweak)
        inputs.Tweaks.Ticked[tweak] = TweakBoxes_[tweak]->isChecked();
    inputs.MakeBackups = chbMakeBU->isChecked();
    return inputs;
}

bool TfmMain::RunTweaks() {
    const auto showFolderMessage = [this](const std::string& text) {
        Platform_.ShowMessage(this, QString::fromStdString(text), QString(), QMessageBox::Critical);
    };
    return DolmenTweaks::RunTweaks(TweakInputs(), showFolderMessage);
}

// ---- Click handlers ----

template <class Body>
void TfmMain::Guarded(const Body& body) {
    try {
        body();
    } catch (const std::exception& failure) {
        ReportFailure(Platform_, this, failure);
    }
}

void TfmMain::btnOKClick() {
    Guarded([this] {
        if (RunTweaks()) close();
    });
}

void TfmMain::btnSelectDirClick() {
    Guarded([this] {
        const std::string folder = TrimControls(edAP->text().toStdString());
        const QString initial = AnsiXml::DirectoryExists(folder) ? QString::fromStdString(folder) : QString();
        if (const std::optional<QString> chosen =
                Platform_.ChooseFolder(this, QString::fromUtf8(SelectDirCaption), initial)) {
            edAP->setText(*chosen);
        }
    });
}

void TfmMain::btnCancelClick() {
    Guarded([this] { close(); });
}

}  // namespace DolmenTweaks
