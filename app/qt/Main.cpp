// dolmen-tweaks: the settings window of Dolmen Tweaks for Linux.
//
//   dolmen-tweaks [--help | --version]
//
// A hidden option, --screenshot FILE, opens the window, renders it into the
// PNG file FILE and quits (exit status 1 when the file cannot be written); it
// makes the README's picture.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ConsoleText.h"
#include "fMain/qt/QtPlatform.h"
#include "fMain/qt/SettingsWindow.h"

namespace {

// ---- Help and version ----

constexpr const char* HelpText =
    "usage: dolmen-tweaks [--help | --version]\n"
    "Opens the Dolmen Tweaks window, which applies tweaks to the Dolmen Online 3D\n"
    "client. The client's folder is read from the Wine prefix ($WINEPREFIX, else\n"
    "~/.wine) where the client is installed.\n"
    "\n"
    "  -h, --help     show this text\n"
    "      --version  show the version\n"
    "\n"
    "Qt's own options, such as -platform and -style, are accepted too.\n";

// Prints the help or the version when the arguments ask for either, as the
// command-line programs print theirs; gives the exit status then, or none.
// Runs before the window system is reached, so that both work without a
// display.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
    const char* text = nullptr;
    for (int i = 1; i < argc && !text; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            text = HelpText;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            text = "dolmen-tweaks (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n";
        }
    }
    if (!text) return std::nullopt;
    try {
        ConsoleText::WriteOut(text);
        ConsoleText::CloseOutput();
    } catch (const ConsoleText::EOutputError& failure) {
        ConsoleText::ReportFailure("dolmen-tweaks", ConsoleText::StandardOutputName, {}, failure);
        return ConsoleText::ExitFailed;
    }
    return ConsoleText::ExitDone;
}

// ---- Icon ----

// The program's icon in every size it is drawn in.
QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/dolmen-tweaks.png").arg(size), QSize(size, size));
    return icon;
}

// ---- Screenshot ----

// Renders the shown window into a PNG file; false when it cannot be written.
bool SaveScreenshot(QWidget& window, const QString& file) {
    QCoreApplication::processEvents();
    if (window.grab().save(file, "PNG")) return true;
    std::fprintf(stderr, "dolmen-tweaks: cannot write %s\n", qPrintable(file));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv)) return *status;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("dolmen-tweaks"));
    QApplication::setWindowIcon(ProgramIcon());

    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype screenshot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (screenshot >= 0 && screenshot + 1 >= arguments.size()) {
        std::fprintf(stderr, "usage: dolmen-tweaks [--screenshot FILE]\n");
        return 2;
    }

    DolmenTweaks::TDesktopPlatform platform;
    DolmenTweaks::TfmMain fmMain(platform);
    fmMain.show();
    if (screenshot >= 0) return SaveScreenshot(fmMain, arguments[screenshot + 1]) ? 0 : 1;
    return application.exec();
}
