// The restore on copies of the sample client after a run with backups: what
// it puts back, what it leaves and lists, and what stays when it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnsiXml/XmlStream.h"
#include "TweakTestKit.h"
#include "fMain/TweakRestore.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// The XML files that the backup option copies, below the data folder.
const char* const BackedUp[] = {"xml/effects.xml", "interface/new/inventory.xml", "xml/location_1/environment.xml",
                                "interface/new/enemy_info.xml", "interface/new/politics.xml"};

// The file with its extension replaced by .bak.
fs::path Bak(const fs::path& file) {
    return fs::path(file).replace_extension(".bak");
}

// A copy of the sample client after a run of every tweak with backups.
class TweakRestore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(RunTweaks({Client.string(), TTweakSelection::All(), true}, {})); }

    // Restores the client; the report goes to Report.
    bool Restore(TClientFiles& files = DiskFiles()) {
        Report = {};
        return RestoreBackups(Client.string(), {}, Report, files);
    }
    // The sample's file as the library writes it: what a restore gives back.
    static std::string Rendered(std::string_view relative) {
        return AnsiXml::LoadXmlDocument(ClientFile(SampleClient(), relative).string())->Xml();
    }
    // The paths below the client folder of the report's list.
    static std::vector<std::string> Names(const std::vector<TRestoredFile>& files) {
        std::vector<std::string> names;
        for (const TRestoredFile& file : files)
            names.push_back(file.InClient);
        return names;
    }
    std::vector<std::string> CannotUndo() const {
        std::vector<std::string> lines;
        for (const TKeptEdit& kept : Report.CannotUndo)
            lines.push_back(kept.InClient + ": " + kept.Reason);
        return lines;
    }

    TTempFolder Temp;
    fs::path Client = CopySampleClient(Temp);
    TRestoreReport Report;
};

#ifndef _WIN32  // the paths below name the auto-reply file as a case-sensitive system finds it
TEST_F(TweakRestore, PutsBackEveryBackupCopyAndRemovesTheAutoReplyFile) {
    ASSERT_TRUE(Restore());
    std::vector<std::string> restored;
    for (const char* relative : BackedUp) {
        SCOPED_TRACE(relative);
        restored.push_back(InClient("data/" + std::string(relative)));
        EXPECT_EQ(ReadBytes(ClientFile(Client, relative)), Rendered(relative));
        EXPECT_FALSE(fs::exists(Bak(ClientFile(Client, relative))));
    }
    EXPECT_EQ(Names(Report.Restored), restored);
    EXPECT_EQ(Names(Report.Removed), std::vector<std::string>{"data/autoreplay.xml"});
    EXPECT_FALSE(fs::exists(ClientFile(Client, "autoreplay.xml")));
    EXPECT_EQ(CannotUndo(),
              std::vector<std::string>{"data/interface/new/chat.xml: the chat line edit keeps no backup copy"});
    EXPECT_EQ(ReadBytes(ClientFile(Client, "interface/new/chat.xml")),
              ReadBytes(ClientFile(ExpectedClient("all-backup"), "interface/new/chat.xml")));

    // Again: nothing left to restore, and every file says why.
    const auto now = ReadTree(Client);
    ASSERT_TRUE(Restore());
    EXPECT_TRUE(Report.Restored.empty());
    EXPECT_EQ(Report.CannotUndo.size(), 6u);
    EXPECT_EQ(CannotUndo().front(), "data/xml/effects.xml: no backup copy (data/xml/effects.bak)");
    EXPECT_EQ(ReadTree(Client), now);
}
#endif

TEST_F(TweakRestore, LeavesWhatItDidNotMake) {
    // A copy without the marker, and an auto-reply file changed since.
    const fs::path inventory = ClientFile(Client, "interface/new/inventory.xml");
    WriteBytes(Bak(inventory), "<interface><style resize='0'/></interface>");
    WriteBytes(ClientFile(Client, "autoreplay.xml"), "<root>Привет</root>");
    const auto before = ReadTree(Client);
    ASSERT_TRUE(Restore());
    const auto after = ReadTree(Client);
    for (const std::string relative :
         {"data/interface/new/inventory.xml", "data/interface/new/inventory.bak", "data/autoreplay.xml"}) {
        EXPECT_EQ(after.at(relative), before.at(relative)) << relative;
    }
    EXPECT_EQ(Report.Restored.size(), 4u);
    EXPECT_TRUE(Report.Removed.empty());
    const std::vector<std::string> kept = CannotUndo();
    EXPECT_EQ(kept.at(0), InClient("data/interface/new/inventory.xml: data/interface/new/inventory.bak") +
                              " lacks the marker zel_ver, so the backup option did not make it: left alone");
    EXPECT_EQ(kept.at(1).substr(kept.at(1).find(':')), ": changed since the tweak wrote it: left alone");
}

TEST_F(TweakRestore, AFailureStopsThereAndLeavesThatFileAndItsCopy) {
    const fs::path inventory = ClientFile(Client, "interface/new/inventory.xml");
    fs::permissions(inventory, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string edited = ReadBytes(inventory);
    const std::string failure = FailureOf([&] { Restore(); });
    EXPECT_EQ(failure.rfind("Cannot create file \"" + AnsiXml::ExpandFileName(inventory.string()) + "\". ", 0), 0u)
        << failure;
    EXPECT_EQ(Report.FailedFileInClient, InClient("data/interface/new/inventory.xml"));
    EXPECT_EQ(ReadBytes(inventory), edited);
    EXPECT_TRUE(fs::exists(Bak(inventory)));
    // The effects file came first and stays restored; later ones are not touched.
    EXPECT_EQ(Names(Report.Restored), std::vector<std::string>{InClient("data/xml/effects.xml")});
    EXPECT_EQ(ReadBytes(ClientFile(Client, "xml/effects.xml")), Rendered("xml/effects.xml"));
    EXPECT_TRUE(fs::exists(Bak(ClientFile(Client, "xml/location_1/environment.xml"))));
}

TEST_F(TweakRestore, ADryRestoreHoldsWhatTheRestoreDoesAndChangesNothing) {
    const auto before = ReadTree(Client);
    TOverlayFiles overlay;
    ASSERT_TRUE(Restore(overlay));
    EXPECT_EQ(ReadTree(Client), before);
    const TRestoreReport dry = Report;
    // Five files put back, five copies and the auto-reply file removed.
    EXPECT_EQ(overlay.Changes().size(), 11u);
    ASSERT_TRUE(Restore());
    EXPECT_EQ(Names(dry.Restored), Names(Report.Restored));
    EXPECT_EQ(Names(dry.Removed), Names(Report.Removed));
    for (const TOverlayFiles::TChange& change : overlay.Changes())
        ADD_FAILURE() << "differs from the restore: " << change.Path;
}

#ifndef _WIN32
TEST_F(TweakRestore, NeitherReadsNorWritesThroughSymbolicLinks) {
    // effects.xml leads elsewhere: writing the copy there could reach any file.
    const fs::path effects = ClientFile(Client, "xml/effects.xml");
    const fs::path elsewhere = Temp.Path() / "elsewhere.xml";
    fs::rename(effects, elsewhere);
    fs::create_symlink(elsewhere, effects);
    // inventory.bak leads elsewhere: the backup option never makes a link.
    const fs::path inventoryBak = Bak(ClientFile(Client, "interface/new/inventory.xml"));
    fs::rename(inventoryBak, Temp.Path() / "inventory.bak");
    fs::create_symlink(Temp.Path() / "inventory.bak", inventoryBak);
    const std::string outside = ReadBytes(elsewhere);
    ASSERT_TRUE(Restore());
    EXPECT_EQ(ReadBytes(elsewhere), outside);
    EXPECT_TRUE(fs::exists(Bak(effects)));
    EXPECT_TRUE(fs::is_symlink(inventoryBak));
    const std::vector<std::string> kept = CannotUndo();
    EXPECT_EQ(kept.at(0),
              "data/xml/effects.xml: a symbolic link, which the restore does not write through: "
              "data/xml/effects.bak kept");
    EXPECT_EQ(kept.at(1),
              "data/interface/new/inventory.xml: data/interface/new/inventory.bak is a symbolic link, "
              "which the backup option never makes: left alone");
    EXPECT_EQ(Report.Restored.size(), 3u);
}
#endif

TEST(TweakRestoreFolder, AFolderThatIsNoDirectoryShowsTheMessage) {
    std::vector<std::string> messages;
    TRestoreReport report;
    EXPECT_FALSE(RestoreBackups(
        "  ", [&](const std::string& text) { messages.push_back(text); }, report));
    EXPECT_EQ(messages, std::vector<std::string>{"Не удалось найти путь к файлам 3D-клиента!"});
}

}  // namespace
