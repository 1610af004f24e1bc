// The ansixml tool end to end: its output, its binary form in a fresh
// process, and how it reports failures and usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
    const std::vector<std::vector<std::string>> cases = {{},
                                                         {"frobnicate"},
                                                         {"format"},
                                                         {"format", "a", "b"},
                                                         {"to-text", "a"},
                                                         {"format", "--wide", "a"},
                                                         {"to-binary", "--options", "-1", "a", "b"},
                                                         {"to-binary", "--options"}};
    for (const auto& arguments : cases) {
        TProgramResult result = Run(arguments);
        EXPECT_EQ(result.ExitCode, 2) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_NE(result.Err.find("usage: ansixml"), std::string::npos);
    }
    TProgramResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("to-binary"), std::string::npos);
}

}  // namespace
