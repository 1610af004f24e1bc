// The ansixml tool end to end: its output, its binary form in a fresh
// process, and how it reports failures and usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "support/ProgramRun.h"
#include "support/SampleClient.h"

namespace {

using AnsiXmlTest::RunProgram;
using AnsiXmlTest::TProgramResult;
namespace fs = std::filesystem;

// Each test in a folder of its own, which no other run of the tests shares.
class AnsiXmlTool : public ::testing::Test {
protected:
    // Gives back the full path, ready to be passed to Run as an argument. An existing file of that
    // name gets the new bytes, which tests use to reset a target between runs.
    std::string Write(const std::string& name, std::string_view bytes) const {
        AnsiXmlTest::PutFile(Dir / name, std::string(bytes));
        return (Dir / name).string();
    }
    std::string Read(const std::string& name) const { return AnsiXmlTest::ReadBytes(Dir / name); }
    // Starts the tool as a separate process each time, so nothing carries over from one run to the
    // next except the files in the folder.
    TProgramResult Run(const std::vector<std::string>& arguments) const { return RunProgram(ANSIXML_TOOL, arguments); }
    std::string In(const std::string& name) const { return (Dir / name).string(); }
    // The names in the folder, sorted.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order; sorting lets the tests compare the result with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay declared before Dir: members are initialized in this order, and Dir takes its
    // value from Temp. The folder goes with the fixture at the end of the test.
    const AnsiXmlTest::TTempFolder Temp;
    const fs::path Dir = Temp.Path();
};

TEST_F(AnsiXmlTool, FormatWritesWhatSavingWouldWrite) {
    const std::string input = "<?xml version='1.0'?><r a='1'>\r\n\t<b>\xC0</b><!--c--></r>";
    std::string file = Write("in.xml", input);
    // The library, used in this process on the same bytes, supplies the expected text, so the tool
    // is held to the library's layout and not to a copy of it written down here.
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
    doc->LoadFromString(input);
    TProgramResult result = Run({"format", file});
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, doc->Xml());
    TProgramResult kept = Run({"format", "--keep-whitespace", file});
    // Keeping whitespace preserves the line break and the tab, but the text is still written anew:
    // the single quotes of the input come out as double quotes. The byte 0xC0 passes through
    // unconverted.
    EXPECT_EQ(kept.Out, "<?xml version=\"1.0\"?><r a=\"1\">\r\n\t<b>\xC0</b><!--c--></r>");
    EXPECT_EQ(Run({"to-text", file, (Dir / "out.xml").string()}).ExitCode, 0);
    EXPECT_EQ(Read("out.xml"), doc->Xml());
}

TEST_F(AnsiXmlTool, ToBinaryInAFreshProcessGivesTheLibrarysOwnBytes) {
    std::string file = Write("a.xml", "<a x=\"1\"/>");
    ASSERT_EQ(Run({"to-binary", file, (Dir / "a.bin").string()}).ExitCode, 0);
    std::string binary = Read("a.bin");
    EXPECT_EQ(binary.size(), 129u);  // the default table holds nothing but the names read
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. The signature takes 14 bytes and the options the 4 after it, here all zero.
    EXPECT_EQ(binary.substr(0, 18), std::string("< binary-xml >\0\0\0\0", 18));
    ASSERT_EQ(Run({"to-binary", "--wide", "--options", "0x80000000", file, (Dir / "w.bin").string()}).ExitCode, 0);
    // The options are stored with the lowest byte first, and --wide adds bit 0 to the number
    // given: 0x80000000 becomes 0x80000001, written as 01 00 00 80.
    EXPECT_EQ(Read("w.bin").substr(14, 4), std::string("\x01\x00\x00\x80", 4));
    // Binary input reads back through the ordinary load.
    TProgramResult back = Run({"format", (Dir / "a.bin").string()});
    // Without an XML declaration the library's text starts with a line break, hence the CR LF
    // before the first element.
    EXPECT_EQ(back.Out, "\r\n<a x=\"1\"/>");
    // Binary input converted to binary again must give the same bytes, so a round trip through the
    // tool loses and adds nothing.
    EXPECT_EQ(Run({"to-binary", (Dir / "a.bin").string(), (Dir / "again.bin").string()}).ExitCode, 0);
    EXPECT_EQ(Read("again.bin"), binary);
}

TEST_F(AnsiXmlTool, FailureSaysWhereAndEndsWithTheMessage) {
    std::string file = Write("bad.xml", "<r>\r\n  <x a=1/>\r\n</r>");
    TProgramResult result = Run({"format", file});
    EXPECT_EQ(result.ExitCode, 1);
    // The message is the last line of the error output, so a script can pick it up without parsing
    // the position and the file name before it.
    EXPECT_EQ(result.LastErrorLine(), "Ожидается строковая константа");
    // Columns count from 1: on the second line two blanks, <, x, a blank, a and = fill columns 1
    // to 7, and the unquoted 1 stands in column 8.
    EXPECT_NE(result.Err.find("line 2, column 8"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find(file), std::string::npos);
    EXPECT_TRUE(result.Out.empty());
    TProgramResult missing = Run({"to-text", (Dir / "none.xml").string(), (Dir / "o.xml").string()});
    EXPECT_EQ(missing.ExitCode, 1);
    // rfind with position 0 can match at the very start and nowhere else, so this tests for a
    // prefix; what follows the quote depends on the path.
    EXPECT_EQ(missing.LastErrorLine().rfind("Cannot open file \"", 0), 0u);
}

TEST_F(AnsiXmlTool, MillionNestedElementsAreRefusedWithoutACrash) {
    // None of the elements is closed, yet the expected message is the one about depth: the limit
    // has to stop the parser long before it reaches the end of the input. A process that ran out
    // of stack would not end with exit code 1 and this message.
    std::string nested;
    for (int i = 0; i < 1000000; ++i)
        nested += "<e>";
    std::string file = Write("deep.xml", nested);
    TProgramResult result = Run({"format", file});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.LastErrorLine(), "Превышена допустимая глубина вложенности элементов");
}

TEST_F(AnsiXmlTool, UsageErrorsExitWithTwo) {
    // The whole usage text is expected after every problem line, so a new command or option in the
    // tool's usage needs its line here too.
    const std::vector<std::string> usage = {
        "usage: ansixml format [--keep-whitespace] FILE",
        "       ansixml to-text IN OUT",
        "       ansixml to-binary [--wide] [--options N] IN OUT",
        "       ansixml select [--raw] FILE PATH",
        "       ansixml get [--raw] FILE PATH ATTR",
        "       ansixml set FILE PATH ATTR VALUE",
        "       ansixml remove FILE PATH [ATTR]",
        "       ansixml edit FILE SCRIPT",
        "       ansixml --help | --version",
    };
    struct TCase {
        std::vector<std::string> Arguments;
        const char* Problem;
    };
    // The files named here do not exist in the test's setup, and still each case ends with 2 and
    // not with the 1 of a failed open: arguments are checked before any file is touched. An
    // unknown option is reported ahead of a wrong number of arguments, as set --raw with just
    // three operands shows.
    const TCase cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"format"}, "format takes one FILE"},
        {{"format", "a", "b"}, "format takes one FILE"},
        {{"to-text", "a"}, "to-text takes IN and OUT"},
        {{"format", "--wide", "a"}, "unknown option --wide"},
        {{"to-binary", "--options", "-1", "a", "b"}, "--options takes a 32-bit number, not \"-1\""},
        {{"to-binary", "--options"}, "--options needs a number"},
        {{"select", "f"}, "select takes FILE PATH"},
        {{"select", "--wide", "f", "p"}, "unknown option --wide"},
        {{"get", "f", "p"}, "get takes FILE PATH ATTR"},
        {{"set", "f", "p", "a"}, "set takes FILE PATH ATTR VALUE"},
        {{"remove", "f"}, "remove takes FILE PATH [ATTR]"},
        {{"edit", "f"}, "edit takes FILE SCRIPT"},
        {{"set", "--raw", "f", "p", "a"}, "unknown option --raw"},
        {{"select", "f", "a//b"}, "the path \"a//b\" has an empty step"},
        {{"set", "f", "p", "a b", "1"}, "the attribute name \"a b\" is no XML name"},
#ifndef _WIN32  // the tests' shell on Windows passes arguments in the ANSI code page
        {{"set", "f", "p", "a", "\xE2\x98\x83"},
         "the value \"\xE2\x98\x83\" holds \"\xE2\x98\x83\" (U+2603), which windows-1251 lacks"},
#endif
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Arguments));
        TProgramResult result = Run(c.Arguments);
        EXPECT_EQ(result.ExitCode, 2);
        // The error output must be exactly the problem line followed by the usage lines; comparing
        // whole lists also catches extra lines.
        std::vector<std::string> expected = {std::string("ansixml: ") + c.Problem};
        expected.insert(expected.end(), usage.begin(), usage.end());
        EXPECT_EQ(result.ErrLines(), expected);
        EXPECT_EQ(result.Out, "");
    }
    // Help that was asked for is a success: it goes to standard output with exit code 0, unlike
    // the same usage after an error.
    TProgramResult help = Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_NE(help.Out.find("to-binary"), std::string::npos);
}

// ---- Selecting and editing the sample client ----

// The tests' shell on Windows passes arguments in the ANSI code page and
// writes text output with CR LF: these run where arguments are UTF-8 bytes.
#ifndef _WIN32

// The sample client's file, copied into the test's folder under its own name.
class AnsiXmlEdit : public AnsiXmlTool {
protected:
    // Drops the folders of the relative path, so xml/effects.xml becomes effects.xml in the test's
    // folder. Two samples with the same file name would overwrite each other.
    std::string Copy(const std::string& relative) {
        const fs::path source = AnsiXmlTest::SampleClient() / "data" / relative;
        const std::string name = source.filename().string();
        Write(name, AnsiXmlTest::ReadBytes(source));
        return In(name);
    }
    // The untouched original, to compare an edited or unedited copy with.
    static std::string Sample(const std::string& relative) {
        return AnsiXmlTest::ReadBytes(AnsiXmlTest::SampleClient() / "data" / relative);
    }
    // The bytes with the first occurrence of what replaced by with.
    static std::string Replaced(std::string bytes, const std::string& what, const std::string& with) {
        const size_t at = bytes.find(what);
        // A text that is not found is reported here, and the bytes are then returned as they are,
        // because replace at npos would throw. Since just the first occurrence changes, callers
        // pass enough of the surroundings to hit the right one.
        EXPECT_NE(at, std::string::npos) << what;
        return at == std::string::npos ? bytes : bytes.replace(at, what.size(), with);
    }
};

TEST_F(AnsiXmlEdit, SelectAndGetPrintWhatThePathFinds) {
    const std::string environment = Copy("xml/location_1/environment.xml");
    const TProgramResult day = Run({"select", environment, "Sky/type[id=day]"});
    EXPECT_EQ(day.ExitCode, 0) << day.Err;
    // The element is laid out from its own level: in the file it stands two tabs deep, while here
    // it starts at the margin, its children have one tab, and lines end with LF.
    EXPECT_EQ(day.Out,
              "<type id=\"day\" texture=\"sky/day.dds\" ambient=\"a0a0a0\" sun=\"ffffff\" duration=\"1200\">\n"
              "\t<sun x=\"0.0\" y=\"1.0\" z=\"0.2\"/>\n\t<fog color=\"c0d0e0\"/>\n</type>\n");
    // A step without a condition matches all four type elements, and get prints one line for each
    // in document order.
    EXPECT_EQ(Run({"get", environment, "Sky/type", "id"}).Out, "morning\nday\nevening\nnight\n");
    // A leading slash starts the path at the document element itself; without it, as in Sky/type,
    // the steps start at its children. Output is UTF-8 unless --raw asks for the bytes as the
    // file's windows-1251 has them, which the next check expects.
    EXPECT_EQ(Run({"get", environment, "/environment", "name"}).Out, "Долина Дольмена\n");
    EXPECT_EQ(Run({"get", "--raw", environment, "/environment", "name"}).Out,
              "\xC4\xEE\xEB\xE8\xED\xE0 "
              "\xC4\xEE\xEB\xFC\xEC\xE5\xED\xE0\n");
    const TProgramResult raw = Run({"select", "--raw", environment, "Fog"});
    EXPECT_EQ(raw.Out, "<Fog start=\"120\" end=\"900\" color=\"a0b0c0\"/>\n");
    // Nothing found is a failure that names the file.
    const TProgramResult none = Run({"select", environment, "Sky/type[id=Day]"});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_EQ(none.ErrLines(),
              (std::vector<std::string>{"ansixml: " + environment, "no element matches \"Sky/type[id=Day]\""}));
    // The path does find an element here, but that element lacks the attribute; this has a message
    // of its own, so the user can tell which of the two went wrong.
    const TProgramResult noAttribute = Run({"get", environment, "Sky/clouds", "id"});
    EXPECT_EQ(noAttribute.ExitCode, 1);
    EXPECT_EQ(noAttribute.LastErrorLine(), "no element that \"Sky/clouds\" finds has the attribute \"id\"");
    EXPECT_EQ(Read("environment.xml"), Sample("xml/location_1/environment.xml"));
}

TEST_F(AnsiXmlEdit, SetAndRemoveChangeOnlyWhatTheyEdit) {
    // The sample's files have a layout of their own: it stays, byte for byte.
    const std::string environment = Copy("xml/location_1/environment.xml");
    // Carries all edits so far: each step below makes the same change in this string and in the
    // file, so a later comparison also proves that earlier edits survived.
    std::string expected = Sample("xml/location_1/environment.xml");
    // The value starts with a dash and must still be taken as a value, not as an option.
    ASSERT_EQ(Run({"set", environment, "Sky/type[id=night]", "duration", "-5"}).ExitCode, 0);
    // The sun attribute is part of the searched text to single out the night element, as another
    // element may have the same duration.
    expected = Replaced(expected, "sun=\"404080\" duration=\"900\"", "sun=\"404080\" duration=\"-5\"");
    EXPECT_EQ(Read("environment.xml"), expected);
    // The argument arrives as UTF-8 and is stored in the file's windows-1251, one byte per letter:
    // the four letters become CD EE F7 FC.
    ASSERT_EQ(Run({"set", environment, "/environment", "name", "Ночь"}).ExitCode, 0);
    expected = Replaced(expected, "name=\"\xC4\xEE\xEB\xE8\xED\xE0 \xC4\xEE\xEB\xFC\xEC\xE5\xED\xE0\"",
                        "name=\"\xCD\xEE\xF7\xFC\"");
    EXPECT_EQ(Read("environment.xml"), expected);
    ASSERT_EQ(Run({"remove", environment, "Sky/clouds", "speed"}).ExitCode, 0);
    // The blank before the attribute goes with it, so no double blank stays behind.
    expected = Replaced(expected, " speed=\"0.02\"", "");
    EXPECT_EQ(Read("environment.xml"), expected);
    ASSERT_EQ(Run({"remove", environment, "Sky/type[id=morning]"}).ExitCode, 0);
    // Removing an element takes the line break and indent in front of it too. The cut runs from
    // the break before morning to the break before day, so day keeps its own.
    const size_t morning = expected.find("\r\n\t\t<type id=\"morning\"");
    const size_t day = expected.find("\r\n\t\t<type id=\"day\"");
    expected.erase(morning, day - morning);
    EXPECT_EQ(Read("environment.xml"), expected);

    // A file laid out as the library writes it is written the same way.
    const std::string written = In("written.xml");
    ASSERT_EQ(Run({"to-text", Copy("interface/new/inventory.xml"), written}).ExitCode, 0);
    ASSERT_EQ(Run({"remove", written, "style[id=inventory]/label"}).ExitCode, 0);
    // The expected text comes from the library: the same label is removed from the same source in
    // memory, and the result is written in the library's layout, so no gap or odd indent may stay
    // where the label was.
    const AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
    doc->LoadFromString(Sample("interface/new/inventory.xml"));
    const auto style = doc->DocumentElement()->SelectSingleNode("style");
    style->RemoveChild(style->SelectSingleNode("label"));
    EXPECT_EQ(Read("written.xml"), doc->Xml());
}

TEST_F(AnsiXmlEdit, AFileIsWrittenOnlyWhenSomethingChanged) {
    const std::string effects = Copy("xml/effects.xml");
    // Runs one command that must leave the copy byte for byte as the sample has it, and the folder
    // without any further file, such as a leftover temporary one. The result is handed back for
    // checks of the message.
    const auto unchanged = [&](const std::vector<std::string>& arguments, int exitCode) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const TProgramResult result = Run(arguments);
        EXPECT_EQ(result.ExitCode, exitCode) << result.Err;
        EXPECT_EQ(Read("effects.xml"), Sample("xml/effects.xml"));
        EXPECT_EQ(Entries(), (std::vector<std::string>{"effects.xml"}));
        return result;
    };
    unchanged({"set", effects, "effect[id=1]", "name", "Искра"}, 0);  // as it was
    unchanged({"remove", effects, "effect[id=1]", "tremble"}, 0);     // not there
    // Removing what is not there succeeds, since the wanted state is already reached; the set on
    // the same path below fails, because it has nowhere to put the value.
    unchanged({"remove", effects, "effect[id=999]"}, 0);
    const TProgramResult none = unchanged({"set", effects, "effect[id=999]", "name", "x"}, 1);
    EXPECT_EQ(none.LastErrorLine(), "no element matches \"effect[id=999]\"");
    // A value that windows-1251 cannot hold counts as a usage error, exit code 2, when it comes
    // from the command line.
    unchanged({"set", effects, "effect", "name", "\xF0\x9F\x98\x80"}, 2);
    unchanged({"remove", effects, "/effects"}, 1);
}

TEST_F(AnsiXmlEdit, AScriptIsAppliedWholeOrNotAtAll) {
    const std::string effects = Copy("xml/effects.xml");
    // The script covers the syntax in one go: CR LF line ends, comment lines and comments after a
    // command, single quotes around a path with blanks, and double quotes in which \" stands for a
    // quote. Commands run in order on one document.
    const std::string script = Write("mod.txt",
                                     "# Light arrows, no screen shake\r\n"
                                     "remove effect tremble\r\n"
                                     "set effect[id=67] effect light_arrow   # the stone arrow\r\n"
                                     "set 'effect[name=Огонь & лёд]' name \"Огонь и \\\"лёд\\\"\"\r\n"
                                     "remove effect[id=81]\r\n");
    const TProgramResult result = Run({"edit", effects, script});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    const AnsiXml::XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
    doc->SetKeepWhitespace(true);
    doc->LoadFromString(Read("effects.xml"));
    const auto root = doc->DocumentElement();
    // The comment after the command must not have become part of the value.
    EXPECT_EQ(root->FindElement("effect", "id", AnsiXml::XmlValue::FromInt32(67))->GetAttribute("effect", ""),
              "light_arrow");
    // The script found this effect by its old name, so it is looked up by id here. The library
    // gives windows-1251 bytes, and the escaped quotes of the script are plain quotes in the
    // value.
    EXPECT_EQ(root->FindElement("effect", "id", AnsiXml::XmlValue::FromInt32(80))->GetAttribute("name", ""),
              "\xCE\xE3\xEE\xED\xFC \xE8 \"\xEB\xB8\xE4\"");
    EXPECT_EQ(root->FindElement("effect", "id", AnsiXml::XmlValue::FromInt32(81)), nullptr);
    EXPECT_EQ(Read("effects.xml").find("tremble=\"3\""), std::string::npos);
    // The path effect reaches just the children of the document element, and this effect lies
    // deeper.
    EXPECT_NE(Read("effects.xml")
                  .find("<effect id=\"71\" name=\"\xC3\xF0\xE0\xE4\xE8\xED\xE0\" model=\"hailstone.x\" "
                        "duration=\"200\" tremble=\"1\"/>"),
              std::string::npos);  // a grandchild keeps it

    // A line that fails names itself, and the file stays as it was.
    const std::string edited = Read("effects.xml");
    struct TCase {
        std::string Script;
        std::vector<std::string> Err;
    };
    const TCase cases[] = {
        {"set effect a 1\nset effect[id=1]/nothing a 1\n",
         {"ansixml: " + In("bad.txt") + ": line 2", "no element matches \"effect[id=1]/nothing\""}},
        {"set effect a 1\n\n# fine so far\nset effect a \xE2\x98\x83\n",
         {"ansixml: " + In("bad.txt") + ": line 4",
          "the value \"\xE2\x98\x83\" holds \"\xE2\x98\x83\" (U+2603), which windows-1251 lacks"}},
        {"remove /effects\n",
         {"ansixml: " + In("bad.txt") + ": line 1", "\"/effects\" is the document element, which remove keeps"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        const TProgramResult bad = Run({"edit", effects, Write("bad.txt", c.Script)});
        // An unsuitable value inside a script gives 1, although the same value on the command line
        // gives 2: the command itself was well formed.
        EXPECT_EQ(bad.ExitCode, 1);
        EXPECT_EQ(bad.ErrLines(), c.Err);
        EXPECT_EQ(Read("effects.xml"), edited);
    }
    const TProgramResult missing = Run({"edit", effects, In("none.txt")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.LastErrorLine().rfind("Cannot open file \"", 0), 0u);
}

TEST_F(AnsiXmlEdit, BinaryXmlStaysBinaryWithItsOptions) {
    const std::string effects = Copy("xml/effects.xml");
    const std::string binary = In("effects.bin");
    ASSERT_EQ(Run({"to-binary", "--wide", "--options", "0x10", effects, binary}).ExitCode, 0);
    ASSERT_EQ(Run({"set", binary, "effect[id=67]", "effect", "light_arrow"}).ExitCode, 0);
    const std::string bytes = Read("effects.bin");
    // The options given were 0x10, and --wide adds bit 0, which makes 0x11. After the edit both
    // must still be there, so the file was saved in its own binary form and with its own options.
    EXPECT_EQ(bytes.substr(0, 18), std::string("< binary-xml >\x11\0\0\0", 18));
    EXPECT_EQ(Run({"get", binary, "effect[id=67]", "effect"}).Out, "light_arrow\n");
}
#endif

// ---- Faults ----

TEST_F(AnsiXmlTool, ToTextRefusesNamesThatXmlTextCannotHold) {
    // Build is a plain function pointer; the lambdas below capture nothing, so they convert to it.
    struct TCase {
        const char* Name;
        void (*Build)(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& doc);
        std::string Message;
    };
    // Each document is built through the library's calls, which take these names, and saved as
    // binary XML, which can hold them. The messages give the place as a path, / for the document
    // itself. In the last case the letter is shown as UTF-8 and the line feed as \x0A, so the
    // message stays on one line.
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
        // Both ways to XML text must refuse in the same manner. They differ in their arguments:
        // format takes the input alone and writes to standard output, to-text also needs a target.
        for (const char* command : {"to-text", "format"}) {
            const TProgramResult result = std::string(command) == "format"
                                              ? Run({command, In("odd.bin")})
                                              : Run({command, In("odd.bin"), In("odd.xml")});
            EXPECT_EQ(result.ExitCode, 1) << command;
            EXPECT_EQ(result.ErrLines(), (std::vector<std::string>{"ansixml: " + In("odd.bin"), c.Message})) << command;
            // Not even the start of the document may appear, neither here nor in a target file:
            // the names have to be checked before anything is written.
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
    // The cases differ in who opens the target. With a redirection the shell opens it, so the tool
    // knows it just as standard output; with to-text and to-binary the tool opens it and can give
    // its path. Every write to /dev/full fails for lack of space.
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
        // Left out for the redirected case, where the shell empties out.xml before the tool even
        // starts.
        if (c.SavesOut) {
            EXPECT_EQ(Read("out.xml"), old);
        }
        // Restores the target for the next case after such a redirection. The list of entries then
        // shows that a failed save left no temporary file.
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
    // The input and the old target are copied onto the small disk first, so that the conversion
    // finds both there.
    const std::string setup = "mkdir " + ShellQuoted(disk + "/work") + "; cp " + ShellQuoted(In("in.xml")) + " " +
                              ShellQuoted(In("out.xml")) + " " + ShellQuoted(disk + "/work");
    const std::string work = disk + "/work";
    // The script reports through standard output: the exit code, the target's content, then the
    // folder. The bare echo ends the line that the target's content leaves open, and ls -A also
    // shows names with a leading dot, such as a leftover temporary file. shown.xml is missing from
    // the list because its redirection comes later.
    const std::string run = tool + " to-text " + ShellQuoted(work + "/in.xml") + " " + ShellQuoted(work + "/out.xml") +
                            "; echo exit=$?; cat " + ShellQuoted(work + "/out.xml") + "; echo; ls -A " +
                            ShellQuoted(work) + "; " + tool + " format " + ShellQuoted(work + "/in.xml") + " >" +
                            ShellQuoted(work + "/shown.xml") + "; echo exit=$?";
    const TProgramResult result = AnsiXmlTest::RunShell(AnsiXmlTest::OnFullDisk(disk, setup, run));
    EXPECT_EQ(result.OutLines(), (std::vector<std::string>{"exit=1", "<old/>", "in.xml", "out.xml", "exit=1"}));
    // Both failures must give the system's reason, first for the file being saved, then for
    // standard output.
    EXPECT_EQ(result.Err, "ansixml: " + work + "/out.xml: No space left on device\nStream write error\n" +
                              "ansixml: standard output: No space left on device\nStream write error\n");
}

TEST_F(AnsiXmlTool, AnyNameTheFolderTakesCanBeWritten) {
    const std::string input = Write("in.xml", "<r a='1'/>");
    // Many file systems allow names of up to 255 bytes. A temporary name made by adding to the
    // target's name would go beyond that; for length 255 the name is 251 times x plus the 4 bytes
    // of .xml.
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
    // A relative link target is resolved from the folder that holds the link, here a.
    fs::create_symlink("real/inner", Dir / "a" / "lnk");
    Write("a/real/f.xml", "<r><x/></r>");
    Write("a/f.xml", "<decoy/>");
    // Shortening the path as text would drop lnk/.. and lead to a/f.xml, the decoy. The file
    // system follows the link first and arrives at a/real/f.xml.
    const std::string path = In("a/lnk/../f.xml");
    // The same path serves as input and output, so both reading and saving have to resolve it this
    // way.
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
    // Removed so that the exact lists of entries below need to name just the input and the target.
    fs::remove(In("expected.xml"));
    int killed = 0;
    for (int step = 1; step <= 16; ++step) {
        // With a run of 80000 microseconds the delays would be 5000, 10000 and so on up to 80000,
        // so kills can hit the reading, the writing and the final rename.
        const int delay = static_cast<int>(length.count() * step / 16);
        SCOPED_TRACE(delay);
        Write("out.xml", old);
        killed += AnsiXmlTest::KillAfter(ANSIXML_TOOL, {"to-text", input, In("out.xml")}, delay);
        const std::string now = Read("out.xml");
        // The target is either untouched or complete; a kill may not leave a part of the new text
        // in it.
        EXPECT_TRUE(now == old || now == expected) << now.size() << " bytes";
        // The finished temporary file gets its name just before the rename, so
        // a kill in between may leave it; the next save removes it.
        std::vector<std::string> left = Entries();
        // Leaves out names of the form the library gives its temporary files: 9 characters in
        // front, 4 at the end and 12 between them, 25 in all. Any other extra file still fails the
        // comparison.
        std::erase_if(left, [](const std::string& name) {
            return name.size() == 25 && name.starts_with(".ansixml-") && name.ends_with(".tmp");
        });
        EXPECT_EQ(left, (std::vector<std::string>{"in.xml", "out.xml"}));
        // The two known files and at most one leftover. This count takes in what the filter above
        // let pass, so leftovers may not pile up from step to step.
        EXPECT_LE(Entries().size(), 3u);
        // An undisturbed run after each kill must succeed, write the full result and clear away
        // what the killed one left.
        ASSERT_EQ(Run({"to-text", input, In("out.xml")}).ExitCode, 0);
        EXPECT_EQ(Read("out.xml"), expected);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"in.xml", "out.xml"}));
    }
    // Guards against a test that proves nothing: if every run had finished before its kill, the
    // checks above would pass without a single interrupted save.
    EXPECT_GT(killed, 0);
}
#endif

}  // namespace
