// A run that fails in step k: steps 1 to k - 1 stay saved, step k's file and
// every later one stay byte for byte as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AnsiXml/XmlStream.h"
#include "TweakTestKit.h"
#include "fMain/TweakRun.h"
#include "support/FileFaults.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// The file of each step, relative to the client's data folder.
const char* const StepFiles[TweakCount] = {
    "xml/effects.xml",
    "interface/new/inventory.xml",
    "xml/location_1/environment.xml",
    "interface/new/enemy_info.xml",
    "xml/effects.xml",
    "autoreplay.xml",
    "interface/new/politics.xml",
    "interface/new/chat.xml",
};

// How step k (1-based) is made to fail, and the start of its failure.
struct TFault {
    // One less than this indexes StepFiles, and is also the number of files that the run must have
    // written before it stops.
    int Step;
    // Runs on a fresh copy before the tree is first read, so the damage itself does not count as a
    // change made by the run.
    std::function<void(const fs::path& client)> Break;
    // Compared at position 0 only, so whatever follows this start in the message, such as a path,
    // is free to vary.
    std::string Failure;
};

std::vector<TFault> Faults() {
    // The lambda copies two string views, not the text. That holds because string literals are
    // passed, which outlive the returned vector; a temporary std::string would leave the views
    // dangling.
    const auto replace = [](std::string_view relative, std::string_view bytes) {
        return [relative, bytes](const fs::path& client) { WriteBytes(ClientFile(client, relative), bytes); };
    };
    // Each fault must let the steps before it succeed. Row 5 shows the care needed: its file is
    // step 1's too, so it still holds a tremble for step 1 to edit, and only the id x67 trips step
    // 5. Row 6 puts a folder where the file should go, and row 8 gives the chat file two lines,
    // indexes 0 and 1, so that index 2 is out of bounds.
    return {
        {1, replace("xml/effects.xml", "<effects><effect"), "Не завершено определение элемента"},
        {2, replace("interface/new/inventory.xml", "<interface/>"), "В файле"},
        {3, replace("xml/location_1/environment.xml", "<env><Sky><type id='night'/></Sky></env>"), "В файле"},
        {4, replace("interface/new/enemy_info.xml", "<i><panel id='InfoPanel'/></i>"), "В файле"},
        {5, replace("xml/effects.xml", "<effects><effect id='x67' tremble='1'/></effects>"), "Could not convert"},
        {6, [](const fs::path& client) { fs::create_directories(client / "data" / "autoreplay.xml"); },
         "Cannot create file"},
        {7, replace("interface/new/politics.xml", "<p><style/></p>"), "В файле"},
        {8, replace("interface/new/chat.xml", "one\r\ntwo\r\n"), "List index out of bounds (2)"},
    };
}

TEST(TweakRunFaults, AFailureInStepKKeepsEarlierStepsAndTouchesNoLaterFile) {
    for (const TFault& fault : Faults()) {
        TTempFolder temp;
        const fs::path client = CopySampleClient(temp);
        fault.Break(client);
        const auto before = ReadTree(client);
        TTweakReport report;
        // Backups are off, so each finished step adds just one entry to the report.
        const TTweakInputs inputs{client.string(), TTweakSelection::All(), false};
        const std::string failure = FailureOf([&] { RunTweaks(inputs, {}, &report); });
        EXPECT_EQ(failure.rfind(fault.Failure, 0), 0u) << "step " << fault.Step << ": " << failure;
        const auto after = ReadTree(client);
        // A file counts as changed when it appeared, went, or holds other bytes.
        const auto changed = [&](const std::string& relative) {
            // The counts are compared first because at() throws for a path that is not in the map;
            // once they agree and the file is there after the run, it was there before it too.
            return after.count(relative) != before.count(relative) ||
                   (after.count(relative) && after.at(relative) != before.at(relative));
        };
        // Tells whether a finished step already wrote this step's file. When step 3 fails, step 5
        // never ran, yet its effects.xml did change, because step 1 saved it; without this test
        // the check on later steps would fail.
        const auto writtenBefore = [&](int step) {
            for (int earlier = 1; earlier < fault.Step; ++earlier) {
                if (std::string(StepFiles[earlier - 1]) == StepFiles[step - 1]) return true;
            }
            return false;
        };
        for (int step = 1; step <= TweakCount; ++step) {
            const std::string relative = std::string("data/") + StepFiles[step - 1];
            if (step < fault.Step) {
                EXPECT_TRUE(changed(relative)) << "step " << step << " before the failing step " << fault.Step;
            } else if (step > fault.Step && !writtenBefore(step)) {
                EXPECT_FALSE(changed(relative)) << "step " << step << " after the failing step " << fault.Step;
            }
        }
        if (fault.Step != 5) {  // step 5's file is step 1's, which it saved
            const std::string own = std::string("data/") + StepFiles[fault.Step - 1];
            EXPECT_EQ(after.count(own) ? after.at(own) : "", before.count(own) ? before.at(own) : "")
                << "the failing step " << fault.Step << " left its own file";
        }
        // When step 6 fails this is 5: effects.xml is listed twice, once for step 1 and once for
        // step 5.
        EXPECT_EQ(static_cast<int>(report.WrittenFiles.size()), fault.Step - 1);
    }
}

TEST(TweakRunFaults, AReadOnlyClientFileIsRefusedAndStaysUntouched) {
    TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const fs::path inventory = ClientFile(client, "interface/new/inventory.xml");
    // Where a save replaces the file by renaming another over it, POSIX asks for write access to
    // the folder only, so the file's own mode has to be respected separately.
    fs::permissions(inventory, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string before = ReadBytes(inventory);
    TTweakSelection selection;
    selection[TTweak::Inventory] = true;
    const TTweakInputs inputs{client.string(), selection, false};
    const std::string failure = FailureOf([&] { RunTweaks(inputs, {}); });
    EXPECT_EQ(failure.rfind("Cannot create file \"" + AnsiXml::ExpandFileName(inventory.string()) + "\". ", 0), 0u)
        << failure;
    EXPECT_EQ(ReadBytes(inventory), before);
}

TEST(TweakRunFaults, ASaveThatFailsAtAnyStageLeavesItsFileAsItWas) {
    using AnsiXmlTest::SaveStage;
    for (SaveStage stage : {SaveStage::CreateTemp, SaveStage::Write, SaveStage::Flush, SaveStage::Replace}) {
        TTempFolder temp;
        const fs::path client = CopySampleClient(temp);
        const auto before = ReadTree(client);
        TTweakSelection selection;
        selection[TTweak::Inventory] = true;
        // Set up after the copy and the snapshot, so that the run is what meets the fault, and
        // local to the loop body, so that each stage gets its own.
        AnsiXmlTest::TFaultyFiles fault(stage);
        EXPECT_FALSE(FailureOf([&] { RunTweaks({client.string(), selection, false}, {}); }).empty());
        EXPECT_EQ(ReadTree(client), before);  // no temporary file either
    }
}

}  // namespace
