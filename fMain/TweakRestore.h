// The restore: undoes what the tweak run did, as far as it can be undone,
// from the backup copies that the backup option made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fMain/ClientFiles.h"
#include "fMain/TweakRun.h"

namespace DolmenTweaks {

// One client file that the restore handled.
struct TRestoredFile {
    std::string Path;      // full path, UTF-8
    std::string InClient;  // the path below the client folder
};

// One edit that the restore leaves as it is, and why.
struct TKeptEdit {
    std::string InClient;  // the file below the client folder
    std::string Reason;    // English, for the command line
};

// What a restore did.
struct TRestoreReport {
    std::vector<TRestoredFile> Restored;  // put back from their backup copies, which are gone
    std::vector<TRestoredFile> Removed;   // the auto-reply file, as the tweak wrote it
    std::vector<TKeptEdit> CannotUndo;    // in the order of the tweaks
    // When it failed: the file it was reading or writing then (full path, and
    // below the client folder).
    std::string FailedFile;
    std::string FailedFileInClient;
};

// Restores the client in the folder: false when the folder check failed
// (after showing the message), true when it did what it could.
//
// Every client file with a backup copy (effects.bak and the others beside it)
// gets back the copy's document less the backup marker, saved safely, and the
// copy is then removed. A copy whose document element lacks the marker is no
// copy that the backup option made and stays, as does one that is a symbolic
// link; a client file that is a symbolic link is not written through (it is
// written without being read). The auto-reply file is removed when it holds
// exactly what the tweak writes, and left when it holds anything else. The
// chat line and the files without a backup copy cannot be undone. Each of
// these is listed in the report.
//
// A failure (a copy that cannot be read, a file that cannot be written or
// removed) stops the restore there and is raised with the report naming the
// file: the file being written is left as it was, its copy in place, and what
// was restored before stays restored.
bool RestoreBackups(std::string_view folderText, const TShowFolderMessage& showFolderMessage, TRestoreReport& report,
                    TClientFiles& files = DiskFiles());

}  // namespace DolmenTweaks
