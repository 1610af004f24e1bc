// The platform services of the settings window behind one interface, so that
// tests can stand in for the message boxes, the folder chooser and the
// install-folder lookup.
#pragma once

#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

namespace DolmenTweaks {

// ---- Interface ----

// What the settings window asks of the platform.
class TQtPlatform {
public:
    virtual ~TQtPlatform() = default;

    // Shows an application-modal message box with one OK button and waits for it.
    virtual void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) = 0;
    // Lets the user choose a folder, starting at initial ("" for none); none when cancelled.
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& caption, const QString& initial) = 0;
    // The client's install folder as found at start, or the empty text.
    virtual QString InstallFolder() = 0;
};

// ---- Desktop ----

// The real services: Qt's message box and directory dialog, and the install
// folder from the player's Wine prefix.
class TDesktopPlatform : public TQtPlatform {
public:
    // A QMessageBox, application-modal, over parent.
    void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) override;
    // QFileDialog's directory chooser, showing directories only.
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& caption, const QString& initial) override;
    // GetInstallFolder of the Wine prefix.
    QString InstallFolder() override;
};

}  // namespace DolmenTweaks
