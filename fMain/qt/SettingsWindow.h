// The settings window fmMain in Qt: native controls made from the window
// model, whose clicks go to it.
#pragma once

#include <QWidget>
#include <array>

#include "fMain/WindowModel.h"

namespace DolmenTweaks {

class TQtPlatform;

// The fixed-size settings window, fmMain. A plain window rather than a dialog,
// so that Enter and Escape have no meaning of their own.
class TfmMain : public QWidget, public IWindowShell {
    Q_OBJECT

public:
    // Builds the window and its controls, then fills edAP with the install folder.
    explicit TfmMain(TQtPlatform& platform, QWidget* parent = nullptr);

    // A control of the window.
    QWidget* Control(TControl control) const { return Controls_[static_cast<size_t>(control)]; }
    // What the window does.
    TWindowModel& Model() { return Model_; }

    // ---- IWindowShell ----

    // The line edit's text, UTF-8.
    std::string Text(TControl control) const override;
    // Sets the line edit's text.
    void SetText(TControl control, const std::string& text) override;
    // True when the check box is checked.
    bool IsTicked(TControl control) const override;
    // Closes the window.
    void Close() override;
    // The platform's message box over the window, with the critical icon.
    void ShowMessage(const TMessage& message) override;
    // The platform's folder chooser over the window.
    std::optional<std::string> ChooseFolder(const std::string& caption, const std::string& initial) override;
    // The platform's install folder.
    std::string InstallFolder() override;
    // The file name of the running program.
    std::string ProgramFileName() const override;

private:
    TQtPlatform& Platform_;
    TWindowModel Model_{*this};
    std::array<QWidget*, ControlCount> Controls_{};  // indexed by TControl
};

}  // namespace DolmenTweaks
