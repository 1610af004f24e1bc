// The tweak run on copies of the sample client: the folder check, the order
// of the steps, backups, and what stays on disk when a step fails.
#include <gtest/gtest.h>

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
    TTweakSelection selection;
    for (const TTweak tweak : tweaks)
        selection[tweak] = true;
    return selection;
}

// A run on a fresh copy of the sample client.
class TweakRun : public ::testing::Test {
protected:
    TTempFolder Temp;
    fs::path Client = CopySampleClient(Temp);
    std::vector<std::string> Messages;  // folder messages shown
    TTweakReport Report;

    // Runs the selection on the client folder (or on folderText).
    bool Run(const TTweakSelection& tweaks, bool backups = false) { return RunOn(Client.string(), tweaks, backups); }
    bool RunOn(const std::string& folderText, const TTweakSelection& tweaks, bool backups = false) {
        Report = {};
        const TTweakInputs inputs{folderText, tweaks, backups};
        return RunTweaks(
            inputs, [this](const std::string& text) { Messages.push_back(text); }, &Report);
    }
    // The client file's bytes, and the sample's original bytes of it.
    std::string Now(std::string_view relative) const { return ReadBytes(ClientFile(Client, relative)); }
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
    const std::string folders[] = {
        "", "   ", " \t\r\n", (Client / "data" / "xml" / "effects.xml").string(), (Client / "missing").string(), "\\"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        Messages.clear();
        EXPECT_FALSE(RunOn(folder, TTweakSelection::All(), true));
        EXPECT_EQ(Messages, std::vector<std::string>{"Не удалось найти путь к файлам 3D-клиента!"});
        EXPECT_TRUE(Report.WrittenFiles.empty());
    }
    EXPECT_EQ(ReadTree(Client), ReadTree(SampleClient()));
}

TEST_F(TweakRun, TrailingBackslashAndBlanksGiveTheSameFiles) {
    const std::string folders[] = {Client.string(), Client.string() + "\\", "  " + Client.string() + "\\\t"};
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(RunOn(folder, Only({TTweak::Inventory})));
        ASSERT_EQ(Report.WrittenFiles.size(), 1u);
        EXPECT_EQ(Report.WrittenFiles[0].Path, FullPath("interface/new/inventory.xml"));
    }
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TweakRun, NoTweakTickedWritesNothing) {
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
        fs::remove_all(Client);
        fs::copy(SampleClient(), Client, fs::copy_options::recursive);
        EXPECT_TRUE(Run(TTweakSelection::All(), backups));
        const auto once = ReadTree(Client);
        EXPECT_TRUE(Run(TTweakSelection::All(), backups));
        EXPECT_EQ(ReadTree(Client), once);
    }
}

TEST_F(TweakRun, StepsOneAndFiveBothEditTheEffectsAndBackUpItOnce) {
    EXPECT_TRUE(Run(Only({TTweak::Tremble, TTweak::EarthArrow}), true));

    const std::string effects = Now("xml/effects.xml");
    EXPECT_EQ(effects.find("tremble=\"3\""), std::string::npos);
    EXPECT_NE(effects.find("duration=\"300\" effect=\"light_arrow\"/>"), std::string::npos);
    EXPECT_NE(effects.find("<effects version=\"3\" zel_ver=\"1\">"), std::string::npos);

    const std::string backup = Now("xml/effects.bak");
    EXPECT_NE(backup.find("tremble=\"3\""), std::string::npos);
    EXPECT_NE(backup.find("effect=\"stone_arrow\""), std::string::npos);
    EXPECT_EQ(backup.find("light_arrow\" texture=\"fx/stone.dds"), std::string::npos);
    EXPECT_NE(backup.find("<effects version=\"3\" zel_ver=\"1\">"), std::string::npos);

    auto tree = ReadTree(Client);
    const auto original = ReadTree(SampleClient());
    EXPECT_EQ(tree.size(), original.size() + 1);  // effects.bak, and nothing else new
    tree.erase("data/xml/effects.xml");
    tree.erase("data/xml/effects.bak");
    for (const auto& [path, bytes] : tree)
        EXPECT_EQ(bytes, original.at(path)) << path;
}

TEST_F(TweakRun, AMarkedFileGetsNoBackupAndAnOldOneStays) {
    const std::string marked = "<?xml version=\"1.0\"?><interface zel_ver=\"0\"><style resize=\"0\"/></interface>";
    WriteBytes(ClientFile(Client, "interface/new/inventory.xml"), marked);
    WriteBytes(ClientFile(Client, "interface/new/inventory.bak"), "old backup");
    EXPECT_TRUE(Run(Only({TTweak::Inventory}), true));
    EXPECT_EQ(Now("interface/new/inventory.bak"), "old backup");
    EXPECT_EQ(Now("interface/new/inventory.xml"),
              "<?xml version=\"1.0\"?>\r\n<interface zel_ver=\"0\">\r\n\t<style resize=\"1\"/>\r\n</interface>");
}

TEST_F(TweakRun, AButtonAlreadyThereLeavesPoliticsAsItWasButBacksItUp) {
    EXPECT_TRUE(Run(Only({TTweak::ClanChar})));
    const std::string withButton = Now("interface/new/politics.xml");
    ASSERT_NE(withButton, Original("interface/new/politics.xml"));

    EXPECT_TRUE(Run(Only({TTweak::ClanChar}), true));
    EXPECT_EQ(Now("interface/new/politics.xml"), withButton);  // no marker either
    EXPECT_NE(Now("interface/new/politics.bak").find("<interface zel_ver=\"1\">"), std::string::npos);
    ASSERT_EQ(Report.WrittenFiles.size(), 1u);
    EXPECT_EQ(Report.WrittenFiles[0].Path, FullPath("interface/new/politics.bak"));
}

TEST_F(TweakRun, TheAutoReplyFileIsReplacedWithoutBackup) {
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

    ASSERT_EQ(Report.WrittenFiles.size(), 2u);
    EXPECT_EQ(Report.WrittenFiles[1].Path, FullPath("xml/effects.xml"));
    auto tree = ReadTree(Client);
    EXPECT_EQ(tree["data/xml/effects.xml"].find("tremble=\"3\""), std::string::npos);
    EXPECT_NE(tree["data/xml/effects.xml"].find("stone_arrow"), std::string::npos);  // step 5 never ran
    tree.erase("data/xml/effects.xml");
    tree.erase("data/xml/effects.bak");
    auto original = ReadTree(SampleClient());
    original.erase("data/xml/effects.xml");
    original.erase("data/interface/new/inventory.xml");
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
    WriteBytes(ClientFile(Client, "xml/location_1/environment.xml"), "<environment><Sky></environment>");
    EXPECT_THROW(Run(TTweakSelection::Initial()), AnsiXml::EXmlError);
    EXPECT_EQ(Report.WrittenFiles.size(), 2u);
    EXPECT_EQ(Now("interface/new/enemy_info.xml"), Original("interface/new/enemy_info.xml"));
}

}  // namespace
