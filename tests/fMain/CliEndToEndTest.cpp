// dolmen-tweaks-cli end to end: the built program on fresh copies of the
// sample client, compared byte for byte with the expected folders.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "TweakTestKit.h"
#include "support/ProgramRun.h"
#include "support/SaveInProgress.h"
#include "support/SystemReasons.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace DolmenTweaksTest;

// ---- Running the program ----

using TCliResult = AnsiXmlTest::TProgramResult;

// Runs the built command-line program with the arguments.
TCliResult RunCli(const std::vector<std::string>& arguments) {
    // The arguments go in as a list here. Tests that need a redirection or a limit build a shell
    // line instead and must quote each path themselves.
    return AnsiXmlTest::RunProgram(DOLMEN_TWEAKS_CLI, arguments);
}

// ---- Runs on the sample client ----

// A run on the sample client and the folder it must give.
struct TClientCase {
    // Also becomes the last part of the generated test's name, so it must be unique in the suite
    // and made of letters, digits and underscores.
    const char* Name;
    // Without the client folder, which the test appends as the last argument.
    std::vector<std::string> Options;
    const char* Expected;  // folder below client-expected
    // Runs made one after another on the same copy. With 2, the second run meets files that are
    // already tweaked and must leave them as one run does.
    int Runs;
};

// Names the case in test output.
void PrintTo(const TClientCase& c, std::ostream* os) {
    *os << c.Name;
}

class CliOnSampleClient : public ::testing::TestWithParam<TClientCase> {};

// The trees are compared in both directions. The first loop finds missing or different files, the
// second finds files that should not be there, such as a backup copy nobody asked for or a
// forgotten temporary file.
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
        // This holds for the second run of default_twice too, so printed lines do not prove that
        // the content of a file changed.
        EXPECT_FALSE(result.OutLines().empty());
    }
    const auto actual = ReadTree(client);
    const auto expected = ReadTree(ExpectedClient(c.Expected));
    for (const auto& [path, bytes] : expected) {
        const auto found = actual.find(path);
        // This has to stop the test, because the next line reads through the iterator.
        ASSERT_NE(found, actual.end()) << "missing " << path;
        // The comparison is made inside EXPECT_TRUE, so a failure prints the path and not the
        // contents of two whole files.
        EXPECT_TRUE(found->second == bytes) << "differs: " << path;
    }
    for (const auto& [path, bytes] : actual)
        EXPECT_TRUE(expected.count(path)) << "unexpected " << path;
}

// The last case expects the same folder as a run without options: autoreplay is not among the
// default tweaks, so skipping it is accepted and changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliOnSampleClient,
    ::testing::Values(TClientCase{"default", {}, "default", 1}, TClientCase{"default_twice", {}, "default", 2},
                      TClientCase{"all_backup", {"--all", "--backup"}, "all-backup", 1},
                      TClientCase{"skip_autoreplay_is_default", {"--skip", "autoreplay"}, "default", 1}),
    [](const auto& param) { return std::string(param.param.Name); });

// The default selection has seven tweaks. Without tremble and solidchat, five remain, and these
// are the ones named in the --only run, so both clients must end up the same. The check for
// autoreplay.xml shows that --skip starts from the default selection and not from all tweaks.
TEST(Cli, SkipLeavesOutTheListedTweaksOfTheDefaultSelection) {
    const TTempFolder temp;
    const fs::path skipped = CopySampleClient(temp);
    // The second client needs a folder of its own, since both results are compared at the end.
    const fs::path only = temp.Path() / "only";
    fs::copy(SampleClient(), only, fs::copy_options::recursive);
    ASSERT_EQ(RunCli({"--skip", "tremble,solidchat", skipped.string()}).ExitCode, 0);
    ASSERT_EQ(RunCli({"--only", "inventory,dayonly,fullenemyinfo,eartharrow,clanchar", only.string()}).ExitCode, 0);
    EXPECT_EQ(ReadTree(skipped), ReadTree(only));
    EXPECT_FALSE(fs::exists(ClientFile(skipped, "autoreplay.xml")));
    EXPECT_NE(RunCli({"--help"}).Out.find("--skip LIST  apply the default tweaks but the listed ones"),
              std::string::npos);
}

TEST(Cli, PrintsOneLinePerFileWrittenInTheOrderOfTheSteps) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // The list names solidchat first, but tremble is printed first: the program's own order of
    // steps decides, not the order on the command line. The list is joined with an equals sign
    // here, a form accepted beside the separate argument used elsewhere.
    const TCliResult result = RunCli({"--only=solidchat,tremble", client.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const std::vector<std::string> lines = result.OutLines();
    // Stops the test on a wrong count, as the lines are indexed below.
    ASSERT_EQ(lines.size(), 2u) << result.Out;
    EXPECT_EQ(lines[0].rfind("tremble: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("effects.xml"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("solidchat: ", 0), 0u) << lines[1];
    // inventory is a default tweak, so this shows that --only replaces the default selection
    // instead of adding to it.
    EXPECT_EQ(ReadBytes(ClientFile(client, "interface/new/inventory.xml")),
              ReadBytes(ClientFile(SampleClient(), "interface/new/inventory.xml")));
}

// ---- Failures and usage ----

TEST(Cli, AFailedRunExitsWithOneAndItsMessageLast) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // Matters for the third run only. The first two fail on the folder itself.
    fs::remove(ClientFile(client, "interface/new/inventory.xml"));

    const TCliResult noFolder = RunCli({(temp.Path() / "nowhere").string()});
    EXPECT_EQ(noFolder.ExitCode, 1);
    EXPECT_EQ(noFolder.LastErrorLine(), "Не удалось найти путь к файлам 3D-клиента!");

    // A blank folder name is still a folder argument, so it fails like a folder that does not
    // exist, with exit code 1 and not with the 2 of a usage error.
    const TCliResult blank = RunCli({"  "});
    EXPECT_EQ(blank.ExitCode, 1);
    EXPECT_EQ(blank.LastErrorLine(), "Не удалось найти путь к файлам 3D-клиента!");

    const TCliResult missingFile = RunCli({client.string()});
    EXPECT_EQ(missingFile.ExitCode, 1);
    EXPECT_EQ(missingFile.LastErrorLine().rfind("Cannot open file \"", 0), 0u) << missingFile.Err;
    EXPECT_NE(missingFile.LastErrorLine().find("inventory.xml"), std::string::npos) << missingFile.Err;
    EXPECT_EQ(missingFile.OutLines().size(), 1u) << missingFile.Out;  // step 1's file
    // The line before names the file below the client folder and the reason.
    EXPECT_EQ(missingFile.ErrLines().at(0), "dolmen-tweaks-cli: " + InClient("data/interface/new/inventory.xml") +
                                                ": " + AnsiXmlTest::Reasons().FileNotFound);
}

TEST(Cli, AFileThatCannotBeReadIsNamedWithTheLineAndColumn) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const fs::path effects = ClientFile(client, "xml/effects.xml");
    // Each case cuts its text from this copy, because the file on disk is already shortened by the
    // case before.
    const std::string whole = ReadBytes(effects);
    struct TCase {
        size_t Length;  // of the truncated file
        std::string Where, Message;
    };
    const TCase cases[] = {
        {110, ": line 4, column 4", "Не завершено определение элемента"},
        {whole.size() - 3, ": line 39, column 10", "Ожидается \">\""},
        // The declaration alone reads well: no position, the tool's message.
        {46, "", "В файле \"" + AnsiXml::ExpandFileName(effects.string()) + "\" не найден корневой элемент"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Length);
        WriteBytes(effects, whole.substr(0, c.Length));
        const TCliResult result = RunCli({"--backup", client.string()});
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(
            result.ErrLines(),
            (std::vector<std::string>{"dolmen-tweaks-cli: " + InClient("data/xml/effects.xml") + c.Where, c.Message}));
        // The failed run must keep the damaged file exactly as it was, even with a backup asked
        // for.
        EXPECT_EQ(ReadBytes(effects), whole.substr(0, c.Length));
    }
}

// Exit code 2 keeps a wrong command line apart from a run that failed, which gives 1.
TEST(Cli, UsageErrorsExitWithTwoAndTheUsageLine) {
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Problem;
    };
    // An unknown option is reported even after --help, so the whole line is checked before help is
    // shown. With --backup, --dry-run and --restore together the message names --backup, because
    // --dry-run may go with --restore. The folder x need not exist: the usage error comes before
    // any look at it.
    const TCase cases[] = {
        {{}, "no client folder given"},
        {{"--frobnicate", "x"}, "unknown option --frobnicate"},
        {{"--only", "inventory,bogus", "x"}, "unknown tweak \"bogus\" (see --list)"},
        {{"--only", "inventory,,tremble", "x"}, "empty tweak name in \"inventory,,tremble\""},
        {{"--only", "inventory", "--skip", "tremble", "x"}, "options --only and --skip exclude each other"},
        {{"--all", "--only", "inventory", "x"}, "options --all and --only exclude each other"},
        {{"--only"}, "option --only needs a list of tweaks"},
        {{"--backup=1", "x"}, "option --backup takes no value"},
        {{"x", "y"}, "more than one folder given"},
        {{"--help", "--bogus"}, "unknown option --bogus"},
        {{"--restore"}, "no client folder given"},
        {{"--restore", "--only", "tremble", "x"}, "options --restore and --only exclude each other"},
        {{"--backup", "--dry-run", "--restore", "x"}, "options --restore and --backup exclude each other"},
        {{"--dry-run=yes", "x"}, "option --dry-run takes no value"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        const TCliResult result = RunCli(c.Arguments);
        EXPECT_EQ(result.ExitCode, 2);
        // The whole list is compared, so the problem must come first and the usage lines must
        // follow it unchanged. A new option has to be added here too.
        EXPECT_EQ(result.ErrLines(),
                  (std::vector<std::string>{
                      std::string("dolmen-tweaks-cli: ") + c.Problem,
                      "usage: dolmen-tweaks-cli [--only LIST | --skip LIST | --all] [--backup] [--dry-run] FOLDER",
                      "       dolmen-tweaks-cli --restore [--dry-run] FOLDER",
                      "       dolmen-tweaks-cli --list | --help | --version"}));
        // After a usage error even the usage text goes to standard error, so a caller that reads
        // standard output gets nothing to mistake for a result.
        EXPECT_EQ(result.Out, "");
    }
}

TEST(Cli, AChatFileWithDataAfterANulByteStopsTheRunAndStays) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const fs::path chat = ClientFile(client, "interface/new/chat.xml");
    std::string content = ReadBytes(chat);
    // In the middle of the file the zero byte is sure to have data after it. At the end it would
    // be dropped and the edit would go through.
    content.insert(content.size() / 2, std::string(1, '\0'));
    WriteBytes(chat, content);
    const TCliResult result = RunCli({"--only", "solidchat", client.string()});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.ErrLines(),
              (std::vector<std::string>{"dolmen-tweaks-cli: " + InClient("data/interface/new/chat.xml"),
                                        "В файле \"" + AnsiXml::ExpandFileName(chat.string()) +
                                            "\" после нулевого байта есть данные: файл не изменён"}));
    EXPECT_EQ(ReadBytes(chat), content);
}

// ---- Dry run and restore ----

TEST(Cli, ADryRunShowsTheDiffsAndTouchesNothing) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const TCliResult result = RunCli({"--dry-run", client.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    // Whole trees are compared, so a new file would be noticed as well as a changed one.
    EXPECT_EQ(ReadTree(client), ReadTree(SampleClient()));
    const std::vector<std::string> lines = result.OutLines();
    // The first two lines are read by index and the last by back(), so a shorter output must stop
    // the test here.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "--- a/data/xml/effects.xml");
    EXPECT_EQ(lines[1], "+++ b/data/xml/effects.xml");
    // Files are counted, not tweaks: the default selection has seven tweaks, but only six files
    // differ.
    EXPECT_EQ(lines.back(), "6 file(s) would change");
    // The chat line's change, in UTF-8 with plain line ends.
    const std::string chat =
        "--- a/data/interface/new/chat.xml\n+++ b/data/interface/new/chat.xml\n"
        "@@ -1,6 +1,6 @@\n"
        " <?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        " <interface>\n"
        "-\t<panel id=\"chat\" x=\"0\" y=\"1\" width=\"410\" height=\"180\" transparent=\"1\" "
        "alpha=\"180\" resize=\"1\" texture=\"./new2/chat_bg.png\">\n"
        "+\t<panel id=\"chat\" x=\"0\" y=\"1\" width=\"410\" height=\"180\" transparent=\"0\" "
        "alpha=\"180\" resize=\"1\" texture=\"./new2/chat_bg.png\">\n"
        " \t\t<!-- Окно чата: вкладки и строка ввода -->\n";
    std::string out;  // with plain line ends, also on Windows
    for (const std::string& line : lines)
        out += line + "\n";
    // The chat file's diff comes after those of other files, so it is searched for in the whole
    // output.
    EXPECT_NE(out.find(chat), std::string::npos) << result.Out;
    // Once run for real, a dry run finds nothing left to change.
    ASSERT_EQ(RunCli({client.string()}).ExitCode, 0);
    // The bytes a second run would write equal those on disk, so no diff is printed and only the
    // count line remains.
    EXPECT_EQ(RunCli({"--dry-run", client.string()}).OutLines(), std::vector<std::string>{"0 file(s) would change"});
}

TEST(Cli, ADryRunFailsAsTheRunWouldAndShowsWhatCameBefore) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    fs::remove(ClientFile(client, "interface/new/inventory.xml"));
    const auto before = ReadTree(client);
    const TCliResult dry = RunCli({"--dry-run", "--backup", client.string()});
    // Must come before the real run, which writes to the same folder.
    EXPECT_EQ(ReadTree(client), before);
    const TCliResult real = RunCli({"--backup", client.string()});
    EXPECT_EQ(dry.ExitCode, 1);
    // Both runs stop at the missing inventory file and must report it in the same words, so the
    // dry run can be used to foresee a failure.
    EXPECT_EQ(dry.Err, real.Err);
    // The backup copy is new; the effects file changed.
    const std::vector<std::string> lines = dry.OutLines();
    ASSERT_GE(lines.size(), 3u);
    // /dev/null as the old side marks a file that does not exist yet. The backup copy is listed
    // before the effects file because it has to be made before the edit.
    EXPECT_EQ(lines[0], "--- /dev/null");
    EXPECT_EQ(lines[1], "+++ b/data/xml/effects.bak");
    // These are effects.bak and effects.xml. The failure at the inventory file stops the run, so
    // later steps add nothing, yet the count is still printed.
    EXPECT_EQ(lines.back(), "2 file(s) would change");
}

TEST(Cli, RestoreListsWhatItPutBackAndWhatItCannotUndo) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // All tweaks with backups give the restore each kind of work: files with a backup copy, the
    // added autoreplay.xml, and the chat file, which has no copy to go back to.
    ASSERT_EQ(RunCli({"--all", "--backup", client.string()}).ExitCode, 0);
    const auto tweaked = ReadTree(client);
    const TCliResult dry = RunCli({"--restore", "--dry-run", client.string()});
    EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
    const std::vector<std::string> dryLines = dry.OutLines();
    ASSERT_GE(dryLines.size(), 3u);
    // The 11 is made up of five files put back, their five backup copies removed, and
    // autoreplay.xml removed. Three lines from the end, because the heading and the single chat
    // entry follow it.
    EXPECT_EQ(dryLines[dryLines.size() - 3], "11 file(s) would change");
    EXPECT_EQ(dryLines[dryLines.size() - 2], "cannot undo:");
    // The real restore below needs the backup copies, so the dry run must not have used them up.
    EXPECT_EQ(ReadTree(client), tweaked);

    const TCliResult result = RunCli({"--restore", client.string()});
#ifdef _WIN32
    const std::string autoreplay = "Data\\autoreplay.xml";  // as the run names it
#else
    const std::string autoreplay = "data/autoreplay.xml";  // the folder that matches "Data"
#endif
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    // The five files come in a fixed order with the added file after them. Removing the backup
    // copies is not listed, although the dry run counts it. The chat file does not make the
    // restore fail: it is listed under its own heading and the exit code stays 0.
    EXPECT_EQ(result.OutLines(),
              (std::vector<std::string>{
                  "restored: " + InClient("data/xml/effects.xml"),
                  "restored: " + InClient("data/interface/new/inventory.xml"),
                  "restored: " + InClient("data/xml/location_1/environment.xml"),
                  "restored: " + InClient("data/interface/new/enemy_info.xml"),
                  "restored: " + InClient("data/interface/new/politics.xml"),
                  "removed: " + autoreplay,
                  "cannot undo:",
                  "  " + InClient("data/interface/new/chat.xml") + ": the chat line edit keeps no backup copy",
              }));
    // A restore uses up its backup copies.
    EXPECT_FALSE(fs::exists(ClientFile(client, "xml/effects.bak")));
    EXPECT_FALSE(fs::exists(ClientFile(client, "autoreplay.xml")));
}

TEST(Cli, ListShowsEveryTweakWithItsCaption) {
    const TCliResult result = RunCli({"--list"});
    EXPECT_EQ(result.ExitCode, 0);
    const std::vector<std::string> lines = result.OutLines();
    ASSERT_EQ(lines.size(), 8u) << result.Out;
    // The x marks a tweak of the default selection. autoreplay below has an empty box, as it runs
    // only with --all or when named in --only.
    EXPECT_EQ(lines[0], "inventory      [x] растягивающаяся котомка");
    EXPECT_EQ(lines[1], "tremble        [x] убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\"");
    EXPECT_EQ(lines[5], "autoreplay     [ ] автоответ");
}

// ---- Faults (POSIX) ----

#ifndef _WIN32
using AnsiXmlTest::ShellQuoted;

// The temporary files of saves anywhere below folder.
std::vector<std::string> TempFilesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    // Subfolders are searched too, because the edited files lie in several folders of the client.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only the last part of the path is tested, and only its beginning, so a folder name
        // higher up cannot match.
        if (name.rfind(".ansixml-", 0) == 0) names.push_back(entry.path().string());
    }
    return names;
}

// Every write to /dev/full fails as on a full disk, which makes the failure certain without
// filling anything.
TEST(CliFaults, OutputThatCannotBeWrittenFailsNamingIt) {
    const std::string cli = ShellQuoted(DOLMEN_TWEAKS_CLI);
    const std::string full = "dolmen-tweaks-cli: standard output: No space left on device\nStream write error\n";
    for (const std::string& arguments : {std::string("--list"), std::string("--help")}) {
        SCOPED_TRACE(arguments);
        // Only standard output is redirected, so the message still arrives in Err.
        const TCliResult result = AnsiXmlTest::RunShell(cli + " " + arguments + " >/dev/full");
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Err, full);
    }
    // The run itself is done, but the list of the files it wrote is lost.
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    const TCliResult run = AnsiXmlTest::RunShell(cli + " " + ShellQuoted(client.string()) + " >/dev/full");
    // The exit code is 1 although the files are done, since the caller did not get the full list
    // of what was written.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, full);
    // The finished edits are not taken back when the list cannot be printed.
    EXPECT_EQ(ReadBytes(ClientFile(client, "xml/effects.xml")),
              ReadBytes(ClientFile(ExpectedClient("default"), "xml/effects.xml")));
}

// The limit of 4 counts blocks of 512 bytes. Ignoring the XFSZ signal is essential: by default it
// would kill the program at the limit, but when ignored it lets the write fail with an error that
// the program can report.
TEST(CliFaults, AFileThatCannotBeWrittenStopsTheRunAndStaysAsItWas) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // Files may not grow beyond 2 KiB: the effects file, some 4 KiB, fails.
    const TCliResult result = AnsiXmlTest::RunShell("ulimit -f 4; trap '' XFSZ; " + ShellQuoted(DOLMEN_TWEAKS_CLI) +
                                                    " " + ShellQuoted(client.string()));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "dolmen-tweaks-cli: data/xml/effects.xml: File too large\nStream write error\n");
    // The effects file belongs to the first step, so nothing was finished and no line is printed.
    EXPECT_EQ(result.Out, "");
    // Comparing the whole tree also shows that no partly written temporary file stayed behind.
    EXPECT_EQ(ReadTree(client), ReadTree(SampleClient()));
}

TEST(CliFaults, AFullDiskStopsTheRunWithTheSystemsReason) {
    // Mounting needs rights that many machines do not give, so the test is skipped there rather
    // than failed.
    if (!AnsiXmlTest::CanMountTmpfs()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const TTempFolder temp;
    const std::string disk = (temp.Path() / "disk").string();
    fs::create_directories(disk);
    const std::string client = disk + "/client";
    // The client is copied by the shell command and not by the test, because files placed in a
    // folder before a file system is mounted on it are hidden by the mount.
    const std::string setup = "cp -r " + ShellQuoted(SampleClient().string()) + " " + ShellQuoted(client);
    // The exit code must be printed right after the program, before another command replaces it.
    // diff prints nothing and succeeds when the trees are equal, so "unchanged" appears only then,
    // and find adds a line for each temporary file left. The semicolons let these checks go on
    // after the failed run.
    const std::string run = ShellQuoted(DOLMEN_TWEAKS_CLI) + " " + ShellQuoted(client) + "; echo exit=$?; diff -r " +
                            ShellQuoted(SampleClient().string()) + " " + ShellQuoted(client) +
                            " && echo unchanged; find " + ShellQuoted(client) + " -name '.ansixml-*'";
    const TCliResult result = AnsiXmlTest::RunShell(AnsiXmlTest::OnFullDisk(disk, setup, run));
    // Exactly two lines: a difference or a leftover temporary file would add more.
    EXPECT_EQ(result.OutLines(), (std::vector<std::string>{"exit=1", "unchanged"}));
    EXPECT_EQ(result.Err, "dolmen-tweaks-cli: data/xml/effects.xml: No space left on device\nStream write error\n");
}

TEST(CliFaults, ADryRunThatCannotReadAFileForItsDiffFailsNamingIt) {
    // A file that may be written but not read: the restore replaces it without
    // reading it, but its diff must read it. Root reads it all the same, unless
    // the program runs without the capabilities that pass over permissions.
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    ASSERT_EQ(RunCli({"--all", "--backup", client.string()}).ExitCode, 0);
    const fs::path inventory = ClientFile(client, "interface/new/inventory.xml");
    // Read while the inventory file can still be read. After the next line this could fail for the
    // test itself.
    const auto before = ReadTree(client);
    // Write permission alone: enough to replace the content, not enough to make a diff from it.
    fs::permissions(inventory, fs::perms::owner_write);
    const std::string withoutOverride = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
    const TCliResult result = AnsiXmlTest::RunShell(withoutOverride + ShellQuoted(DOLMEN_TWEAKS_CLI) +
                                                    " --restore --dry-run " + ShellQuoted(client.string()));
    EXPECT_EQ(result.ExitCode, 1) << result.Err;
    const std::string denied = AnsiXmlTest::Reasons().Denied;
    EXPECT_EQ(result.ErrLines(),
              (std::vector<std::string>{
                  "dolmen-tweaks-cli: " + InClient("data/interface/new/inventory.xml") + ": " + denied,
                  "Cannot open file \"" + AnsiXml::ExpandFileName(inventory.string()) + "\". " + denied}));
    // The effects file is restored before the inventory file, yet not even its diff is printed
    // here.
    EXPECT_EQ(result.Out, "");
    // Reading has to be allowed again before the tree is compared.
    fs::permissions(inventory, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadTree(client), before);
}

TEST(CliFaults, LinksOutOfTheClientAreRefusedBeforeAnythingIsWritten) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    WriteBytes(temp.Path() / "victim.txt", "the player's own file");
    // The link has the name of the file that the autoreplay tweak creates, so a write that
    // followed it would change a file outside the client.
    fs::create_symlink(temp.Path() / "victim.txt", ClientFile(client, "autoreplay.xml"));
    const auto before = ReadTree(client);
    // --all is needed, as autoreplay is off by default and its file would otherwise not be
    // written.
    const TCliResult result = RunCli({"--all", client.string()});
    EXPECT_EQ(ReadTree(client), before);  // no step ran, the first ones included
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.LastErrorLine(),
              "Файл \"" + AnsiXml::ExpandFileName(ClientFile(client, "autoreplay.xml").string()) +
                  "\" является символической ссылкой: программа не записывает файлы через ссылки");
    // Takes the first line of the error text. It names the path below the client folder with no
    // system reason after it, because the refusal is the program's own.
    EXPECT_EQ(result.Err.substr(0, result.Err.find('\n')), "dolmen-tweaks-cli: data/autoreplay.xml");
    EXPECT_EQ(ReadBytes(temp.Path() / "victim.txt"), "the player's own file");
}

TEST(CliFaults, DotDotAfterALinkIsTheFolderTheFileSystemReaches) {
    // sl/decoy/lnk leads to sl/real/inner: sl/decoy/lnk/.. is sl/real.
    const TTempFolder temp;
    const fs::path sl = temp.Path() / "sl";
    // Also creates real, so the first copy below puts the client's contents into an existing
    // folder, beside inner. The second copy creates decoy itself.
    fs::create_directories(sl / "real" / "inner");
    fs::copy(SampleClient(), sl / "real", fs::copy_options::recursive);
    fs::copy(SampleClient(), sl / "decoy", fs::copy_options::recursive);
    // A relative target is resolved from the folder that holds the link, here sl/decoy, so it
    // leads to sl/real/inner.
    fs::create_symlink("../real/inner", sl / "decoy" / "lnk");
    // The folder is passed as a relative path ending in lnk/.., and shortening it as text would
    // give sl/decoy. Both folders hold a full client, so a wrong choice would not fail but would
    // edit the other one.
    const TCliResult result = AnsiXmlTest::RunShell("cd " + ShellQuoted(temp.Text()) + " && " +
                                                    ShellQuoted(DOLMEN_TWEAKS_CLI) + " --only tremble sl/decoy/lnk/..");
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    // The printed path shows which folder was chosen, with the link already resolved.
    EXPECT_EQ(result.OutLines(),
              std::vector<std::string>{"tremble: " + fs::canonical(sl / "real").string() + "/data/xml/effects.xml"});
    // Only the data folders are compared, because decoy also holds the link.
    EXPECT_EQ(ReadTree(sl / "decoy" / "data"), ReadTree(SampleClient() / "data"));
}

// The finished file replaces the old one by a rename, so a kill at whatever moment must leave
// either the old content or the complete new one. Leftover temporary files are allowed for a while
// but must not pile up.
TEST(CliFaults, KilledRunsLeaveNoTornFileAndNoTemporaryFileBeyondTheNextRun) {
    const TTempFolder temp;
    const fs::path client = CopySampleClient(temp);
    // An effects file of some 2 MiB, so that a run takes a while.
    std::string effects = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<effects version=\"3\">\r\n";
    for (int i = 0; i < 20000; ++i)
        effects += "\t<effect id=\"" + std::to_string(i) + "\" model=\"spark.x\" tremble=\"3\" duration=\"400\"/>\r\n";
    effects += "</effects>";
    const fs::path file = ClientFile(client, "xml/effects.xml");
    WriteBytes(file, effects);
    // The measured time covers the copying of the client as well as the run, so the last kill
    // moments lie at or beyond the usual end of a run.
    const auto start = std::chrono::steady_clock::now();
    const fs::path done = temp.Path() / "done";
    fs::copy(client, done, fs::copy_options::recursive);
    ASSERT_EQ(RunCli({"--only", "tremble", done.string()}).ExitCode, 0);
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    // The result of an undisturbed run, the only content besides the old one that is accepted
    // after a kill.
    const std::string edited = ReadBytes(ClientFile(done, "xml/effects.xml"));

    // Kills at moments spread over a whole run.
    for (int step = 1; step <= 16; ++step) {
        // Microseconds: with a measured 320000, the first step waits 20000 and the last 320000.
        const int delay = static_cast<int>(length.count() * step / 16);
        SCOPED_TRACE(delay);
        // An earlier round may have finished its edit, so the old content is put back before each
        // run.
        WriteBytes(file, effects);
        AnsiXmlTest::KillAfter(DOLMEN_TWEAKS_CLI, {"--only", "tremble", client.string()}, delay);
        const std::string now = ReadBytes(file);
        EXPECT_TRUE(now == effects || now == edited) << now.size() << " bytes";
        // The finished temporary file gets its name just before the rename, so
        // a kill in between may leave it, for the next run to remove.
        EXPECT_LE(TempFilesBelow(client).size(), 1u);
    }
    // A run that is allowed to finish must clear whatever the last kill left.
    ASSERT_EQ(RunCli({"--only", "tremble", client.string()}).ExitCode, 0);
    EXPECT_EQ(TempFilesBelow(client), std::vector<std::string>{});
    // Where the system gives no unnamed files, a killed save leaves one behind
    // until the next run.
    {
        AnsiXmlTest::TSaveInProgress save(file.string(), true);
        ASSERT_TRUE(save.Writing());
        // The temporary file has a name while the save is still writing, so the search finds it.
        EXPECT_EQ(TempFilesBelow(client).size(), 1u);
    }
    // The save has ended with the block above, but its file is still there for the next run to
    // deal with.
    EXPECT_EQ(TempFilesBelow(client).size(), 1u);
    ASSERT_EQ(RunCli({"--only", "tremble", client.string()}).ExitCode, 0);
    EXPECT_EQ(TempFilesBelow(client), std::vector<std::string>{});
    // The broken-off save did no harm to the effects file: after the cleaning run it equals the
    // result of an undisturbed one.
    EXPECT_EQ(ReadBytes(file), edited);
}
#endif

}  // namespace
