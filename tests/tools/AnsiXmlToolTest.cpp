// The ansixml tool end to end: its output, its binary form in a fresh
// process, and how it reports failures and usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "support/ProgramRun.h"

namespace {

using AnsiXmlTest::RunProgram;
using AnsiXmlTest::TProgramResult;
namespace fs = std::filesystem;

class AnsiXmlTool : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("ansixml-tool-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Write(const std::string& name, std::string_view bytes) const {
        std::ofstream(Dir / name, std::ios::binary) << bytes;
        return (Dir / name).string();
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    TProgramResult Run(const std::vector<std::string>& arguments) const { return RunProgram(ANSIXML_TOOL, arguments); }
    std::string In(const std::string& name) const { return (Dir / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path Dir;
};

TEST_F(AnsiXmlTool, FormatWritesWhatSavingWouldWrite) {
    const std::string input = "<?xml version='1.0'?><r a='1'>\r\n\t<b>\xC0</b><!--c--></r>";
    std::string file = Write("in.xml", input);
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
    doc->LoadFromString(input);
    TProgramResult result = Run({"format", file});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, doc->Xml());
    TProgramResult kept = Run({"format", "--keep-whitespace", file});
    EXPECT_EQ(kept.Out, "<?xml version=\"1.0\"?><r a=\"1\">\r\n\t<b>\xC0</b><!--c--></r>");
    EXPECT_EQ(Run({"to-text", file, (Dir / "out.xml").string()}).ExitCode, 0);
    EXPECT_EQ(Read("out.xml"), doc->Xml());
}

TEST_F(AnsiXmlTool, ToBinaryInAFreshProcessGivesTheLibrarysOwnBytes) {
    std::string file = Write("a.xml", "<a x=\"1\"/>");
    ASSERT_EQ(Run({"to-binary", file, (Dir / "a.bin").string()}).ExitCode, 0);
    std::string binary = Read("a.bin");
    EXPECT_EQ(binary.size(), 129u);  // the default table holds nothing but the names read
    EXPECT_EQ(binary.substr(0, 18), std::string("< binary-xml >\0\0\0\0", 18));
    ASSERT_EQ(Run({"to-binary", "--wide", "--options", "0x80000000", file, (Dir / "w.bin").string()}).ExitCode, 0);
    EXPECT_EQ(Read("w.bin").substr(14, 4), std::string("\x01\x00\x00\x80", 4));
    // Binary input reads back through the ordinary load.
    TProgramResult back = Run({"format", (Dir / "a.bin").string()});
    EXPECT_EQ(back.Out, "\r\n<a x=\"1\"/>");
    EXPECT_EQ(Run({"to-binary", (Dir / "a.bin").string(), (Dir / "again.bin").string()}).ExitCode, 0);
    EXPECT_EQ(Read("again.bin"), binary);
}

TEST_F(AnsiXmlTool, FailureSaysWhereAndEndsWithTheMessage) {
    std::string file = Write("bad.xml", "<r>\r\n  <x a=1/>\r\n</r>");
    TProgramResult result = Run({"format", file});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.LastErrorLine(), "Ожидается строковая константа");
    EXPECT_NE(result.Err.find("line 2, column 8"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(file), std::string::npos);
    EXPECT_TRUE(result.Out.empty());
    TProgramResult missing = Run({"to-text", (Dir / "none.xml").string(), (Dir / "o.xml").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.LastErrorLine().rfind("Cannot open file \"", 0), 0u);
}

TEST_F(AnsiXmlTool, MillionNestedElementsAreRefusedWithoutACrash) {
    std::string nested;
    for (int i = 0; i < 1000000; ++i)
        nested += "<e>";
    std::string file = Write("deep.xml", nested);
    TProgramResult result = Run({"format", file});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.LastErrorLine(), "Превышена допустимая глубина вложенности элементов");
}

TEST_F(AnsiXmlTool, UsageErrorsExitWithTwo) {
    const std::vector<std::string> usage = {
        "usage: ansixml format [--keep-whitespace] FILE",
        "       ansixml to-text IN OUT",
        "       ansixml to-binary [--wide] [--options N] IN OUT",
        "       ansixml --help | --version",
    };
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Problem;
    };
    const TCase cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"format"}, "format takes one FILE"},
        {{"format", "a", "b"}, "format takes one FILE"},
        {{"to-text", "a"}, "to-text takes IN and OUT"},
        {{"format", "--wide", "a"}, "unknown option --wide"},
        {{"to-binary", "--options", "-1", "a", "b"}, "--options takes a 32-bit number, not \"-1\""},
        {{"to-binary", "--options"}, "--options needs a number"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        TProgramResult result = Run(c.Arguments);
        EXPECT_EQ(result.ExitCode, 2);
        std::vector<std::string> expected = {std::string("ansixml: ") + c.Problem};
        expected.insert(expected.end(), usage.begin(), usage.end());
        EXPECT_EQ(result.ErrLines(), expected);
        EXPECT_EQ(result.Out, "");
    }
    TProgramResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("to-binary"), std::string::npos);
}

// ---- Faults ----

TEST_F(AnsiXmlTool, ToTextRefusesNamesThatXmlTextCannotHold) {
    struct TCase {
        const char* Name;
        void (*Build)(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& doc);
        std::string Message;
    };
    const TCase cases[] = {
        {"element", [](const auto& doc) { doc->AppendElement("r")->AppendElement("1 2<>"); },
         "the element name \"1 2<>\" in /r is not an XML name: XML text cannot hold it"},
        {"attribute", [](const auto& doc) { doc->AppendElement("r")->AppendElement("x")->SetAttribute("a b", "1"); },
         "the attribute name \"a b\" of /r/x is not an XML name: XML text cannot hold it"},
        {"instruction", [](const auto& doc) { doc->AppendProcessingInstruction("9", "data"); },
         "the processing instruction name \"9\" in / is not an XML name: XML text cannot hold it"},
        {"control byte", [](const auto& doc) { doc->AppendElement("\xC0\n"); },
         "the element name \"\xD0\x90\\x0A\" in / is not an XML name: XML text cannot hold it"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
        c.Build(doc);
        doc->SaveBinary(In("odd.bin"), 0);
        for (const char* command : {"to-text", "format"}) {
            const TProgramResult result = std::string(command) == "format"
                                              ? Run({command, In("odd.bin")})
                                              : Run({command, In("odd.bin"), In("odd.xml")});
            EXPECT_EQ(result.ExitCode, 1) << command;
            EXPECT_EQ(result.ErrLines(), (std::vector<std::string>{"ansixml: " + In("odd.bin"), c.Message})) << command;
            EXPECT_EQ(result.Out, "") << command;
            EXPECT_FALSE(fs::exists(In("odd.xml"))) << command;
        }
    }
    // Binary XML with XML names converts as before.
    const AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument("r");
    doc->DocumentElement()->AppendElement("x")->SetAttribute("a", "1");
    doc->SaveBinary(In("good.bin"), 0);
    EXPECT_EQ(Run({"to-text", In("good.bin"), In("good.xml")}).ExitCode, 0);
    EXPECT_EQ(Read("good.xml"), doc->Xml());
}

#ifndef _WIN32
using AnsiXmlTest::ShellQuoted;

// A document of some 40 KiB, larger than any buffer on the way.
std::string LargeDocument() {
    std::string xml = "<effects>";
    for (int i = 0; i < 400; ++i)
        xml += "<effect id=\"" + std::to_string(i) + "\" name=\"spark\" model=\"spark.x\" duration=\"400\"/>";
    return xml + "</effects>";
}

TEST_F(AnsiXmlTool, OutputThatCannotBeWrittenFailsNamingItAndTheTargetStays) {
    const std::string input = Write("in.xml", LargeDocument());
    const std::string old = "<old/>";
    Write("out.xml", old);
    const std::string tool = ShellQuoted(ANSIXML_TOOL);
    const std::string out = In("out.xml");
    // Files may not grow beyond 1 KiB: a write fails as on a full disk.
    const std::string limited = "ulimit -f 2; trap '' XFSZ; ";
    struct TCase {
        const char* Name;
        std::string Script;
        std::string Context;    // the line before the message
        bool SavesOut = false;  // OUT is saved (not standard output): it must stay as it was
    };
    const TCase cases[] = {
        {"format to /dev/full", tool + " format " + ShellQuoted(input) + " >/dev/full",
         "ansixml: standard output: No space left on device"},
        {"help to /dev/full", tool + " --help >/dev/full", "ansixml: standard output: No space left on device"},
        {"format beyond the size limit", limited + tool + " format " + ShellQuoted(input) + " >" + ShellQuoted(out),
         "ansixml: standard output: File too large"},
        {"to-text into /dev/full", tool + " to-text " + ShellQuoted(input) + " /dev/full",
         "ansixml: /dev/full: No space left on device"},
        {"to-text beyond the size limit", limited + tool + " to-text " + ShellQuoted(input) + " " + ShellQuoted(out),
         "ansixml: " + out + ": File too large", true},
        {"to-binary beyond the size limit",
         limited + tool + " to-binary " + ShellQuoted(input) + " " + ShellQuoted(out),
         "ansixml: " + out + ": File too large", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramResult result = AnsiXmlTest::RunShell(c.Script);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.ErrLines(), (std::vector<std::string>{c.Context, "Stream write error"}));
        if (c.SavesOut) {
            EXPECT_EQ(Read("out.xml"), old);
        }
        Write("out.xml", old);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"in.xml", "out.xml"}));
    }
}

TEST_F(AnsiXmlTool, ADiskThatIsFullFailsWithTheSystemsReasonAndTheTargetStays) {
    if (!AnsiXmlTest::CanMountTmpfs()) GTEST_SKIP() << "no tmpfs can be mounted here";
    Write("in.xml", LargeDocument());
    Write("out.xml", "<old/>");
    fs::create_directory(Dir / "disk");
    const std::string disk = In("disk");
    const std::string tool = ShellQuoted(ANSIXML_TOOL);
    const std::string setup = "mkdir " + ShellQuoted(disk + "/work") + "; cp " + ShellQuoted(In("in.xml")) + " " +
                              ShellQuoted(In("out.xml")) + " " + ShellQuoted(disk + "/work");
    const std::string work = disk + "/work";
    const std::string run = tool + " to-text " + ShellQuoted(work + "/in.xml") + " " + ShellQuoted(work + "/out.xml") +
                            "; echo exit=$?; cat " + ShellQuoted(work + "/out.xml") + "; echo; ls -A " +
                            ShellQuoted(work) + "; " + tool + " format " + ShellQuoted(work + "/in.xml") + " >" +
                            ShellQuoted(work + "/shown.xml") + "; echo exit=$?";
    const TProgramResult result = AnsiXmlTest::RunShell(AnsiXmlTest::OnFullDisk(disk, setup, run));
    EXPECT_EQ(result.OutLines(), (std::vector<std::string>{"exit=1", "<old/>", "in.xml", "out.xml", "exit=1"}));
    EXPECT_EQ(result.Err, "ansixml: " + work + "/out.xml: No space left on device\nStream write error\n" +
                              "ansixml: standard output: No space left on device\nStream write error\n");
}

TEST_F(AnsiXmlTool, AnyNameTheFolderTakesCanBeWritten) {
    const std::string input = Write("in.xml", "<r a='1'/>");
    for (const size_t length : {size_t{246}, size_t{255}}) {
        const std::string name = std::string(length - 4, 'x') + ".xml";
        EXPECT_EQ(Run({"to-text", input, In(name)}).ExitCode, 0) << length;
        EXPECT_EQ(Read(name), "\r\n<r a=\"1\"/>");
        fs::remove(In(name));
    }
}

TEST_F(AnsiXmlTool, DotDotAfterASymbolicLinkIsTheFileSystems) {
    // a/lnk leads to a/real/inner, so a/lnk/.. is a/real, not a itself.
    fs::create_directories(Dir / "a" / "real" / "inner");
    fs::create_symlink("real/inner", Dir / "a" / "lnk");
    Write("a/real/f.xml", "<r><x/></r>");
    Write("a/f.xml", "<decoy/>");
    const std::string path = In("a/lnk/../f.xml");
    const TProgramResult result = Run({"to-text", path, path});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(Read("a/real/f.xml"), "\r\n<r>\r\n\t<x/>\r\n</r>");
    EXPECT_EQ(Read("a/f.xml"), "<decoy/>");
}

TEST_F(AnsiXmlTool, AKilledConversionLeavesNoTemporaryFileBeyondTheNextOne) {
    std::string big;
    for (int i = 0; i < 60; ++i)
        big += LargeDocument().substr(9, 40000);  // effects only, some 2 MiB
    const std::string input = Write("in.xml", "<effects>" + big + "</effects>");
    const std::string old = "<old/>";
    // The kills fall at moments spread over a whole run, whose length a first
    // run shows.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run({"to-text", input, In("expected.xml")}).ExitCode, 0);
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const std::string expected = Read("expected.xml");
    fs::remove(In("expected.xml"));
    int killed = 0;
    for (int step = 1; step <= 16; ++step) {
        const int delay = static_cast<int>(length.count() * step / 16);
        SCOPED_TRACE(delay);
        Write("out.xml", old);
        killed += AnsiXmlTest::KillAfter(ANSIXML_TOOL, {"to-text", input, In("out.xml")}, delay);
        const std::string now = Read("out.xml");
        EXPECT_TRUE(now == old || now == expected) << now.size() << " bytes";
        // The finished temporary file gets its name just before the rename, so
        // a kill in between may leave it; the next save removes it.
        std::vector<std::string> left = Entries();
        std::erase_if(left, [](const std::string& name) {
            return name.size() == 25 && name.starts_with(".ansixml-") && name.ends_with(".tmp");
        });
        EXPECT_EQ(left, (std::vector<std::string>{"in.xml", "out.xml"}));
        EXPECT_LE(Entries().size(), 3u);
        ASSERT_EQ(Run({"to-text", input, In("out.xml")}).ExitCode, 0);
        EXPECT_EQ(Read("out.xml"), expected);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"in.xml", "out.xml"}));
    }
    EXPECT_GT(killed, 0);
}
#endif

}  // namespace
