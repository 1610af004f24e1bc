// A recording stand-in for the settings window's platform services.
#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "fMain/qt/QtPlatform.h"

namespace DolmenTweaksQtTest {

// Records every message and folder choice; gives scripted answers.
class TFakePlatform : public DolmenTweaks::TQtPlatform {
public:
    // One message box shown.
    struct TMessage {
        QWidget* Parent;         // the box's owner
        QString Text;            // its text
        QString Caption;         // its title
        QMessageBox::Icon Icon;  // its icon
    };
    // One folder chooser opened.
    struct TChoice {
        QString Caption;  // the chooser's title
        QString Initial;  // the folder it starts at, "" for none
    };

    // A platform whose install folder is folder.
    explicit TFakePlatform(QString folder = {}) : Folder(std::move(folder)) {}

    QString Folder;                       // what InstallFolder gives
    std::optional<QString> ChosenFolder;  // what ChooseFolder gives; none: cancelled
    std::vector<TMessage> Messages;       // every message shown, in order
    std::vector<TChoice> Choices;         // every chooser opened, in order
    int Lookups = 0;                      // calls of InstallFolder

    // Records the message.
    void ShowMessage(QWidget* parent, const QString& text, const QString& caption, QMessageBox::Icon icon) override {
        Messages.push_back({parent, text, caption, icon});
    }
    // Records the choice and gives ChosenFolder.
    std::optional<QString> ChooseFolder(QWidget*, const QString& caption, const QString& initial) override {
        Choices.push_back({caption, initial});
        return ChosenFolder;
    }
    // Counts the lookup and gives Folder.
    QString InstallFolder() override {
        ++Lookups;
        return Folder;
    }
};

}  // namespace DolmenTweaksQtTest
