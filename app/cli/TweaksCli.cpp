// dolmen-tweaks-cli: the tweak run from the command line.
//
//   dolmen-tweaks-cli [--only LIST | --skip LIST | --all] [--backup] FOLDER
//   dolmen-tweaks-cli --list | --help | --version
//
// Exit status: 0 when the run finished, 1 when it failed (the failure's
// message is the last line on stderr, after a line naming the file), 2 for a
// usage error.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConsoleText.h"
#include "fMain/TweakRun.h"
#include "fMain/TweakTable.h"
#include "fMain/WindowModel.h"

namespace {

using namespace DolmenTweaks;
using ConsoleText::EUsageError;
using ConsoleText::ExitDone;
using ConsoleText::ExitFailed;

constexpr std::string_view Program = "dolmen-tweaks-cli";

constexpr std::string_view UsageLine =
    "usage: dolmen-tweaks-cli [--only LIST | --skip LIST | --all] [--backup] FOLDER\n";

// ---- Console ----

// The arguments after the program name, UTF-8.
std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> arguments = ConsoleText::Utf8Arguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    return arguments;
}

// What the command line asks for.
struct TCommand {
    enum class TAction { Run, List, Help, Version } Action = TAction::Run;
    TTweakInputs Inputs;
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
        } else if (argument == "--all" || takesValue) {
            if (selectionOption) {
                throw EUsageError("options " + *selectionOption + " and " + argument + " exclude each other");
            }
            selectionOption = argument;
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
        if (!folder) throw EUsageError("no client folder given");
        command.Inputs.FolderText = *folder;
    }
    return command;
}

// ---- Output ----

// The help text.
void PrintHelp() {
    std::string text;
    text += "Applies tweaks to the Dolmen Online 3D client in FOLDER.\n\n";
    text += UsageLine;
    text += "       dolmen-tweaks-cli --list | --help | --version\n\n";
    text += "  --only LIST  apply only the listed tweaks (comma-separated names)\n";
    text += "  --skip LIST  apply the default tweaks but the listed ones\n";
    text += "  --all        apply every tweak\n";
    text += "               (none of the three: the default tweaks, every one but autoreplay)\n";
    text += "  --backup     save each XML file once as .bak before its first edit\n";
    text += "  --list       show the tweaks and their captions, [x] for the default ones\n";
    text += "  --help       show this text\n";
    text += "  --version    show the version\n\n";
    text += "Prints one line per file written. On a failure the run stops; standard error\n";
    text += "names the file (relative to FOLDER) with the line and column of a reading\n";
    text += "failure or the system's reason for a file failure, and its last line is the\n";
    text += "message. Exit status: 0 done, 1 failed, 2 usage error.\n";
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
        return ConsoleText::ReportUsageError(Program, error, UsageLine);
    }
    if (command.Action == TCommand::TAction::Help) return FinishOutput(PrintHelp);
    if (command.Action == TCommand::TAction::Version)
        return FinishOutput(
            [] { ConsoleText::WriteOut("dolmen-tweaks-cli (Dolmen Tweaks) " DOLMEN_TWEAKS_VERSION "\n"); });
    if (command.Action == TCommand::TAction::List) return FinishOutput(PrintList);

    TTweakReport report;
    try {
        const bool done = RunTweaks(
            command.Inputs, [](const std::string& text) { ConsoleText::WriteError(text + "\n"); }, &report);
        const int printed = FinishOutput([&] { PrintWritten(report); });
        return done ? printed : ExitFailed;
    } catch (const std::exception& failure) {
        // The files written before the failure are listed first; the failure's
        // message stays the last line.
        FinishOutput([&] { PrintWritten(report); });
        ConsoleText::ReportFailure(Program, report.FailedFileInClient, report.FailedFile, failure);
        return ExitFailed;
    }
}
