// The tweak run: the folder check, then every ticked tweak in its fixed order.
#include "fMain/TweakRun.h"

#include "AnsiXml/XmlStream.h"
#include "fMain/ClientPaths.h"
#include "fMain/TweakEdits.h"

namespace DolmenTweaks {

using AnsiXml::IXmlDocument;
using AnsiXml::XmlPtr;

const char* const FolderMessage = "Не удалось найти путь к файлам 3D-клиента!";

namespace {

// ---- Steps ----

// Runs one step on the file at path (a full path) and notes what it wrote.
void RunStep(TTweak tweak, const std::string& path, bool makeBackups, TTweakReport& report) {
    const auto written = [&](const std::string& file) { report.WrittenFiles.push_back({tweak, file}); };
    const TTweakEdit& edit = TweakDefOf(tweak).Edit;

    if (edit.Text) {
        if (edit.Text(path)) written(path);
        return;
    }
    if (edit.NewDocument) {
        edit.NewDocument()->Save(path);
        written(path);
        return;
    }

    std::string backupPath;
    const XmlPtr<IXmlDocument> document = LoadClientFile(path, makeBackups, &backupPath);
    if (!backupPath.empty()) written(backupPath);
    const bool save = edit.Document(document, path);
    if (save) {
        document->Save(path);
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

XmlPtr<IXmlDocument> LoadClientFile(std::string_view path, bool makeBackup, std::string* backupPath) {
    XmlPtr<IXmlDocument> document = AnsiXml::LoadXmlDocument(path);
    if (makeBackup) {
        const XmlPtr<AnsiXml::IXmlElement> root = NeedDocumentElement(document, path);
        if (!root->HasAttribute("zel_ver")) {
            root->SetBoolAttribute("zel_ver", true);
            const std::string backup = BackupPath(path);
            document->Save(backup);
            if (backupPath) *backupPath = backup;
        }
    }
    return document;
}

// ---- The run ----

bool RunTweaks(const TTweakInputs& inputs, const TShowFolderMessage& showFolderMessage, TTweakReport* report) {
    const std::string folder = FolderToCheck(inputs.FolderText);
    if (folder.empty() || !AnsiXml::DirectoryExists(folder)) {
        if (showFolderMessage) showFolderMessage(FolderMessage);
        return false;
    }

    TTweakReport localReport;
    TTweakReport& done = report ? *report : localReport;
    const std::string basePath = BasePath(inputs.FolderText);
    for (const TTweakDef& step : TweakDefs) {
        if (!inputs.Tweaks[step.Tweak]) continue;
        const std::string path = AnsiXml::ExpandFileName(ClientFilePath(basePath, step.File));
        RunStep(step.Tweak, path, inputs.MakeBackups, done);
    }
    return true;
}

}  // namespace DolmenTweaks
