// Names compared as Windows compares them, and found so among a folder's
// entries on a case-sensitive file system.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "TweakTestKit.h"
#include "fMain/WindowsNames.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// ---- Letter case ----

TEST(WindowsNames, SmallLettersFoldToTheirCapitalsInTheLatinGreekAndCyrillicBlocks) {
    // Pairs from each block, its first and last ones among them; ÿ's capital
    // lies in another block.
    const std::u16string small =
        u"az\u00E0\u00FE\u00FF\u0101\u017E\u03B1\u03C3\u03AC\u03CE\u0430\u044F\u0451\u045F"
        u"\u0491\u04CF\u052F";
    const std::u16string capital =
        u"AZ\u00C0\u00DE\u0178\u0100\u017D\u0391\u03A3\u0386\u038F\u0410\u042F\u0401"
        u"\u040F\u0490\u04C0\u052E";
    ASSERT_EQ(small.size(), capital.size());
    for (size_t i = 0; i < small.size(); ++i) {
        SCOPED_TRACE(static_cast<int>(small[i]));
        EXPECT_EQ(FoldedCase(small[i]), capital[i]);
        EXPECT_EQ(FoldedCase(capital[i]), capital[i]);
    }
}

TEST(WindowsNames, EverythingElseStaysAsItIs) {
    // Digits and signs; the multiplication and division signs; sharp s, which
    // has no one-letter capital; the letters whose mapping goes one way only
    // (micro sign, dotless i, long s, final sigma); kra, which has no capital;
    // dz with caron of Latin Extended-B, Georgian an, the Kelvin sign and
    // fullwidth a, outside the folded blocks; a surrogate.
    const std::u16string same = u"0_@[\u00D7\u00F7\u00DF\u00B5\u0131\u017F\u03C2\u0138\u01C6\u10D0\u212A\uFF41";
    for (const char16_t c : same + u'\xD801')
        EXPECT_EQ(FoldedCase(c), c) << static_cast<int>(c);
}

TEST(WindowsNames, NamesAreEqualIgnoringCaseUnderTheFoldingRule) {
    using TNames = std::pair<std::string, std::string>;
    const TNames same[] = {
        {"Data", "data"},
        {"Игры", "ИГРЫ"},
        {"Ёлка Ζώνη", "ёЛКА ζΏΝΗ"},
        {"", ""},
        // Not UTF-8: the very same bytes.
        {"\xFF", "\xFF"},
    };
    const TNames different[] = {
        {"Data", "Dat"},
        {"Straße", "STRASSE"},
        {"Σ", "ς"},
        {"I", "ı"},
        {"K", "\u212A"},  // the Kelvin sign
        // Not UTF-8: only the very same bytes match.
        {"\xFF", "\xFE"},
        {"a\xFF", "A\xFF"},
        {"\xEF\xBF\xBD", "\xFF"},  // U+FFFD itself is no stand-in for a bad byte
    };
    for (const auto& [a, b] : same) {
        SCOPED_TRACE(a + " ~ " + b);
        EXPECT_TRUE(SameNameIgnoringCase(a, b));
        EXPECT_TRUE(SameNameIgnoringCase(b, a));
    }
    for (const auto& [a, b] : different) {
        SCOPED_TRACE(a + " ~ " + b);
        EXPECT_FALSE(SameNameIgnoringCase(a, b));
        EXPECT_FALSE(SameNameIgnoringCase(b, a));
    }
    EXPECT_TRUE(SameNameIgnoringCase(u"SOFTWARE\\Microsoft", u"software\\MICROSOFT"));
    EXPECT_FALSE(SameNameIgnoringCase(u"SOFTWARE", u"SOFTWAR"));
}

// ---- Folder entries ----

// The lookup serves the file systems that tell letter case apart.
#ifndef _WIN32
TEST(WindowsNames, AnEntryIsFoundByItsExactNameElseTheSmallestThatMatches) {
    const TTempFolder folder;
    for (const char* name : {"Игры", "ИГРЫ", "Ζώνη", "chat.xml"})
        WriteBytes(folder.Path() / name, "x");
    const bool caseSensitive = !fs::equivalent(folder.Path() / "Игры", folder.Path() / "ИГРЫ");
    if (!caseSensitive) GTEST_SKIP() << "the file system ignores letter case";
    const std::string path = folder.Text();

    EXPECT_EQ(MatchingEntry(path, "Игры"), "Игры");
    EXPECT_EQ(MatchingEntry(path, "игры"), "ИГРЫ");  // the smallest by bytes
    EXPECT_EQ(MatchingEntry(path, "ζΏΝΗ"), "Ζώνη");
    EXPECT_EQ(MatchingEntry(path, "CHAT.XML"), "chat.xml");
    EXPECT_EQ(MatchingEntry(path, "chat.xm"), std::nullopt);
    EXPECT_EQ(MatchingEntry(path + "/missing", "chat.xml"), std::nullopt);
}

TEST(WindowsNames, AnEntryThatIsNoUtf8MatchesOnlyItsOwnBytes) {
    const TTempFolder folder;
    WriteBytes(folder.Path() / "data\xFF", "x");
    const std::string path = folder.Text();
    EXPECT_EQ(MatchingEntry(path, "data\xFF"), "data\xFF");
    EXPECT_EQ(MatchingEntry(path, "DATA\xFF"), std::nullopt);
    EXPECT_EQ(MatchingEntry(path, "data\xFE"), std::nullopt);
    EXPECT_EQ(MatchingEntry(path, "data\xEF\xBF\xBD"), std::nullopt);
}
#endif

TEST(WindowsNames, PathsAreJoinedWithOneSlash) {
    EXPECT_EQ(JoinPath("/home/player", ".wine"), "/home/player/.wine");
    EXPECT_EQ(JoinPath("/home/player/", ".wine"), "/home/player/.wine");
    EXPECT_EQ(JoinPath("/", "dosdevices"), "/dosdevices");
    EXPECT_EQ(JoinPath("", "data"), "data");
}

}  // namespace
