// dolmen-tweaks-cli: the tweak run from the command line.
//
//   dolmen-tweaks-cli [--only LIST | --skip LIST | --all] [--backup] [--dry-run] FOLDER
//   dolmen-tweaks-cli --restore [--dry-run] FOLDER
//   dolmen-tweaks-cli --list | --help | --version
//
// Exit status: 0 when the run (or restore) finished, 1 when it failed (the
// failure's message is the last line on stderr, after a line naming the
// file), 2 for a usage error.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/CodePage.h"
#include "ConsoleText.h"
#include "fMain/ClientFiles.h"
#include "fMain/ClientPaths.h"
#include "fMain/TweakRestore.h"
#include "fMain/TweakRun.h"
#include "fMain/TweakTable.h"
#include "fMain/UnifiedDiff.h"
#include "fMain/WindowModel.h"

namespace {

using namespace DolmenTweaks;
using ConsoleText::EUsageError;
using ConsoleText::ExitDone;
using ConsoleText::ExitFailed;

constexpr std::string_view Program = "dolmen-tweaks-cli";

constexpr std::string_view Usage =
    "usage: dolmen-tweaks-cli [--only LIST | --skip LIST | --all] [--backup] [--dry-run] FOLDER\n"
    "       dolmen-tweaks-cli --restore [--dry-run] FOLDER\n"
    "       dolmen-tweaks-cli --list | --help | --version\n";

// ---- Console ----

// The arguments after the program name, UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> arguments = ConsoleText::Utf8Arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

// What the command line asks for.
struct TCommand {
    enum class TAction { Run, Restore, List, Help, Version } Action = TAction::Run;
    TTweakInputs Inputs;
    bool DryRun = false;  // show what would change, change nothing
};

// The tweaks of a comma-separated list of names; fails with EUsageError.
TTweakSelection ParseList(std::string_view list) {
    TTweakSelection selection;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view name = list.substr(start, end - start);
        const std::optional<TTweak> tweak = TweakByName(name);
        if (!tweak) {
            throw EUsageError(name.empty() ? "empty tweak name in \"" + std::string(list) + "\""
                                           : "unknown tweak \"" + std::string(name) + "\" (see --list)");
        }
        selection[*tweak] = true;
        start = end + 1;
    }
    return selection;
}

// The command of the arguments; fails with EUsageError at the first argument
// that the program cannot take.
TCommand ParseCommand(const std::vector<std::string>& arguments) {
    TCommand command;
    command.Inputs.Tweaks = TTweakSelection::Initial();
    std::optional<std::string> selectionOption;
    std::optional<std::string> folder;
    bool optionsEnded = false;
    bool restore = false;
    std::optional<std::string> runOption;  // the first option that only a run takes

    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            if (folder) throw EUsageError("more than one folder given");
            folder = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--only=LIST" is "--only LIST".
        std::optional<std::string> value;
        if (const size_t equals = argument.find('='); equals != std::string::npos) {
            value = argument.substr(equals + 1);
            argument.resize(equals);
        }
        const bool takesValue = argument == "--only" || argument == "--skip";
        if (value && !takesValue) throw EUsageError("option " + argument + " takes no value");
        if (takesValue && !value) {
            if (i + 1 >= arguments.size()) throw EUsageError("option " + argument + " needs a list of tweaks");
            value = arguments[++i];
        }

        if (argument == "--help" || argument == "-h") {
            command.Action = TCommand::TAction::Help;
        } else if (argument == "--version") {
            command.Action = TCommand::TAction::Version;
        } else if (argument == "--list") {
            command.Action = TCommand::TAction::List;
        } else if (argument == "--backup") {
            command.Inputs.MakeBackups = true;
            if (!runOption) runOption = argument;
        } else if (argument == "--dry-run") {
            command.DryRun = true;
        } else if (argument == "--restore") {
            restore = true;
        } else if (argument == "--all" || takesValue) {
            if (selectionOption) {
                throw EUsageError("options " + *selectionOption + " and " + argument + " exclude each other");
            }
            selectionOption = argument;
            if (!runOption) runOption = argument;
            if (argument == "--all") {
                command.Inputs.Tweaks = TTweakSelection::All();
            } else {
                const TTweakSelection listed = ParseList(*value);
                if (argument == "--only") {
                    command.Inputs.Tweaks = listed;
                } else {  // the default selection less the listed tweaks
                    for (const TTweakDef& def : TweakDefs) {
                        if (listed[def.Tweak]) command.Inputs.Tweaks[def.Tweak] = false;
                    }
                }
            }
        } else {
            throw EUsageError("unknown option " + argument);
        }
    }
    if (command.Action == TCommand::TAction::Run) {
        if (restore) {
            // What runs the tweaks has no place in a restore.
            if (runOption) throw EUsageError("options --restore and " + *runOption + " exclude each other");
            command.Action = TCommand::TAction::Restore;
        }
        if (!folder) throw EUsageError("no client folder given");
        command.Inputs.FolderText = *folder;
    }
    return command;
}

// ---- Output ----

// The help text.
void PrintHelp() {
    std::string text;
    text += "Applies tweaks to the Dolmen Online 3D client in FOLDER, or undoes them.\n\n";
    text += Usage;
    text += "\n";
    text += "  --only LIST  apply only the listed tweaks (comma-separated names)\n";
    text += "  --skip LIST  apply the default tweaks but the listed ones\n";
    text += "  --all        apply every tweak\n";
    text += "               (none of the three: the default tweaks, every one but autoreplay)\n";
    text += "  --backup     save each XML file once as .bak before its first edit\n";
    text += "  --dry-run    change nothing: show, as a unified diff of the text in UTF-8,\n";
    text += "               what the run (or the restore) would change in each file\n";
    text += "  --restore    put back the files that have a .bak made by --backup and\n";
    text += "               remove the .bak; remove the auto-reply file if unchanged;\n";
    text += "               list what cannot be undone\n";
    text += "  --list       show the tweaks and their captions, [x] for the default ones\n";
    text += "  --help       show this text\n";
    text += "  --version    show the version\n\n";
    text += "Prints one line per file written. On a failure the run stops; standard error\n";
    text += "names the file (relative to FOLDER) with the line and column of a reading\n";
    text += "failure or the system's reason for a file failure, and its last line is the\n";
    text += "message; a dry run meets the same failures. Exit status: 0 done, 1 failed,\n";
    text += "2 usage error.\n";
    ConsoleText::WriteOut(text);
}

// The tweaks with their captions as the window shows them, top to bottom,
// "[x]" for those ticked by default.
void PrintList() {
    const TTweakSelection initial = TTweakSelection::Initial();
    std::string text;
    for (const TTweak tweak : TweaksOnScreen()) {
        const TTweakDef& def = TweakDefOf(tweak);
        std::string name = def.Name;
        name.resize(15, ' ');
        text += name + (initial[def.Tweak] ? "[x] " : "[ ] ") + def.Caption + "\n";
    }
    ConsoleText::WriteOut(text);
}

// One line per file written: the tweak's name and the file's path.
void PrintWritten(const TTweakReport& report) {
    std::string text;
    for (const TWrittenFile& file : report.WrittenFiles) {
        text += std::string(TweakDefOf(file.Tweak).Name) + ": " + file.Path + "\n";
    }
    ConsoleText::WriteOut(text);
}

// The lines of a restore's report for the files it restored or removed.
std::string RestoredLines(const char* what, const std::vector<TRestoredFile>& files) {
    std::string text;
    for (const TRestoredFile& file : files)
        text += std::string(what) + ": " + file.InClient + "\n";
    return text;
}

// What a restore cannot undo, and why.
std::string CannotUndoLines(const TRestoreReport& report) {
    std::string text = report.CannotUndo.empty() ? "" : "cannot undo:\n";
    for (const TKeptEdit& kept : report.CannotUndo)
        text += "  " + kept.InClient + ": " + kept.Reason + "\n";
    return text;
}

// What a restore did: the files restored and removed, then what it cannot
// undo.
void PrintRestored(const TRestoreReport& report) {
    ConsoleText::WriteOut(RestoredLines("restored", report.Restored) + RestoredLines("removed", report.Removed) +
                          CannotUndoLines(report));
}

// The unified diff of one file that a dry run would change, its text as
// UTF-8 with CR LF as plain line ends; a file holding NUL bytes is binary.
std::string ChangeDiff(const TOverlayFiles::TChange& change, const TClientFolder& client) {
    // Diffs name files with "/", also on Windows.
    std::string name = client.InClient(change.Path);
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string before = change.Before ? "a/" + name : "/dev/null";
    const std::string after = change.After ? "b/" + name : "/dev/null";
    const std::string& oldBytes = change.Before ? *change.Before : std::string();
    const std::string& newBytes = change.After ? *change.After : std::string();
    if (oldBytes.find('\0') != std::string::npos || newBytes.find('\0') != std::string::npos)
        return "Binary files " + before + " and " + after + " differ\n";
    const std::string diff = UnifiedDiff(DiffLines(AnsiXml::Cp1251ToUtf8(oldBytes)),
                                         DiffLines(AnsiXml::Cp1251ToUtf8(newBytes)), before, after);
    // An empty file made or removed differs by being there alone.
    return diff.empty() ? "--- " + before + "\n+++ " + after + "\n" : diff;
}

// What a dry run would change: the diff of every file, then their number.
// The diffs read the disk; on a failure, reading names the file read then.
void PrintChanges(const TOverlayFiles& overlay, std::string_view folderText, std::string& reading) {
    const TClientFolder client(folderText);
    const std::vector<TOverlayFiles::TChange> changes = overlay.Changes(&reading);
    std::string text;
    for (const TOverlayFiles::TChange& change : changes)
        text += ChangeDiff(change, client) + "\n";
    text += std::to_string(changes.size()) + " file(s) would change\n";
    ConsoleText::WriteOut(text);
}

// Ends the output: prints what else is to print and closes standard output.
// Gives the exit status of a failure to write it, after reporting that, or
// ExitDone.
template <class Print>
int FinishOutput(Print&& print) {
    try {
        print();
        ConsoleText::CloseOutput();
    } catch (const ConsoleText::EOutputError& failure) {
        ConsoleText::ReportFailure(Program, ConsoleText::StandardOutputName, {}, failure);
        return ExitFailed;
    }
    return ExitDone;
}

}  // namespace

// ---- Main ----

int main(int argc, char** argv) {
    TCommand command;
    try {
        command = ParseCommand(Arguments(argc, argv));
    } catch (const EUsageError& error) {
        return ConsoleText::ReportUsageError(Program, error, Usage);
    }
    if (command.Action == TCommand::TAction::Help) return FinishOutput(PrintHelp);
    if (command.Action == TCommand::TAction::Version)
        return FinishOutput(
            [] { ConsoleText::WriteOut("dolmen-tweaks-cli (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n"); });
    if (command.Action == TCommand::TAction::List) return FinishOutput(PrintList);

    // A dry run works on an overlay over the disk: the same run, nothing written.
    TOverlayFiles overlay;
    TClientFiles& files = command.DryRun ? static_cast<TClientFiles&>(overlay) : DiskFiles();
    const auto showFolderMessage = [](const std::string& text) { ConsoleText::WriteError(text + "\n"); };
    const std::string& folder = command.Inputs.FolderText;

    const bool restoring = command.Action == TCommand::TAction::Restore;
    TTweakReport report;
    TRestoreReport restored;
    // Shows what the run or restore did so far, or would do; gives the exit
    // status of that. A dry run's diffs read the disk: a file they cannot
    // read is reported as any failure is.
    const auto showDone = [&] {
        std::string reading;
        try {
            return FinishOutput([&] {
                if (command.DryRun) {
                    PrintChanges(overlay, folder, reading);
                    if (restoring) ConsoleText::WriteOut(CannotUndoLines(restored));
                } else if (restoring) {
                    PrintRestored(restored);
                } else {
                    PrintWritten(report);
                }
            });
        } catch (const std::exception& failure) {
            ConsoleText::ReportFailure(Program, TClientFolder(folder).InClient(reading), reading, failure);
            return ExitFailed;
        }
    };
    try {
        const bool done = restoring ? RestoreBackups(folder, showFolderMessage, restored, files)
                                    : RunTweaks(command.Inputs, showFolderMessage, &report, files);
        if (!done) return ExitFailed;
    } catch (const std::exception& failure) {
        // What was done before the failure is shown first; the failure's
        // message stays the last line.
        showDone();
        ConsoleText::ReportFailure(Program, restoring ? restored.FailedFileInClient : report.FailedFileInClient,
                                   restoring ? restored.FailedFile : report.FailedFile, failure);
        return ExitFailed;
    }
    return showDone();
}
