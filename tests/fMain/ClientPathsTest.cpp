// The folder text, the base path, backup paths, and the mapping of the
// client's backslash paths onto a case-sensitive file system.
#include <gtest/gtest.h>

#include <string>

#include "TweakTestKit.h"
#include "fMain/ClientPaths.h"

namespace {

using namespace std::string_literals;
using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// Spaces and control characters, NUL included, are trimmed from both ends before one backslash is
// dropped. BasePath then adds a backslash to that result, so in each row Base is Checked plus one,
// even for blank text, where a lone backslash remains.
TEST(ClientPaths, FolderTextIsTrimmedAndLosesOneTrailingBackslash) {
    struct TCase {
        std::string Text, Checked, Base;
    };
    // The s suffix on the fourth text keeps its leading NUL; as a plain literal it would reach
    // std::string as an empty string.
    const TCase cases[] = {
        {"C:\\Games\\Dolmen", "C:\\Games\\Dolmen", "C:\\Games\\Dolmen\\"},
        {"  C:\\Games\\Dolmen\\ \t\r\n", "C:\\Games\\Dolmen", "C:\\Games\\Dolmen\\"},
        {"C:\\Games\\Dolmen\\\\", "C:\\Games\\Dolmen\\", "C:\\Games\\Dolmen\\\\"},
        {"\0\x01 D:\\ \x1F"s, "D:", "D:\\"},
        {"   ", "", "\\"},
        {"", "", "\\"},
        {" \xD0\x98\xD0\xB3\xD1\x80\xD1\x8B ", "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B",
         "\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B\\"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FolderToCheck(c.Text), c.Checked);
        EXPECT_EQ(BasePath(c.Text), c.Base);
    }
}

TEST(ClientPaths, BackupPathReplacesTheLastExtension) {
    EXPECT_EQ(BackupPath("C:\\d\\data\\xml\\effects.xml"), "C:\\d\\data\\xml\\effects.bak");
    EXPECT_EQ(BackupPath("/d/enemy_info.old.xml"), "/d/enemy_info.old.bak");
    // A dot before the last separator, be it slash or backslash, starts no extension, so .bak is
    // appended instead of replacing something.
    EXPECT_EQ(BackupPath("/d.x/effects"), "/d.x/effects.bak");
    EXPECT_EQ(BackupPath("C:\\d.x\\effects"), "C:\\d.x\\effects.bak");
}

TEST(ClientPaths, ComponentsMatchExistingEntriesIgnoringCase) {
    const TTempFolder folder;
    WriteBytes(folder.Path() / "data" / "Interface" / "NEW" / "chat.xml", "x");
    fs::create_directories(folder.Path() / "data" / "xml");
    const std::string base = folder.Text();

    EXPECT_EQ(MatchPathCase(base, "data\\interface\\new\\chat.xml"), base + "/data/Interface/NEW/chat.xml");
    EXPECT_EQ(MatchPathCase(base, "DATA\\interface\\new\\CHAT.XML"), base + "/data/Interface/NEW/chat.xml");
    // A new file goes into the folder that matches; what matches nothing stays as written.
    EXPECT_EQ(MatchPathCase(base, "Data\\autoreplay.xml"), base + "/data/autoreplay.xml");
    // XML finds the existing xml folder, but Location_1 has no counterpart on disk, so it and the
    // name after it keep the letters of the request.
    EXPECT_EQ(MatchPathCase(base, "Data\\XML\\Location_1\\environment.xml"),
              base + "/data/xml/Location_1/environment.xml");
    EXPECT_EQ(MatchPathCase(base + "/", "data\\xml"), base + "/data/xml");
}

TEST(ClientPaths, AnExactNameWinsOverOthersThatDifferInCase) {
    const TTempFolder folder;
    fs::create_directories(folder.Path() / "data");
    fs::create_directories(folder.Path() / "Data");
    // Where letter case is ignored, data and Data are one folder, and the three spellings needed
    // below cannot exist side by side.
    if (!fs::exists(folder.Path() / "Data") || fs::equivalent(folder.Path() / "data", folder.Path() / "Data")) {
        GTEST_SKIP() << "the file system ignores letter case";
    }
    fs::create_directories(folder.Path() / "DATA");
    const std::string base = folder.Text();
    EXPECT_EQ(MatchPathCase(base, "Data\\autoreplay.xml"), base + "/Data/autoreplay.xml");
    EXPECT_EQ(MatchPathCase(base, "data\\effects.xml"), base + "/data/effects.xml");
    // No dAtA exists, so the candidates are compared: D (0x44) sorts before d (0x64), and A (0x41)
    // before a (0x61), giving the order DATA, Data, data.
    EXPECT_EQ(MatchPathCase(base, "dAtA\\effects.xml"), base + "/DATA/effects.xml");  // the smallest name by bytes
}

#ifndef _WIN32
TEST(ClientPaths, ClientFilesAreLookedUpBelowTheFolderOfTheBasePath) {
    const TTempFolder folder;
    WriteBytes(folder.Path() / "Data" / "XML" / "effects.xml", "x");
    // BasePath ends in a backslash even here, where the folder text uses slashes; the lookup has
    // to take it off to reach the folder on disk.
    EXPECT_EQ(ClientFilePath(BasePath(folder.Text()), "data\\xml\\effects.xml"),
              folder.Text() + "/Data/XML/effects.xml");
}
#endif

}  // namespace
