// The dry run: the tweak run on an overlay over the disk. It must leave the
// disk as it was and hold exactly what the real run writes, also when steps
// read what earlier steps wrote.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AnsiXml/XmlStream.h"
#include "TweakTestKit.h"
#include "fMain/ClientFiles.h"
#include "fMain/TweakRun.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

#ifndef _WIN32  // the expected trees name the auto-reply file as a case-sensitive system finds it
// The overlay's files as a tree below the client folder, like ReadTree: the
// disk's files with the overlay's changes on top.
std::map<std::string, std::string> OverlaidTree(const fs::path& client, const TOverlayFiles& overlay) {
    std::map<std::string, std::string> tree = ReadTree(client);
    // Changes carry expanded file names, so the client folder is expanded the same way. The slash
    // at the end makes the cut-off rest a relative path that can match the keys of ReadTree.
    const std::string prefix = AnsiXml::ExpandFileName(client.string()) + "/";
    for (const TOverlayFiles::TChange& change : overlay.Changes()) {
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so need
        // a void function.
        EXPECT_EQ(change.Path.rfind(prefix, 0), 0u) << change.Path;
        const std::string relative = change.Path.substr(prefix.size());
        // An empty After stands for a removed file; a file that was emptied would still have a
        // value here.
        if (change.After) {
            tree[relative] = *change.After;
        } else {
            tree.erase(relative);
        }
    }
    return tree;
}

TEST(TweakDryRun, HoldsWhatTheRunWritesAndLeavesTheDiskAsItWas) {
    struct TCase {
        const char* Expected;
        TTweakSelection Tweaks;
        bool Backups;
    };
    const TCase cases[] = {
        {"default", TTweakSelection::Initial(), false},
        {"all-backup", TTweakSelection::All(), true},  // steps 1 and 5 both edit the effects file
    };
    // The order in each round matters: the dry run and the checks of the untouched disk come
    // first, then the real run changes the same client, and the last dry run starts from that
    // result.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        TTempFolder temp;
        // Each case gets its own copy, since the real run below writes to it.
        const fs::path client = CopySampleClient(temp);
        TOverlayFiles overlay;
        TTweakReport report;
        ASSERT_TRUE(RunTweaks({client.string(), c.Tweaks, c.Backups}, {}, &report, overlay));
        EXPECT_EQ(ReadTree(client), ReadTree(SampleClient()));
        EXPECT_EQ(OverlaidTree(client, overlay), ReadTree(ExpectedClient(c.Expected)));
        // The report is the real run's.
        TTweakReport real;
        ASSERT_TRUE(RunTweaks({client.string(), c.Tweaks, c.Backups}, {}, &real));
        ASSERT_EQ(report.WrittenFiles.size(), real.WrittenFiles.size());
        for (size_t i = 0; i < real.WrittenFiles.size(); ++i)
            EXPECT_EQ(report.WrittenFiles[i].Path, real.WrittenFiles[i].Path);
        // A second dry run over the tweaked client changes nothing.
        TOverlayFiles again;
        // Changes compares with the disk as the real run left it. With backups on, this also shows
        // that the second run does not put the tweaked files into the existing .bak files, as that
        // would count as a change.
        ASSERT_TRUE(RunTweaks({client.string(), c.Tweaks, c.Backups}, {}, nullptr, again));
        EXPECT_TRUE(again.Changes().empty());
    }
}
#endif

TEST(TweakDryRun, MeetsTheFailuresOfTheRealRunWithTheSameReport) {
    struct TCase {
        const char* Name;
        TTweak Tweak;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*Break)(const fs::path& client);
    };
    const TCase cases[] = {
        {"a file that cannot be read", TTweak::Inventory,
         [](const fs::path& client) { fs::remove(ClientFile(client, "interface/new/inventory.xml")); }},
        {"a file that is not XML", TTweak::DayOnly,
         [](const fs::path& client) { WriteBytes(ClientFile(client, "xml/location_1/environment.xml"), "<env><Sky"); }},
        {"an element that is missing", TTweak::ClanChar,
         [](const fs::path& client) {
             WriteBytes(ClientFile(client, "interface/new/politics.xml"), "<p><style/></p>");
         }},
        {"a read-only file", TTweak::Inventory,
         [](const fs::path& client) {
             // The file can still be read here, so the dry run cannot rely on a failed read: it
             // has to notice that the real write would be refused.
             fs::permissions(ClientFile(client, "interface/new/inventory.xml"),
                             fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }},
        {"a folder where the auto-reply file goes", TTweak::Autoreplay,
         [](const fs::path& client) { fs::create_directories(ClientFile(client, "autoreplay.xml")); }},
        {"a short chat file", TTweak::SolidChat,
         [](const fs::path& client) { WriteBytes(ClientFile(client, "interface/new/chat.xml"), "one\r\ntwo\r\n"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder temp;
        const fs::path client = CopySampleClient(temp);
        c.Break(client);
        // Taken after Break, so that the damage done on purpose is not mistaken for something the
        // dry run wrote.
        const auto before = ReadTree(client);
        TTweakSelection tweaks;
        tweaks[TTweak::Tremble] = true;  // a step before the failing one
        tweaks[c.Tweak] = true;
        // Backups are on, so the files written by the earlier step include more than the edited
        // one can account for, and the counts below cover them too.
        const TTweakInputs inputs{client.string(), tweaks, true};

        TOverlayFiles overlay;
        TTweakReport dry;
        // The dry run goes first: the real run leaves its early writes on the disk, and a dry run
        // after it would start from another client.
        const std::string dryFailure = FailureOf([&] { RunTweaks(inputs, {}, &dry, overlay); });
        EXPECT_EQ(ReadTree(client), before);
        // Counted while the disk is still the one that the overlay was laid over.
        const size_t changed = overlay.Changes().size();
        TTweakReport real;
        const std::string realFailure = FailureOf([&] { RunTweaks(inputs, {}, &real); });
        // Without this, two runs that both succeed would give two empty texts and pass the
        // comparison.
        ASSERT_FALSE(realFailure.empty());
        EXPECT_EQ(dryFailure, realFailure);
        EXPECT_EQ(dry.FailedFile, real.FailedFile);
        EXPECT_EQ(dry.FailedFileInClient, real.FailedFileInClient);
        EXPECT_EQ(dry.WrittenFiles.size(), real.WrittenFiles.size());
        // What the overlay holds is what the failed run left written.
        EXPECT_EQ(changed, real.WrittenFiles.size());
    }
}

#ifndef _WIN32
TEST(TweakDryRun, RefusesTheLinksThatTheRunRefuses) {
    TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    WriteBytes(temp.Path() / "elsewhere.xml", "<x/>");
    // The link sits where the backup of effects.xml would go, so the refusal concerns a path that
    // the run writes, not one that it reads.
    fs::create_symlink(temp.Path() / "elsewhere.xml", ClientFile(client, "xml/effects.bak"));
    TTweakSelection tweaks;
    tweaks[TTweak::Tremble] = true;
    TOverlayFiles overlay;
    const std::string failure = FailureOf([&] { RunTweaks({client.string(), tweaks, true}, {}, nullptr, overlay); });
    // A part of the message is enough here: it says that the path is a symbolic link.
    EXPECT_NE(failure.find("является символической ссылкой"), std::string::npos) << failure;
    // The refusal comes before the overlay has noted a single change, the edit of the effects file
    // included.
    EXPECT_TRUE(overlay.Changes().empty());
}
#endif

// ---- The overlay itself ----

TEST(OverlayFiles, ReadsItsOwnWritesAndRemovalsAndNotesOnlyRealChanges) {
    TTempFolder temp;
    const std::string kept = (temp.Path() / "kept.txt").string();
    const std::string same = (temp.Path() / "same.txt").string();
    const std::string gone = (temp.Path() / "gone.txt").string();
    const std::string made = (temp.Path() / "made.txt").string();
    const std::string ghost = (temp.Path() / "ghost.txt").string();
    WriteBytes(kept, "old");
    WriteBytes(same, "same");
    WriteBytes(gone, "bye");
    const auto disk = ReadTree(temp.Path());

    TOverlayFiles overlay;
    // Five paths, three changes: kept is replaced, gone removed and made created, while same and
    // ghost end as they are on disk.
    overlay.WriteBytes(kept, "new");
    overlay.WriteBytes(same, "same");  // written, but no change
    overlay.RemoveFile(gone);
    overlay.WriteBytes(made, "hello");
    overlay.WriteBytes(ghost, "briefly");
    overlay.RemoveFile(ghost);  // made and removed: no change either
    EXPECT_EQ(overlay.ReadBytes(kept), "new");
    EXPECT_FALSE(overlay.Exists(gone));
    EXPECT_TRUE(overlay.Exists(made));
    // The file is still on disk, so a read that fell through to it would return bye instead of
    // failing.
    EXPECT_FALSE(FailureOf([&] { overlay.ReadBytes(gone); }).empty());
    EXPECT_EQ(ReadTree(temp.Path()), disk);

    const std::vector<TOverlayFiles::TChange> changes = overlay.Changes();
    // The indexes below need three entries in the order in which the paths were first touched.
    // Sorted by name, gone would come before kept.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].Path, kept);
    // Before is the content on disk, and nullopt for a file that the disk does not have, as with
    // made below.
    EXPECT_EQ(changes[0].Before, "old");
    EXPECT_EQ(changes[0].After, "new");
    EXPECT_EQ(changes[1].Path, gone);
    EXPECT_EQ(changes[1].After, std::nullopt);
    EXPECT_EQ(changes[2].Path, made);
    EXPECT_EQ(changes[2].Before, std::nullopt);
    EXPECT_EQ(changes[2].After, "hello");

    // A document saved to the overlay loads back as the same document.
    const auto document = Parse("<r a='1'><b/></r>");
    overlay.SaveDocument(document, kept);
    // The disk still has the text old under this name, which is no XML, so the load can succeed
    // only from the overlay.
    EXPECT_EQ(overlay.LoadDocument(kept)->Xml(), document->Xml());
    EXPECT_EQ(ReadTree(temp.Path()), disk);
}

}  // namespace
