// The application's standard failure report.
#include "fMain/qt/FailureReport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "fMain/qt/QtPlatform.h"

namespace DolmenTweaks {

// ---- Texts ----

QString ApplicationTitle(const QString& programFileName) {
    const QString name = programFileName.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();  // the first letter stays as it is
}

QString ApplicationTitle() {
    return ApplicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

std::string FailureText(std::string_view message) {
    std::string text(message);
    // Bytes of a character beyond ASCII are all above ".", as the character is.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

// ---- Report ----

void ReportFailure(TQtPlatform& platform, QWidget* parent, const std::exception& failure) {
    platform.ShowMessage(parent, QString::fromStdString(FailureText(failure.what())), ApplicationTitle(),
                         QMessageBox::Critical);
}

}  // namespace DolmenTweaks
