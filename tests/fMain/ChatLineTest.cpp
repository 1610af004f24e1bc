// The chat file's third line, edited as plain text.
#include <gtest/gtest.h>

#include <string>

#include "AnsiXml/XmlError.h"
#include "TweakTestKit.h"
#include "fMain/ChatLine.h"
#include "fMain/TweakError.h"

namespace {

using namespace std::string_literals;
using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// A chat file before and after the edit.
struct TChatCase {
    // Shown through SCOPED_TRACE when the case fails.
    const char* Name;
    std::string Input;
    std::string Expected;
};

TEST(ChatLineEdit, RewritesTheThirdLineAndEndsEveryLineWithCrLf) {
    // Two complete lines, so that whatever follows them starts the third line, the one the edit
    // works on.
    const std::string head = "<?xml?>\r\n<i>\r\n";
    // In the single-quote case the edit takes the first double-quoted text after transparent=, so
    // a="1" turns into a="0" and transparent='1' stays. In the line-end case the LF CR after c
    // ends two lines, which puts an empty line before d. The s suffix on the NUL case keeps the
    // zero bytes, where a plain literal would stop at the first.
    const TChatCase cases[] = {
        {"the value's 1 becomes 0, the rest stays",
         head + "\t<panel y=\"1\" transparent=\"1\" alpha=\"1\">\r\n</i>\r\n",
         head + "\t<panel y=\"1\" transparent=\"0\" alpha=\"1\">\r\n</i>\r\n"},
        {"every 1 of the value", head + "<p transparent=\"11\"/>", head + "<p transparent=\"00\"/>\r\n"},
        {"0 and true stay, the file is still written with CR LF", "a\nb\n<p transparent=\"true\"/>\nx\n",
         "a\r\nb\r\n<p transparent=\"true\"/>\r\nx\r\n"},
        {"single quotes: the next double-quoted text is changed", head + "<p transparent='1' a=\"1\" b=\"1\"/>\r\n",
         head + "<p transparent='1' a=\"0\" b=\"1\"/>\r\n"},
        {"only the first transparent=", head + "<p transparent=\"1\" transparent=\"1\"/>\r\n",
         head + "<p transparent=\"0\" transparent=\"1\"/>\r\n"},
        {"line ends CR, LF, CR LF; LF CR is two", "a\rb\n<p transparent=\"1\">\r\nc\n\rd",
         "a\r\nb\r\n<p transparent=\"0\">\r\nc\r\n\r\nd\r\n"},
        {"empty lines count", "\r\n\r\n<p transparent=\"1\">", "\r\n\r\n<p transparent=\"0\">\r\n"},
        {"NUL bytes at the end are dropped", head + "<p transparent=\"1\"/>\r\n</i>\0\0\0\0"s,
         head + "<p transparent=\"0\"/>\r\n</i>\r\n"},
        {"windows-1251 bytes pass unchanged", head + Cp1251("<p title=\"Чат\" transparent=\"1\"/> <!-- ё -->\n"),
         head + Cp1251("<p title=\"Чат\" transparent=\"0\"/> <!-- ё -->\r\n")},
    };
    for (const TChatCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTempFolder folder;
        const fs::path chat = folder.Path() / "chat.xml";
        WriteBytes(chat, c.Input);
        // True means that the third line held transparent=, not that a digit changed: the case
        // with the value "true" gives true as well.
        EXPECT_TRUE(EditChatLine(chat.string()));
        EXPECT_EQ(ReadBytes(chat), c.Expected);
    }
}

TEST(ChatLineEdit, LeavesTheFileUntouchedWithoutTransparentOnTheThirdLine) {
    const std::string inputs[] = {
        "<?xml?>\n<p transparent=\"1\">\n<q Transparent=\"1\" transparent =\"1\">\n</p>",
        "a\nb\n\ntransparent=\"1\"\n",
        "a\r\nb\r\nc",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const TTempFolder folder;
        const fs::path chat = folder.Path() / "chat.xml";
        WriteBytes(chat, input);
        EXPECT_FALSE(EditChatLine(chat.string()));
        // Even the line ends stay: the LF files are not turned into CR LF, and the last input gets
        // no final line end.
        EXPECT_EQ(ReadBytes(chat), input);
    }
}

TEST(ChatLineEdit, FailsOnAFileUnderThreeLinesAndLeavesIt) {
    // A final line end opens no further line, so the first input counts as two lines. Zero bytes
    // after it, as in the last input, do not make a third.
    const std::string inputs[] = {
        "<i>\r\n<p transparent=\"1\"/>\r\n",
        "a\nb",
        "",
        "a\r\nb\r\n\0\0"s,
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const TTempFolder folder;
        const fs::path chat = folder.Path() / "chat.xml";
        WriteBytes(chat, input);
        // The index counts from 0, so 2 is the third line.
        EXPECT_EQ(FailureOf([&] { EditChatLine(chat.string()); }), "List index out of bounds (2)");
        EXPECT_EQ(ReadBytes(chat), input);
    }
}

TEST(ChatLineEdit, RefusesAFileWithDataAfterANulByteAndLeavesIt) {
    // Zero bytes at the very end are dropped by the edit, but a single other byte after one, like
    // the x of the second input, makes it refuse the file.
    const std::string inputs[] = {
        "<?xml?>\r\n<i>\r\n<p transparent=\"1\"/>\0\r\n</i>\r\n"s,
        "<?xml?>\r\n<i>\r\n<p transparent=\"1\"/>\r\n</i>\r\n\0\0\0x"s,
        "\0<?xml?>\r\n<i>\r\n<p transparent=\"1\"/>\r\n"s,
        "a\nb\0\0c\n"s,  // refused before the count of lines
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const TTempFolder folder;
        const fs::path chat = folder.Path() / "chat.xml";
        WriteBytes(chat, input);
        EXPECT_EQ(FailureOf([&] { EditChatLine(chat.string()); }),
                  "В файле \"" + chat.string() + "\" после нулевого байта есть данные: файл не изменён");
        EXPECT_EQ(ReadBytes(chat), input);
    }
}

TEST(ChatLineEdit, AMissingFileFailsWithTheOpenFailure) {
    const TTempFolder folder;
    const std::string failure = FailureOf([&] { EditChatLine((folder.Path() / "chat.xml").string()); });
    // A search from the end limited to position 0 can match only at the start, so this tests a
    // prefix. The reason after the path depends on the system and is not compared.
    EXPECT_EQ(failure.rfind("Cannot open file \"", 0), 0u) << failure;
    EXPECT_NE(failure.find("chat.xml\". "), std::string::npos) << failure;
}

}  // namespace
