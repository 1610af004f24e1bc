// The tweak run on copies of the sample client: the folder check, the order
// of the steps, backups, and what stays on disk when a step fails.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"
#include "TweakTestKit.h"
#include "fMain/TweakRun.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// A selection of the given tweaks only.
TTweakSelection Only(std::initializer_list<TTweak> tweaks) {
    // Starts with nothing ticked, so tweaks that are not named stay off.
    TTweakSelection selection;
    for (const TTweak tweak : tweaks)
        selection[tweak] = true;
    return selection;
}

// A run on a fresh copy of the sample client.
class TweakRun : public ::testing::Test {
protected:
    // Must stay above Client: members are initialized in the order of declaration, and Client is
    // copied into this folder.
    TTempFolder Temp;
    fs::path Client = CopySampleClient(Temp);
    // Grows over several runs in one test, unlike Report; a test that checks single runs clears it
    // itself.
    std::vector<std::string> Messages;  // folder messages shown
    TTweakReport Report;

    // Runs the selection on the client folder (or on folderText).
    bool Run(const TTweakSelection& tweaks, bool backups = false) { return RunOn(Client.string(), tweaks, backups); }
    // Returns false when the folder is not found; a step that fails throws through here instead,
    // and Report then keeps what was written up to that point.
    bool RunOn(const std::string& folderText, const TTweakSelection& tweaks, bool backups = false) {
        // Without this reset a second run in the same test would still show the files and the
        // failure of the first.
        Report = {};
        const TTweakInputs inputs{folderText, tweaks, backups};
        return RunTweaks(
            inputs, [this](const std::string& text) { Messages.push_back(text); }, &Report);
    }
    // The client file's bytes, and the sample's original bytes of it.
    std::string Now(std::string_view relative) const { return ReadBytes(ClientFile(Client, relative)); }
    // Reads the shared sample itself, not the copy, so it gives the same bytes whatever the runs
    // did to Client.
    std::string Original(std::string_view relative) const { return ReadBytes(ClientFile(SampleClient(), relative)); }
    // The full path of a client file as the run names it.
    std::string FullPath(std::string_view relative) const {
        return AnsiXml::ExpandFileName(ClientFile(Client, relative).string());
    }
    // The auto-reply file's path: Windows keeps the "Data" of the relative
    // path; elsewhere it is the existing folder "data" that matches it.
    std::string AutoreplayPath() const {
#ifdef _WIN32
        return AnsiXml::ExpandFileName((Client / "Data" / "autoreplay.xml").string());
#else
        return FullPath("autoreplay.xml");
#endif
    }
};

// ---- Folder check ----

TEST_F(TweakRun, AFolderThatIsNoDirectoryShowsTheMessageAndTouchesNothing) {
    // The last one is a lone backslash: once the trailing backslash is dropped nothing is left,
    // and that must be refused like blank text, not taken for the current folder. The fourth
    // exists but is a file, so a check for existence alone would not do.
    const std::string folders[] = {
        "", "   ", " \t\r\n", (Client / "data" / "xml" / "effects.xml").string(), (Client / "missing").string(), "\\"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        Messages.clear();
        // Every tweak and the backups are on, so that a run which got past the folder check would
        // show in the tree.
        EXPECT_FALSE(RunOn(folder, TTweakSelection::All(), true));
        EXPECT_EQ(Messages, std::vector<std::string>{"Не удалось найти путь к файлам 3D-клиента!"});
        EXPECT_TRUE(Report.WrittenFiles.empty());
    }
    EXPECT_EQ(ReadTree(Client), ReadTree(SampleClient()));
}

TEST_F(TweakRun, TrailingBackslashAndBlanksGiveTheSameFiles) {
    // In the third text the backslash is followed by a tab, so the blanks have to go before the
    // backslash does; in the other order the backslash would not be at the end and would stay.
    const std::string folders[] = {Client.string(), Client.string() + "\\", "  " + Client.string() + "\\\t"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        // The client is not renewed between the folders, so the second and third runs meet a file
        // that is already edited, and they still write and report it.
        EXPECT_TRUE(RunOn(folder, Only({TTweak::Inventory})));
        ASSERT_EQ(Report.WrittenFiles.size(), 1u);
        EXPECT_EQ(Report.WrittenFiles[0].Path, FullPath("interface/new/inventory.xml"));
    }
    EXPECT_TRUE(Messages.empty());
}

#ifndef _WIN32
TEST_F(TweakRun, AFolderWhoseNameEndsWithABackslashKeepsIt) {
    // Only the one backslash after the folder goes.
    const fs::path odd = Temp.Path() / "odd\\";
    fs::copy(SampleClient(), odd, fs::copy_options::recursive);
    // The text now ends with two backslashes. One is dropped and the other belongs to the name,
    // since a backslash is an ordinary character in file names here; dropping both would look for
    // a folder named odd.
    EXPECT_TRUE(RunOn(odd.string() + "\\", Only({TTweak::Inventory})));
    ASSERT_EQ(Report.WrittenFiles.size(), 1u);
    EXPECT_EQ(Report.WrittenFiles[0].Path, odd.string() + "/data/interface/new/inventory.xml");
}
#endif

TEST_F(TweakRun, NoTweakTickedWritesNothing) {
    // Nothing ticked still counts as success, and the backup option alone makes no copies: they
    // come with the steps.
    EXPECT_TRUE(Run(TTweakSelection{}, true));
    EXPECT_TRUE(Report.WrittenFiles.empty());
    EXPECT_EQ(ReadTree(Client), ReadTree(SampleClient()));
}

// ---- Steps ----

TEST_F(TweakRun, WritesTheFilesInTheOrderOfTheSteps) {
    EXPECT_TRUE(Run(TTweakSelection::All()));
    std::vector<std::string> written;
    for (const TWrittenFile& file : Report.WrittenFiles)
        written.push_back(file.Path);
    // effects.xml is listed twice because steps 1 and 5 each save it. Backups are off, so no .bak
    // paths come in between.
    const std::vector<std::string> expected = {
        FullPath("xml/effects.xml"),
        FullPath("interface/new/inventory.xml"),
        FullPath("xml/location_1/environment.xml"),
        FullPath("interface/new/enemy_info.xml"),
        FullPath("xml/effects.xml"),
        AutoreplayPath(),
        FullPath("interface/new/politics.xml"),
        FullPath("interface/new/chat.xml"),
    };
    EXPECT_EQ(written, expected);
}

TEST_F(TweakRun, RunningTwiceChangesNothingMoreThanOnce) {
    for (const bool backups : {false, true}) {
        SCOPED_TRACE(backups ? "with backups" : "without backups");
        // The copy has to go first: fs::copy without an overwrite option fails on files that
        // already exist, and the first pass leaves an edited client behind.
        fs::remove_all(Client);
        fs::copy(SampleClient(), Client, fs::copy_options::recursive);
        EXPECT_TRUE(Run(TTweakSelection::All(), backups));
        const auto once = ReadTree(Client);
        EXPECT_TRUE(Run(TTweakSelection::All(), backups));
        // With backups this also proves that the second run does not replace the copies by copies
        // of edited files.
        EXPECT_EQ(ReadTree(Client), once);
    }
}

TEST_F(TweakRun, StepsOneAndFiveBothEditTheEffectsAndBackUpItOnce) {
    EXPECT_TRUE(Run(Only({TTweak::Tremble, TTweak::EarthArrow}), true));

    const std::string effects = Now("xml/effects.xml");
    // The first check is step 1's edit and the second is step 5's; both must be in the final file,
    // so step 5 has to work on what step 1 saved.
    EXPECT_EQ(effects.find("tremble=\"3\""), std::string::npos);
    EXPECT_NE(effects.find("duration=\"300\" effect=\"light_arrow\"/>"), std::string::npos);
    EXPECT_NE(effects.find("<effects version=\"3\" zel_ver=\"1\">"), std::string::npos);

    const std::string backup = Now("xml/effects.bak");
    // The copy must hold the state before both steps. Had step 5 made it anew, the tremble that
    // step 1 took out would be gone from it.
    EXPECT_NE(backup.find("tremble=\"3\""), std::string::npos);
    EXPECT_NE(backup.find("effect=\"stone_arrow\""), std::string::npos);
    EXPECT_EQ(backup.find("light_arrow\" texture=\"fx/stone.dds"), std::string::npos);
    // The copy carries the marker as well, and the restore depends on it: it leaves a copy without
    // zel_ver alone.
    EXPECT_NE(backup.find("<effects version=\"3\" zel_ver=\"1\">"), std::string::npos);

    auto tree = ReadTree(Client);
    const auto original = ReadTree(SampleClient());
    EXPECT_EQ(tree.size(), original.size() + 1);  // effects.bak, and nothing else new
    tree.erase("data/xml/effects.xml");
    tree.erase("data/xml/effects.bak");
    // A path that the sample does not have makes at() throw, so an unexpected file fails the test
    // here as well.
    for (const auto& [path, bytes] : tree)
        EXPECT_EQ(bytes, original.at(path)) << path;
}

TEST_F(TweakRun, AMarkedFileGetsNoBackupAndAnOldOneStays) {
    // The marker is 0 here, while a run writes 1: its presence is what stops the backup, not its
    // value.
    const std::string marked = "<?xml version=\"1.0\"?><interface zel_ver=\"0\"><style resize=\"0\"/></interface>";
    WriteBytes(ClientFile(Client, "interface/new/inventory.xml"), marked);
    WriteBytes(ClientFile(Client, "interface/new/inventory.bak"), "old backup");
    EXPECT_TRUE(Run(Only({TTweak::Inventory}), true));
    EXPECT_EQ(Now("interface/new/inventory.bak"), "old backup");
    // The edited file keeps the marker's old value 0. The line breaks and tabs are new, because a
    // save writes the whole document afresh.
    EXPECT_EQ(Now("interface/new/inventory.xml"),
              "<?xml version=\"1.0\"?>\r\n<interface zel_ver=\"0\">\r\n\t<style resize=\"1\"/>\r\n</interface>");
}

TEST_F(TweakRun, AButtonAlreadyThereLeavesPoliticsAsItWasButBacksItUp) {
    // Run without backups, so the file gets the button but no marker; the next run therefore still
    // sees a file that needs a copy.
    EXPECT_TRUE(Run(Only({TTweak::ClanChar})));
    const std::string withButton = Now("interface/new/politics.xml");
    ASSERT_NE(withButton, Original("interface/new/politics.xml"));

    EXPECT_TRUE(Run(Only({TTweak::ClanChar}), true));
    EXPECT_EQ(Now("interface/new/politics.xml"), withButton);  // no marker either
    // The copy is taken before the step finds the button, so it holds the marker and the button,
    // not the sample's original state.
    EXPECT_NE(Now("interface/new/politics.bak").find("<interface zel_ver=\"1\">"), std::string::npos);
    // Copies count as written files too; here the copy is the sole entry, as politics.xml itself
    // was not saved again.
    ASSERT_EQ(Report.WrittenFiles.size(), 1u);
    EXPECT_EQ(Report.WrittenFiles[0].Path, FullPath("interface/new/politics.bak"));
}

TEST_F(TweakRun, TheAutoReplyFileIsReplacedWithoutBackup) {
    // The step writes this file without loading it, so the old content is lost even though backups
    // are on.
    WriteBytes(ClientFile(Client, "autoreplay.xml"), "<old>text</old>");
    EXPECT_TRUE(Run(Only({TTweak::Autoreplay}), true));
    EXPECT_EQ(Now("autoreplay.xml"), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>" +
                                         Cp1251("Здравствуй, %name%!") + "</root>");
    EXPECT_FALSE(fs::exists(ClientFile(Client, "autoreplay.bak")));
}

// ---- Failures ----

TEST_F(TweakRun, AMissingFileInStepTwoStopsWithStepOneSaved) {
    fs::remove(ClientFile(Client, "interface/new/inventory.xml"));
    const std::string failure = FailureOf([&] { Run(TTweakSelection::All(), true); });
    EXPECT_EQ(failure.rfind("Cannot open file \"" + FullPath("interface/new/inventory.xml") + "\". ", 0), 0u)
        << failure;

    // With backups step 1 gives two entries, the copy and then the file, which is why effects.xml
    // is at index 1.
    ASSERT_EQ(Report.WrittenFiles.size(), 2u);
    EXPECT_EQ(Report.WrittenFiles[1].Path, FullPath("xml/effects.xml"));
    auto tree = ReadTree(Client);
    // Step 5 edits the same file, so the two checks together tell the steps apart: the tremble is
    // gone, but the stone arrow is still there.
    EXPECT_EQ(tree["data/xml/effects.xml"].find("tremble=\"3\""), std::string::npos);
    EXPECT_NE(tree["data/xml/effects.xml"].find("stone_arrow"), std::string::npos);  // step 5 never ran
    tree.erase("data/xml/effects.xml");
    tree.erase("data/xml/effects.bak");
    auto original = ReadTree(SampleClient());
    original.erase("data/xml/effects.xml");
    original.erase("data/interface/new/inventory.xml");
    // What remains must match file for file, which also rules out a new inventory.bak or a file
    // left over from a save.
    EXPECT_EQ(tree, original);
}

TEST_F(TweakRun, AMissingElementStopsTheRunNamingItsFile) {
    const std::string noStyle = "<?xml version=\"1.0\"?>\r\n<interface>\r\n\t<panel/>\r\n</interface>\r\n";
    WriteBytes(ClientFile(Client, "interface/new/inventory.xml"), noStyle);
    EXPECT_EQ(FailureOf([&] { Run(TTweakSelection::Initial()); }),
              "В файле \"" + FullPath("interface/new/inventory.xml") + "\" не найден элемент \"style\"");
    EXPECT_EQ(Now("interface/new/inventory.xml"), noStyle);
    EXPECT_EQ(Now("interface/new/chat.xml"), Original("interface/new/chat.xml"));
}

TEST_F(TweakRun, AnUnreadableFileStopsTheRunWithTheReadersFailure) {
    // Sky is never closed, so the reader fails before the step has a document to search for its
    // element.
    WriteBytes(ClientFile(Client, "xml/location_1/environment.xml"), "<environment><Sky></environment>");
    EXPECT_THROW(Run(TTweakSelection::Initial()), AnsiXml::EXmlError);
    // Steps 1 and 2 had saved one file each, as backups are off; enemy_info.xml belongs to step 4,
    // after the failing step 3.
    EXPECT_EQ(Report.WrittenFiles.size(), 2u);
    EXPECT_EQ(Now("interface/new/enemy_info.xml"), Original("interface/new/enemy_info.xml"));
}

TEST_F(TweakRun, AFailureNamesTheFileOfTheFailingStep) {
    struct TCase {
        const char* Name;
        std::function<void(const fs::path&)> Break;
        std::string File;  // relative to the client's data folder
    };
    // In the second case a folder stands where the copy should go, and the file to be named is the
    // copy, not the inventory.xml that the step was about to edit.
    const TCase cases[] = {
        {"a missing file",
         [](const fs::path& client) { fs::remove(ClientFile(client, "interface/new/inventory.xml")); },
         "interface/new/inventory.xml"},
        {"a backup that cannot be written",
         [](const fs::path& client) { fs::create_directories(ClientFile(client, "interface/new/inventory.bak")); },
         "interface/new/inventory.bak"},
        {"a missing element",
         [](const fs::path& client) { WriteBytes(ClientFile(client, "interface/new/enemy_info.xml"), ""); },
         "interface/new/enemy_info.xml"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Client);
        fs::copy(SampleClient(), Client, fs::copy_options::recursive);
        c.Break(Client);
        EXPECT_FALSE(FailureOf([&] { Run(TTweakSelection::Initial(), true); }).empty());
        EXPECT_EQ(Report.FailedFile, FullPath(c.File));
        EXPECT_EQ(Report.FailedFileInClient, InClient("data/" + c.File));
    }
    // enemy_info.xml is still broken from the last case, but this run does not tick the tweak that
    // reads it. The failed file is empty again because the report starts afresh with each run.
    EXPECT_TRUE(Run(Only({TTweak::Tremble})));
    EXPECT_EQ(Report.FailedFile, "");
}

TEST_F(TweakRun, WindowsTextGoesOnlyIntoFilesThatDeclareWindows1251OrNothing) {
    const std::string politics = Original("interface/new/politics.xml");
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    // declaring() cuts off this many characters from the front, so a sample that began otherwise
    // would lose part of its content.
    ASSERT_EQ(politics.rfind(declaration, 0), 0u);
    // Gives the sample's text with another encoding declared; an empty name drops the whole
    // declaration, not just the encoding.
    const auto declaring = [&](const std::string& encoding) {
        return encoding.empty()
                   ? politics.substr(declaration.size())
                   : "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>" + politics.substr(declaration.size());
    };
    for (const char* encoding : {"", "windows-1251", "WINDOWS-1251", "Windows-1251"}) {
        SCOPED_TRACE(encoding);
        // Written anew from the original for each spelling: a file that already has the button
        // would be left as it is, and the step would have no text to add.
        WriteBytes(ClientFile(Client, "interface/new/politics.xml"), declaring(encoding));
        EXPECT_TRUE(Run(Only({TTweak::ClanChar})));
        EXPECT_NE(Now("interface/new/politics.xml").find(Cp1251("Приват с выбранным персонажем")), std::string::npos);
    }
    for (const char* encoding : {"UTF-8", "koi8-r", "us-ascii"}) {
        SCOPED_TRACE(encoding);
        const std::string other = declaring(encoding);
        WriteBytes(ClientFile(Client, "interface/new/politics.xml"), other);
        // The check is on the declared name, not on whether the text could be converted, so even
        // UTF-8 is refused. The message repeats the name as the file spells it.
        EXPECT_EQ(FailureOf([&] { Run(Only({TTweak::ClanChar})); }),
                  "В файле \"" + FullPath("interface/new/politics.xml") + "\" объявлена кодировка \"" + encoding +
                      "\": текст в кодировке windows-1251 в него записать нельзя");
        EXPECT_EQ(Now("interface/new/politics.xml"), other);
        // A tweak that writes no such text edits the file as ever.
        WriteBytes(ClientFile(Client, "interface/new/inventory.xml"),
                   "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) +
                       "\"?><interface><style resize=\"0\"/></interface>");
        // The inventory edit changes a plain digit, which needs no windows-1251 text, so the
        // declared encoding does not stop it.
        EXPECT_TRUE(Run(Only({TTweak::Inventory})));
        EXPECT_NE(Now("interface/new/inventory.xml").find("resize=\"1\""), std::string::npos);
    }
}

#ifndef _WIN32
TEST_F(TweakRun, FilesWrittenUnreadAreNeverWrittenThroughASymbolicLink) {
    const fs::path outside = Temp.Path() / "outside";
    fs::create_directories(outside);
    WriteBytes(outside / "victim.txt", "the player's own file");
    struct TCase {
        const char* Name;
        const char* Link;     // below the client's data folder
        std::string LeadsTo;  // the link's text
        TTweakSelection Tweaks;
        bool Backups;
    };
    // The links that lead nowhere matter most: a check that follows links finds no file there, and
    // creating it would then make new.txt outside. The last link is relative to its own folder,
    // data/interface/new, so three steps up reach the client folder and the fourth leaves it.
    const TCase cases[] = {
        {"auto-reply file to a file outside", "autoreplay.xml", (outside / "victim.txt").string(),
         Only({TTweak::Autoreplay}), false},
        {"auto-reply file leading nowhere", "autoreplay.xml", (outside / "new.txt").string(),
         Only({TTweak::Autoreplay}), false},
        {"backup copy to a file outside", "xml/effects.bak", (outside / "victim.txt").string(), Only({TTweak::Tremble}),
         true},
        {"backup copy leading nowhere", "interface/new/inventory.bak", "../../../../outside/new.txt",
         Only({TTweak::Inventory}), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // This removes a link itself, not what it leads to, so victim.txt is still there for the
        // next case.
        fs::remove_all(Client);
        fs::copy(SampleClient(), Client, fs::copy_options::recursive);
        const fs::path link = ClientFile(Client, c.Link);
        fs::create_symlink(c.LeadsTo, link);
        const auto before = ReadTree(Client);
        // The message names the link, not its target.
        EXPECT_EQ(FailureOf([&] { Run(c.Tweaks, c.Backups); }),
                  "Файл \"" + FullPath(c.Link) +
                      "\" является символической ссылкой: программа не записывает файлы через ссылки");
        EXPECT_EQ(ReadTree(Client), before);
        EXPECT_TRUE(fs::is_symlink(link));
        // Comparing the whole folder shows both that victim.txt kept its text and that no new.txt
        // appeared.
        EXPECT_EQ(ReadTree(outside), (std::map<std::string, std::string>{{"victim.txt", "the player's own file"}}));
        EXPECT_TRUE(Report.WrittenFiles.empty());
    }
}

TEST_F(TweakRun, FilesReadFirstAndLinkedFoldersAreFollowed) {
    // The data folder and effects.xml lead elsewhere; the run edits what they
    // lead to and leaves the links.
    const fs::path elsewhere = Temp.Path() / "elsewhere";
    // After this the client reaches its files through two links in a row: data leads to elsewhere,
    // and effects.xml in there leads to a file beside it.
    fs::rename(Client / "data", elsewhere);
    fs::create_symlink(elsewhere, Client / "data");
    fs::rename(elsewhere / "xml" / "effects.xml", Temp.Path() / "effects.xml");
    fs::create_symlink(Temp.Path() / "effects.xml", elsewhere / "xml" / "effects.xml");
    EXPECT_TRUE(Run(TTweakSelection::Initial()));
    // A save that renamed a new file over the path as given would turn the link into a plain file
    // and leave the real one unedited; it has to work on the link's target.
    EXPECT_TRUE(fs::is_symlink(Client / "data"));
    EXPECT_TRUE(fs::is_symlink(elsewhere / "xml" / "effects.xml"));
    EXPECT_EQ(ReadBytes(Temp.Path() / "effects.xml"),
              ReadBytes(ClientFile(ExpectedClient("default"), "xml/effects.xml")));
    // This file is no link itself and is reached through the linked data folder alone.
    EXPECT_EQ(ReadBytes(elsewhere / "interface" / "new" / "inventory.xml"),
              ReadBytes(ClientFile(ExpectedClient("default"), "interface/new/inventory.xml")));
}

TEST_F(TweakRun, DotDotAfterASymbolicLinkIsTheFileSystems) {
    // sl/decoy/lnk leads to sl/real/inner, so sl/decoy/lnk/.. is sl/real: the
    // folder that the check finds is the one whose files are edited.
    const fs::path sl = Temp.Path() / "sl";
    fs::create_directories(sl / "real" / "inner");
    fs::create_directories(sl / "decoy");
    // Both folders get a full client, so a run that picked the wrong one would succeed without an
    // error and only the checks below would tell.
    fs::copy(SampleClient(), sl / "real", fs::copy_options::recursive);
    fs::copy(SampleClient(), sl / "decoy", fs::copy_options::recursive);
    fs::create_symlink("../real/inner", sl / "decoy" / "lnk");
    // Shortening the text by hand would turn lnk/.. into nothing and give sl/decoy. The file
    // system follows the link first and only then goes up, which gives sl/real.
    EXPECT_TRUE(RunOn((sl / "decoy" / "lnk" / "..").string(), Only({TTweak::Tremble})));
    EXPECT_EQ(ReadBytes(ClientFile(sl / "real", "xml/effects.xml")).find("tremble=\"3\""), std::string::npos);
    EXPECT_EQ(ReadTree(sl / "decoy" / "data"), ReadTree(SampleClient() / "data"));
    ASSERT_EQ(Report.WrittenFiles.size(), 1u);
    // The report names the resolved path, with neither the link nor the dots, so canonical() is
    // needed on this side too.
    EXPECT_EQ(Report.WrittenFiles[0].Path, fs::canonical(sl / "real").string() + "/data/xml/effects.xml");
}
#endif

}  // namespace
