// The restore from the backup copies.
#include "fMain/TweakRestore.h"

#include <set>

#include "AnsiXml/XmlStream.h"
#include "fMain/ClientPaths.h"
#include "fMain/TweakTable.h"

namespace DolmenTweaks {

using AnsiXml::IXmlDocument;
using AnsiXml::IXmlElement;
using AnsiXml::XmlPtr;

namespace {

// ---- One file ----

// What one restore step works on.
struct TRestoreStep {
    const TClientFolder& Client;
    TClientFiles& Files;
    TRestoreReport& Report;
    std::string File;  // the file of a failure

    // Notes an edit that stays, naming the client file at path.
    void Keep(const std::string& path, std::string reason) {
        Report.CannotUndo.push_back({Client.InClient(path), std::move(reason)});
    }
};

// Puts the backup copy of the client file at path back, when it has one that
// the backup option made.
void RestoreFromBackup(TRestoreStep& step, const std::string& path) {
    const std::string backup = BackupPath(path);
    const std::string backupInClient = step.Client.InClient(backup);
    if (!step.Files.Exists(backup)) {
        step.Keep(path, "no backup copy (" + backupInClient + ")");
        return;
    }
    if (step.Files.IsSymbolicLink(backup)) {
        step.Keep(path, backupInClient + " is a symbolic link, which the backup option never makes: left alone");
        return;
    }
    step.File = backup;
    const XmlPtr<IXmlDocument> document = step.Files.LoadDocument(backup);
    const XmlPtr<IXmlElement> root = document->DocumentElement();
    if (!root || !root->HasAttribute(BackupMarker)) {
        step.Keep(path, backupInClient + " lacks the marker " + BackupMarker +
                            ", so the backup option did not make it: left alone");
        return;
    }
    // The restore writes the file without reading it, as the run writes a
    // backup copy: not through a link, which could lead anywhere.
    if (step.Files.IsSymbolicLink(path)) {
        step.Keep(path, "a symbolic link, which the restore does not write through: " + backupInClient + " kept");
        return;
    }
    step.File = path;
    root->RemoveAttribute(BackupMarker);
    step.Files.SaveDocument(document, path);
    step.File = backup;
    step.Files.RemoveFile(backup);
    step.Report.Restored.push_back({path, step.Client.InClient(path)});
}

// Removes the file at path that the document of newDocument was saved to,
// when it still holds exactly that.
void RemoveCreated(TRestoreStep& step, const std::string& path, XmlPtr<IXmlDocument> (*newDocument)()) {
    if (!step.Files.Exists(path)) return;
    if (step.Files.IsSymbolicLink(path)) {
        step.Keep(path, "a symbolic link, which the tweak never writes: left alone");
        return;
    }
    AnsiXml::TXmlStringStream written;
    newDocument()->SaveToStream(written);
    step.File = path;
    if (step.Files.ReadBytes(path) != written.Data()) {
        step.Keep(path, "changed since the tweak wrote it: left alone");
        return;
    }
    step.Files.RemoveFile(path);
    step.Report.Removed.push_back({path, step.Client.InClient(path)});
}

}  // namespace

// ---- The restore ----

bool RestoreBackups(std::string_view folderText, const TShowFolderMessage& showFolderMessage, TRestoreReport& report,
                    TClientFiles& files) {
    if (!FolderCheckPasses(folderText)) {
        if (showFolderMessage) showFolderMessage(FolderMessage);
        return false;
    }
    const TClientFolder client(folderText);
    TRestoreStep step{client, files, report, {}};
    std::set<std::string> done;  // the effects file serves two tweaks
    for (const TTweakDef& def : TweakDefs) {
        const std::string path = client.FilePath(def.File);
        if (!done.insert(path).second) continue;
        step.File = path;
        try {
            if (def.Edit.Document) {
                RestoreFromBackup(step, path);
            } else if (def.Edit.NewDocument) {
                RemoveCreated(step, path, def.Edit.NewDocument);
            } else {
                step.Keep(path, "the chat line edit keeps no backup copy");
            }
        } catch (...) {
            report.FailedFile = step.File;
            report.FailedFileInClient = client.InClient(step.File);
            throw;
        }
    }
    return true;
}

}  // namespace DolmenTweaks
