// The tweak run: the folder check, then every ticked tweak in its fixed order.
// Shared by the windows and the command-line front end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/XmlInterfaces.h"
#include "fMain/TweakError.h"
#include "fMain/TweakTable.h"

namespace DolmenTweaks {

// ----------------------------------------------------------------------------
// Inputs
// ----------------------------------------------------------------------------

// Which tweaks are ticked, indexed by TTweak.
struct TTweakSelection {
    bool Ticked[TweakCount] = {};

    // True when the tweak is ticked.
    bool operator[](TTweak tweak) const { return Ticked[static_cast<int>(tweak)]; }
    // The tick of one tweak.
    bool& operator[](TTweak tweak) { return Ticked[static_cast<int>(tweak)]; }
    // The window's initial ticks: every tweak but the auto-reply file.
    static TTweakSelection Initial();
    // Every tweak ticked.
    static TTweakSelection All();
};

// Everything the run reads from the window.
struct TTweakInputs {
    std::string FolderText;    // the install folder as typed, UTF-8
    TTweakSelection Tweaks;    // the eight check boxes
    bool MakeBackups = false;  // the hidden backup option
};

// ----------------------------------------------------------------------------
// The run
// ----------------------------------------------------------------------------

// Shows the folder message (UTF-8 text) in the platform's message box.
using TShowFolderMessage = std::function<void(const std::string& text)>;

// One file that the run wrote.
struct TWrittenFile {
    TTweak Tweak;      // the step that wrote it
    std::string Path;  // full path, UTF-8
};

// What a run did, for the command-line front end.
struct TTweakReport {
    std::vector<TWrittenFile> WrittenFiles;  // in the order written, backup copies included
    // When a step failed: the file it was reading or writing then (full
    // path, UTF-8), and the same as the user finds it below the client folder.
    std::string FailedFile;
    std::string FailedFileInClient;
};

// The folder message of a failed folder check.
extern const char* const FolderMessage;

// Runs the tweaks: false when the folder check failed (after showing the
// message), true when every ticked step finished. A step's failure is raised
// as an exception (AnsiXml::EXmlError or DolmenTweaks::ETweakError) with the
// files of earlier steps saved; the report then lists what was written so far
// and names the file of the failure.
//
// A file the run writes without reading it first (the auto-reply file, a
// backup copy) is refused when it is a symbolic link, before anything is
// written. A tweak that writes windows-1251 text into a file whose
// declaration names another encoding is refused before the file is saved.
bool RunTweaks(const TTweakInputs& inputs, const TShowFolderMessage& showFolderMessage, TTweakReport* report = nullptr);

// Loads a client file; with makeBackup, an unmarked document is first marked
// with zel_ver and saved to the backup path, which is then put in backupPath.
// A backup path that is a symbolic link is refused.
AnsiXml::XmlPtr<AnsiXml::IXmlDocument> LoadClientFile(std::string_view path, bool makeBackup,
                                                      std::string* backupPath = nullptr);

}  // namespace DolmenTweaks
