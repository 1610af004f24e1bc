// dolmen-tweaks-cli end to end: the built program on fresh copies of the
// sample client, compared byte for byte with the expected folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "TweakTestKit.h"
#include "support/ProgramRun.h"

namespace {

using namespace DolmenTweaksTest;

// ---- Running the program ----

using TCliResult = AnsiXmlTest::TProgramResult;

// Runs the built command-line program with the arguments.
TCliResult RunCli(const std::vector<std::string>& arguments) {
    return AnsiXmlTest::RunProgram(DOLMEN_TWEAKS_CLI, arguments);
}

// ---- Runs on the sample client ----

// A run on the sample client and the folder it must give.
struct TClientCase {
    const char* Name;
    std::vector<std::string> Options;
    const char* Expected;  // folder below client-expected
    int Runs;
};

// Names the case in test output.
void PrintTo(const TClientCase& c, std::ostream* os) {
    *os << c.Name;
}

class CliOnSampleClient : public ::testing::TestWithParam<TClientCase> {};

TEST_P(CliOnSampleClient, GivesTheExpectedFilesByteForByte) {
    const TClientCase& c = GetParam();
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    std::vector<std::string> arguments = c.Options;
    arguments.push_back(client.string());
    for (int run = 0; run < c.Runs; ++run) {
        const TCliResult result = RunCli(arguments);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        EXPECT_FALSE(result.OutLines().empty());
    }
    const auto actual = ReadTree(client);
    const auto expected = ReadTree(ExpectedClient(c.Expected));
    for (const auto& [path, bytes] : expected) {
        const auto found = actual.find(path);
        ASSERT_NE(found, actual.end()) << "missing " << path;
        EXPECT_TRUE(found->second == bytes) << "differs: " << path;
    }
    for (const auto& [path, bytes] : actual)
        EXPECT_TRUE(expected.count(path)) << "unexpected " << path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOnSampleClient,
    ::testing::Values(TClientCase{"default", {}, "default", 1}, TClientCase{"default_twice", {}, "default", 2},
                      TClientCase{"all_backup", {"--all", "--backup"}, "all-backup", 1},
                      TClientCase{"skip_autoreplay_is_default", {"--skip", "autoreplay"}, "default", 1}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(Cli, PrintsOneLinePerFileWrittenInTheOrderOfTheSteps) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const TCliResult result = RunCli({"--only=solidchat,tremble", client.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_EQ(lines.size(), 2u) << result.Out;
    EXPECT_EQ(lines[0].rfind("tremble: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("effects.xml"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("solidchat: ", 0), 0u) << lines[1];
    EXPECT_EQ(ReadBytes(ClientFile(client, "interface/new/inventory.xml")),
              ReadBytes(ClientFile(SampleClient(), "interface/new/inventory.xml")));
}

// ---- Failures and usage ----

TEST(Cli, AFailedRunExitsWithOneAndItsMessageLast) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    fs::remove(ClientFile(client, "interface/new/inventory.xml"));

    const TCliResult noFolder = RunCli({(temp.Path() / "nowhere").string()});
    EXPECT_EQ(noFolder.ExitCode, 1);
    EXPECT_EQ(noFolder.LastErrorLine(), "Не удалось найти путь к файлам 3D-клиента!");

    const TCliResult blank = RunCli({"  "});
    EXPECT_EQ(blank.ExitCode, 1);
    EXPECT_EQ(blank.LastErrorLine(), "Не удалось найти путь к файлам 3D-клиента!");

    const TCliResult missingFile = RunCli({client.string()});
    EXPECT_EQ(missingFile.ExitCode, 1);
    EXPECT_EQ(missingFile.LastErrorLine().rfind("Cannot open file \"", 0), 0u) << missingFile.Err;
    EXPECT_NE(missingFile.LastErrorLine().find("inventory.xml"), std::string::npos) << missingFile.Err;
    EXPECT_EQ(missingFile.OutLines().size(), 1u) << missingFile.Out;  // step 1's file
}

TEST(Cli, UsageErrorsExitWithTwoAndTheUsageLine) {
    const std::vector<std::string> cases[] = {
        {},
        {"--frobnicate", "x"},
        {"--only", "inventory,bogus", "x"},
        {"--only", "inventory,,tremble", "x"},
        {"--only", "inventory", "--skip", "tremble", "x"},
        {"--all", "--only", "inventory", "x"},
        {"--only"},
        {"--backup=1", "x"},
        {"x", "y"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const TCliResult result = RunCli(arguments);
        EXPECT_EQ(result.ExitCode, 2);
        EXPECT_EQ(result.LastErrorLine(),
                  "usage: dolmen-tweaks-cli [--only LIST | --skip LIST | --all] [--backup] FOLDER");
        EXPECT_EQ(result.Out, "");
    }
}

TEST(Cli, ListShowsEveryTweakWithItsCaption) {
    const TCliResult result = RunCli({"--list"});
    EXPECT_EQ(result.ExitCode, 0);
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_EQ(lines.size(), 8u) << result.Out;
    EXPECT_EQ(lines[0], "inventory      [x] растягивающаяся котомка");
    EXPECT_EQ(lines[1], "tremble        [x] убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\"");
    EXPECT_EQ(lines[5], "autoreplay     [ ] автоответ");
}

}  // namespace
