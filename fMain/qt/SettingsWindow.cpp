// The settings window, built from the window model's table of controls.
#include "fMain/qt/SettingsWindow.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "fMain/qt/QtPlatform.h"

namespace DolmenTweaks {

namespace {

// ---- Controls ----

// A new control of the kind, captioned; a push button that Enter never presses.
QWidget* NewControl(const TControlDef& def, QWidget* parent) {
    const QString caption = QString::fromUtf8(def.Caption);
    switch (def.Kind) {
        case TControlKind::Edit:
            return new QLineEdit(caption, parent);
        case TControlKind::PushButton: {
            auto* button = new QPushButton(caption, parent);
            // An auto-default button in a dialog takes Enter when it has the focus, so both flags
            // are cleared.
            button->setAutoDefault(false);
            button->setDefault(false);
            return button;
        }
        case TControlKind::CheckBox:
            return new QCheckBox(caption, parent);
    }
    // Reached only for a kind without a case above. The constructor uses the result without a null
    // test, so a new kind needs its own case here.
    return nullptr;
}

}  // namespace

// ---- Construction ----

TfmMain::TfmMain(TQtPlatform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      Platform_(platform) {
    setObjectName(QLatin1String(MainWindowDef.Name));
    setWindowTitle(QString::fromUtf8(MainWindowDef.Title));
    setFixedSize(MainWindowDef.ClientWidth, MainWindowDef.ClientHeight);
    move(MainWindowDef.Left, MainWindowDef.Top);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    QFont windowFont(QString::fromUtf8(MainWindowDef.FontFace));
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPointSize(MainWindowDef.FontPoints);
    setFont(windowFont);
    // Copied once face and size are set, so bold controls differ from the window's font in weight
    // alone.
    QFont boldFont = windowFont;
    boldFont.setBold(true);

    // Created in the tab order, which setTabOrder also states.
    QWidget* previous = nullptr;
    for (const TControlDef& def : ControlDefs()) {
        QWidget* control = NewControl(def, this);
        control->setObjectName(QLatin1String(def.Name));
        control->setGeometry(def.Place.Left, def.Place.Top, def.Place.Width, def.Place.Height);
        if (def.Bold) control->setFont(boldFont);
        // Only push buttons are connected to the model, so setting the initial tick triggers no
        // action there.
        if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(def.Ticked);
        // A child hidden explicitly stays hidden when the window is shown; the others appear along
        // with it.
        if (!def.Visible) control->setVisible(false);
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            // The control's identifier is captured by value, because def is a loop reference that
            // is gone by the time of a click.
            connect(button, &QPushButton::clicked, this, [this, clicked = def.Control] { Model_.Click(clicked); });
        }
        // Links each control to the one before it: for A, B, C the calls are (A, B) and (B, C).
        // The first has no predecessor and is skipped.
        if (previous) setTabOrder(previous, control);
        previous = control;
        // The slot comes from the enum value, not from the position in the table, so reordering
        // the table changes the tab order but not what Control returns.
        Controls_[static_cast<size_t>(def.Control)] = control;
    }
    // Must follow the loop: until then the edit's slot in Controls_ is null.
    Control(TControl::edAP)->setFocus();

    // Comes last because the model works on the window through IWindowShell, whose text and tick
    // methods need Controls_ filled.
    Model_.Start();
}

// ---- IWindowShell ----

std::string TfmMain::Text(TControl control) const {
    // The cast is unchecked, so control must name a line edit; the same holds for SetText.
    return static_cast<const QLineEdit*>(Control(control))->text().toStdString();
}

void TfmMain::SetText(TControl control, const std::string& text) {
    static_cast<QLineEdit*>(Control(control))->setText(QString::fromStdString(text));
}

bool TfmMain::IsTicked(TControl control) const {
    // Also an unchecked cast: control must name a check box.
    return static_cast<const QCheckBox*>(Control(control))->isChecked();
}

void TfmMain::Close() {
    // QWidget's own close, told apart from this method by its small letter alone.
    close();
}

void TfmMain::ShowMessage(const TMessage& message) {
    Platform_.ShowMessage(this, QString::fromStdString(message.Text), QString::fromStdString(message.Caption),
                          QMessageBox::Critical);
}

std::optional<std::string> TfmMain::ChooseFolder(const std::string& caption, const std::string& initial) {
    const std::optional<QString> chosen =
        Platform_.ChooseFolder(this, QString::fromStdString(caption), QString::fromStdString(initial));
    // A cancelled choice stays none rather than becoming an empty path.
    if (!chosen) return std::nullopt;
    return chosen->toStdString();
}

std::string TfmMain::InstallFolder() {
    return Platform_.InstallFolder().toStdString();
}

std::string TfmMain::ProgramFileName() const {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

}  // namespace DolmenTweaks
