// The tweak run: the folder check, then every ticked tweak in its fixed order.
// Shared by the windows and the command-line front end.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/XmlInterfaces.h"
#include "fMain/ClientFiles.h"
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

// The attribute that marks a document element as saved to its backup copy.
extern const char* const BackupMarker;

// True when the folder text passes the folder check: trimmed and less one
// trailing backslash, it names an existing directory.
bool FolderCheckPasses(std::string_view folderText);

// Refuses, with ETweakError, to write the file at path without reading it
// first when it is a symbolic link, which could lead out of the client's
// folder (a folder unpacked from an archive can carry one).
void RefuseLink(TClientFiles& files, const std::string& path);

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
//
// Every file is read, written and tested through files: the disk, or an
// overlay for a dry run, which then holds what the run would have written.
bool RunTweaks(const TTweakInputs& inputs, const TShowFolderMessage& showFolderMessage, TTweakReport* report = nullptr,
               TClientFiles& files = DiskFiles());

// Loads a client file; with makeBackup, an unmarked document is first marked
// with the backup marker and saved to the backup path, which is put in
// backupPath before it is written (so that it names the file of a failure
// there); backupPath stays as it was when no copy is made. A backup path that
// is a symbolic link is refused.
AnsiXml::XmlPtr<AnsiXml::IXmlDocument> LoadClientFile(std::string_view path, bool makeBackup,
                                                      std::string* backupPath = nullptr,
                                                      TClientFiles& files = DiskFiles());

}  // namespace DolmenTweaks
