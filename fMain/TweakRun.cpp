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

namespace {

// ---- Files the run refuses to write ----

// Refuses to write a file without reading it first through a symbolic link,
// which could lead out of the client's folder (a folder unpacked from an
// archive can carry one).
void RefuseLink(const std::string& path) {
    if (AnsiXml::IsSymbolicLink(path)) {
        throw ETweakError("Файл \"" + path +
                          "\" является символической ссылкой: программа не записывает файлы через ссылки");
    }
}

// The encoding that the document's XML declaration names, or "" when it
// names none.
std::string DeclaredEncoding(const XmlPtr<IXmlDocument>& document) {
    const XmlPtr<AnsiXml::IXmlNodeList> children = document->ChildNodes();
    for (int32_t i = 0; i < children->Count(); ++i) {
        const XmlPtr<IXmlNode> node = children->Item(i);
        if (node->NodeType() == AnsiXml::ELEMENT_NODE) break;
        if (node->NodeType() == AnsiXml::PROCESSING_INSTRUCTION_NODE && node->NodeName() == "xml")
            return node->GetAttribute("encoding", "");
    }
    return {};
}

// Refuses to put windows-1251 text into a file that declares another
// encoding: its readers would take those bytes for other characters.
void RefuseOtherEncoding(const XmlPtr<IXmlDocument>& document, const std::string& path) {
    const std::string encoding = DeclaredEncoding(document);
    if (encoding.empty() || AnsiXml::SameText1251(encoding, AnsiXml::DefaultEncoding)) return;
    throw ETweakError("В файле \"" + path + "\" объявлена кодировка \"" + AnsiXml::Cp1251ToUtf8(encoding) +
                      "\": текст в кодировке windows-1251 в него записать нельзя");
}

// Marks the document and saves it to the backup path of path, unless it is
// marked already; gives the backup path written, or "". While it writes,
// file names the backup copy.
std::string MakeBackup(const XmlPtr<IXmlDocument>& document, std::string_view path, std::string& file) {
    const XmlPtr<AnsiXml::IXmlElement> root = NeedDocumentElement(document, path);
    if (root->HasAttribute("zel_ver")) return {};
    root->SetBoolAttribute("zel_ver", true);
    const std::string backup = BackupPath(path);
    file = backup;
    RefuseLink(backup);
    document->Save(backup);
    return backup;
}

// ---- One step ----

// Runs one step on the file at path (a full path) and notes what it wrote;
// on a failure, file names the file that the step was reading or writing.
void RunStep(const TTweakDef& step, const std::string& path, bool makeBackups, TTweakReport& report,
             std::string& file) {
    const auto written = [&](const std::string& done) { report.WrittenFiles.push_back({step.Tweak, done}); };
    const TTweakEdit& edit = step.Edit;
    file = path;

    if (edit.Text) {
        if (edit.Text(path)) written(path);
        return;
    }
    if (edit.NewDocument) {
        RefuseLink(path);
        edit.NewDocument()->Save(path);
        written(path);
        return;
    }

    const XmlPtr<IXmlDocument> document = AnsiXml::LoadXmlDocument(path);
    if (makeBackups) {
        if (const std::string backup = MakeBackup(document, path, file); !backup.empty()) written(backup);
        file = path;
    }
    if (edit.Document(document, path)) {
        if (step.WritesCp1251Text) RefuseOtherEncoding(document, path);
        document->Save(path);
        written(path);
    }
}

// ---- Where the client's files are ----

// The base path of the folder text. On POSIX the folder is resolved first,
// so that ".." after a symbolic link is the file system's and every file
// lies below the folder that the check found.
std::string FullBasePath(std::string_view folderText) {
#ifdef _WIN32
    return BasePath(folderText);
#else
    return AnsiXml::ExpandFileName(FolderToCheck(folderText)) + '\\';  // the folder is what comes before it
#endif
}

// The start that client file paths share: the client folder's full path
// with its separator.
std::string ClientPrefix(const std::string& basePath) {
#ifdef _WIN32
    return AnsiXml::ExpandFileName(basePath);
#else
    std::string prefix = basePath.substr(0, basePath.size() - 1);      // less the backslash that ends it
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    return prefix;
#endif
}

// The path relative to the client folder, or the path itself when it lies
// elsewhere.
std::string InClient(const std::string& path, const std::string& prefix) {
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size())
                                                                                      : path;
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
        std::string file;
        const std::string backup = MakeBackup(document, path, file);
        if (backupPath && !backup.empty()) *backupPath = backup;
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
    const std::string basePath = FullBasePath(inputs.FolderText);
    const std::string prefix = ClientPrefix(basePath);
    for (const TTweakDef& step : TweakDefs) {
        if (!inputs.Tweaks[step.Tweak]) continue;
        const std::string path = AnsiXml::ExpandFileName(ClientFilePath(basePath, step.File));
        std::string file;
        try {
            RunStep(step, path, inputs.MakeBackups, done, file);
        } catch (...) {
            done.FailedFile = file;
            done.FailedFileInClient = InClient(file, prefix);
            throw;
        }
    }
    return true;
}

}  // namespace DolmenTweaks
