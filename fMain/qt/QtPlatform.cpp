// The real platform services of the settings window.
#include "fMain/qt/QtPlatform.h"

#include <QFileDialog>

#include "fMain/linux/WineRegistry.h"

namespace DolmenTweaks {

// ---- Desktop ----

void TDesktopPlatform::ShowMessage(QWidget* parent, const QString& text, const QString& caption,
                                   QMessageBox::Icon icon) {
    // The box lives on the stack: exec returns only once the user has dismissed it, so nothing
    // outlives this call.
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

std::optional<QString> TDesktopPlatform::ChooseFolder(QWidget* parent, const QString& caption, const QString& initial) {
    const QString folder = QFileDialog::getExistingDirectory(parent, caption, initial, QFileDialog::ShowDirsOnly);
    // Qt reports a cancelled dialog as an empty string, which becomes none here so that callers
    // needn't test for "".
    if (folder.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(folder);
}

QString TDesktopPlatform::InstallFolder() {
    // Each call reads the prefix's registry again; fromStdString decodes the path as UTF-8.
    return QString::fromStdString(GetInstallFolder());
}

}  // namespace DolmenTweaks
