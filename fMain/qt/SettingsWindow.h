// The settings window: the install folder, the eight tweaks, OK and Cancel.
#pragma once

#include <QWidget>
#include <array>

#include "fMain/TweakRun.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace DolmenTweaks {

class TQtPlatform;

// The fixed-size settings window, fmMain. A plain window rather than a dialog,
// so that Enter and Escape have no meaning of their own.
class TfmMain : public QWidget {
    Q_OBJECT

public:
    // Builds the window and its controls, then fills edAP with the install folder.
    explicit TfmMain(TQtPlatform& platform, QWidget* parent = nullptr);

    // ---- Tweak run ----

    // The run's inputs as the controls hold them.
    TTweakInputs TweakInputs() const;
    // Runs the tweaks on the controls' inputs: false when the folder check
    // failed (its message shown), true when every ticked tweak finished.
    bool RunTweaks();

    // ---- Click handlers ----

    // OK: runs the tweaks; closes the window when they finished.
    void btnOKClick();
    // "...": lets the user choose the install folder.
    void btnSelectDirClick();
    // Cancel: closes the window, touching no file.
    void btnCancelClick();

private:
    // Runs a handler's body; a failure out of it goes to the standard failure report.
    template <class Body>
    void Guarded(const Body& body);

    TQtPlatform& Platform_;
    QLineEdit* edAP = nullptr;
    QPushButton* btnSelectDir = nullptr;
    std::array<QCheckBox*, TweakCount> TweakBoxes_{};  // indexed by TTweak
    QCheckBox* chbMakeBU = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

}  // namespace DolmenTweaks
