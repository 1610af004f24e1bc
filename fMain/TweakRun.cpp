// The tweak run: the folder check, then every ticked tweak in its fixed order.
#include "fMain/TweakRun.h"

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlStream.h"
#include "fMain/ClientPaths.h"
#include "fMain/TweakEdits.h"

namespace DolmenTweaks {

using AnsiXml::IXmlDocument;
using AnsiXml::XmlPtr;

const char* const FolderMessage = "Не удалось найти путь к файлам 3D-клиента!";
const char* const BackupMarker = "zel_ver";

namespace {

// ---- Files the run refuses to write ----

// Refuses to put windows-1251 text into a file that declares another
// encoding: its readers would take those bytes for other characters.
void RefuseOtherEncoding(const XmlPtr<IXmlDocument>& document, const std::string& path) {
    if (!AnsiXml::DeclaresOtherEncoding(*document)) return;
    throw ETweakError("В файле \"" + path + "\" объявлена кодировка \"" +
                      AnsiXml::Cp1251ToUtf8(AnsiXml::DeclaredEncoding(*document)) +
                      "\": текст в кодировке windows-1251 в него записать нельзя");
}

// ---- One step ----

// Runs one step on the file at path (a full path) and notes what it wrote;
// on a failure, file names the file that the step was reading or writing.
void RunStep(const TTweakDef& step, const std::string& path, bool makeBackups, TTweakReport& report, std::string& file,
             TClientFiles& files) {
    const auto written = [&](const std::string& done) { report.WrittenFiles.push_back({step.Tweak, done}); };
    const TTweakEdit& edit = step.Edit;
    file = path;

    if (edit.Text) {
        if (edit.Text(path, files)) written(path);
        return;
    }
    if (edit.NewDocument) {
        RefuseLink(files, path);
        files.SaveDocument(edit.NewDocument(), path);
        written(path);
        return;
    }

    const XmlPtr<IXmlDocument> document = LoadClientFile(path, makeBackups, &file, files);
    if (file != path) written(file);  // the backup copy
    file = path;
    if (edit.Document(document, path)) {
        if (step.WritesCp1251Text) RefuseOtherEncoding(document, path);
        files.SaveDocument(document, path);
        written(path);
    }
}

}  // namespace

// ---- Selection ----

TTweakSelection TTweakSelection::Initial() {
    TTweakSelection selection = All();
    selection[TTweak::Autoreplay] = false;
    return selection;
}

TTweakSelection TTweakSelection::All() {
    TTweakSelection selection;
    for (bool& ticked : selection.Ticked)
        ticked = true;
    return selection;
}

// ---- Client files ----

bool FolderCheckPasses(std::string_view folderText) {
    const std::string folder = FolderToCheck(folderText);
    return !folder.empty() && AnsiXml::DirectoryExists(folder);
}

void RefuseLink(TClientFiles& files, const std::string& path) {
    if (files.IsSymbolicLink(path)) {
        throw ETweakError("Файл \"" + path +
                          "\" является символической ссылкой: программа не записывает файлы через ссылки");
    }
}

XmlPtr<IXmlDocument> LoadClientFile(std::string_view path, bool makeBackup, std::string* backupPath,
                                    TClientFiles& files) {
    XmlPtr<IXmlDocument> document = files.LoadDocument(std::string(path));
    if (!makeBackup) return document;
    const XmlPtr<AnsiXml::IXmlElement> root = NeedDocumentElement(document, path);
    if (root->HasAttribute(BackupMarker)) return document;
    root->SetBoolAttribute(BackupMarker, true);
    const std::string backup = BackupPath(path);
    if (backupPath) *backupPath = backup;
    RefuseLink(files, backup);
    files.SaveDocument(document, backup);
    return document;
}

// ---- The run ----

bool RunTweaks(const TTweakInputs& inputs, const TShowFolderMessage& showFolderMessage, TTweakReport* report,
               TClientFiles& files) {
    if (!FolderCheckPasses(inputs.FolderText)) {
        if (showFolderMessage) showFolderMessage(FolderMessage);
        return false;
    }

    TTweakReport localReport;
    TTweakReport& done = report ? *report : localReport;
    const TClientFolder client(inputs.FolderText);
    // Runs action; a failure notes file, the file it was at, in the report.
    const auto at = [&](std::string& file, const auto& action) {
        try {
            action();
        } catch (...) {
            done.FailedFile = file;
            done.FailedFileInClient = client.InClient(file);
            throw;
        }
    };
    // The files that steps write without reading them first are looked at
    // before any step runs, so that a symbolic link among them stops the run
    // with nothing written at all.
    for (const TTweakDef& step : TweakDefs) {
        if (!inputs.Tweaks[step.Tweak]) continue;
        const std::string path = client.FilePath(step.File);
        std::string unread;
        if (step.Edit.NewDocument) {
            unread = path;
        } else if (step.Edit.Document && inputs.MakeBackups) {
            unread = BackupPath(path);
        }
        if (!unread.empty()) at(unread, [&] { RefuseLink(files, unread); });
    }
    for (const TTweakDef& step : TweakDefs) {
        if (!inputs.Tweaks[step.Tweak]) continue;
        const std::string path = client.FilePath(step.File);
        std::string file;
        at(file, [&] { RunStep(step, path, inputs.MakeBackups, done, file, files); });
    }
    return true;
}

}  // namespace DolmenTweaks
