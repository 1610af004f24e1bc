// The install folder on Linux: Wine's text registry, the prefix, and the
// mapping of Windows paths onto the prefix's folders.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "TweakTestKit.h"
#include "fMain/linux/WineRegistry.h"

namespace {

using namespace DolmenTweaks;
using DolmenTweaksTest::TTempFolder;
using DolmenTweaksTest::WriteBytes;
namespace fs = std::filesystem;

// The first line of every Wine registry file and the lines Wine puts after it.
constexpr std::string_view Header = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";

// ---- Environment ----

// Sets or unsets an environment variable for the length of a test.
class TVariable {
public:
    TVariable(const char* name, std::optional<std::string> value) : Name_(name) {
        if (const char* old = std::getenv(name)) Old_ = old;
        Set(value);
    }
    ~TVariable() { Set(Old_); }
    TVariable(const TVariable&) = delete;
    TVariable& operator=(const TVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(Name_, value->c_str(), 1);
        } else {
            unsetenv(Name_);
        }
    }

    const char* Name_;
    std::optional<std::string> Old_;
};

// ---- Prefixes ----

// A Wine prefix made by a test: drive C: linked as Wine links it, Z: for the
// root, and a system.reg with the given keys.
class TPrefix {
public:
    explicit TPrefix(const fs::path& path) : Path_(path) {
        fs::create_directories(Path_ / "dosdevices");
        fs::create_directories(Path_ / "drive_c");
        fs::create_directory_symlink("../drive_c", Path_ / "dosdevices" / "c:");
        fs::create_directory_symlink("/", Path_ / "dosdevices" / "z:");
    }

    // The prefix folder.
    const fs::path& Path() const { return Path_; }
    // Writes system.reg: the header, then keys (Wine's text).
    void Registry(std::string_view keys) const {
        WriteBytes(Path_ / "system.reg", std::string(Header) + std::string(keys));
    }
    // Creates a folder below drive_c (a "/"-separated UTF-8 path).
    void Folder(std::string_view relative) const { fs::create_directories(Path_ / "drive_c" / relative); }
    // What the lookup gives for a folder below drive_c: its path with a "/".
    std::string OnDriveC(std::string_view relative) const {
        return (Path_ / "drive_c").string() + "/" + std::string(relative);
    }

private:
    fs::path Path_;
};

// The values of a key in a registry text, or none.
std::optional<std::vector<TWineRegistryValue>> KeyOf(std::string_view keys, std::u16string_view key) {
    return ReadWineRegistryKey(std::string(Header) + std::string(keys), key);
}

// ---- Registry text ----

TEST(WineRegistryKey, ReadsEveryFormOfValueWineWrites) {
    const auto values = KeyOf(R"([Software\\Test] 1700000000
#time=1d9a1b2c3d4e5f6
@="default \"quoted\""
"Plain"="\"C:\\Games\\Dolmen\\uninst.exe\" /S"
"Short"=str:"short form"
"Expand"=str(2):"%ProgramFiles%\\\x414\x43e\x43b\x44c\x43c\x435\x43d\\u.exe"
"FourDigits"="\x04182"
"Controls"="a\tb\nc\rd\0e\0002\30\e"
"Utf8"="Игры"
"Multi"=str(7):"a\0b\0"
"Number"=dword:00000007
"Binary"=hex:01,02,\
  03,04
"HexString"=hex(2):43,00,3a,00,5c,00,18,04,00,00
"Qword"=hex(b):05,00,00,00,00,00,00,00
"Escaped \"name\" \\"="x"
)",
                              u"Software\\Test");
    ASSERT_TRUE(values);

    struct Case {
        std::u16string Name;
        uint32_t Type;
        std::u16string Text;
    };
    const Case cases[] = {
        {u"", RegSz, u"default \"quoted\""},
        {u"Plain", RegSz, u"\"C:\\Games\\Dolmen\\uninst.exe\" /S"},
        {u"Short", RegSz, u"short form"},
        {u"Expand", RegExpandSz, u"%ProgramFiles%\\\u0414\u043e\u043b\u044c\u043c\u0435\u043d\\u.exe"},
        {u"FourDigits", RegSz, u"\u04182"},
        {u"Controls", RegSz,
         std::u16string(u"a\tb\nc\rd\0e\0"
                        u"2\x18\x1b",
                        13)},
        {u"Utf8", RegSz, u"\u0418\u0433\u0440\u044b"},
        {u"Multi", RegMultiSz, std::u16string(u"a\0b\0", 4)},
        {u"Number", RegDword, u""},
        {u"Binary", RegBinary, u""},
        {u"HexString", RegExpandSz, std::u16string(u"C:\\\u0418\0", 5)},
        {u"Qword", 0xb, u""},
        {u"Escaped \"name\" \\", RegSz, u"x"},
    };
    ASSERT_EQ(values->size(), std::size(cases));
    for (size_t i = 0; i < values->size(); ++i) {
        const TWineRegistryValue& value = (*values)[i];
        EXPECT_TRUE(value.Name == cases[i].Name) << "value " << i;
        EXPECT_EQ(value.Type, cases[i].Type) << "value " << i;
        EXPECT_TRUE(value.Text == cases[i].Text) << "value " << i;
    }
}

TEST(WineRegistryKey, FindsOnlyItsOwnKeyIgnoringCase) {
    const std::string keys = R"([Software\\Other] 1700000000
"V"="other"

[software\\TEST] 1700000000
"V"="own"

[Software\\Test\\Sub] 1700000000
"V"="sub"
)";
    std::string crlf;
    for (const char c : keys)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    for (const std::string& text : {keys, crlf}) {
        const auto values = KeyOf(text, u"SOFTWARE\\Test");
        ASSERT_TRUE(values);
        ASSERT_EQ(values->size(), 1u);
        EXPECT_TRUE(values->front().Text == u"own");
        EXPECT_FALSE(KeyOf(text, u"Software\\Missing"));
        EXPECT_FALSE(KeyOf(text, u"Software"));
    }
}

TEST(WineRegistryKey, RefusesTextThatIsNoWineRegistry) {
    const char* const texts[] = {
        "",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n\"V\"=\"x\"\n",
        "WINE REGISTRY Version 1\n[Software\\\\Test] 1\n\"V\"=\"x\"\n",
    };
    for (const char* text : texts)
        EXPECT_FALSE(ReadWineRegistryKey(text, u"Software\\Test")) << text;
}

TEST(WineRegistryKey, LeavesOutValueLinesItCannotRead) {
    const auto values = KeyOf(R"([Software\\Test] 1700000000
"First"="yes"
"Open"="no closing quote
"NoEquals" "x"
"Wide"=hex:1ff
"Odd"=hex(zz):00
"Unknown"=text:"x"
"NoDigits"=dword:
"Last"="yes"
"Cut"=hex:01,\
)",
                              u"Software\\Test");
    ASSERT_TRUE(values);
    std::vector<std::u16string> names;
    for (const TWineRegistryValue& value : *values)
        names.push_back(value.Name);
    EXPECT_TRUE((names == std::vector<std::u16string>{u"First", u"Last"}));
}

TEST(WineRegistryFile, ReadsRegularFilesUpToTheLimit) {
    const TTempFolder temp;
    const fs::path file = temp.Path() / "system.reg";
    EXPECT_FALSE(ReadWineRegistryFile(file.string()));  // missing
    EXPECT_FALSE(ReadWineRegistryFile(temp.Text()));    // a folder

    WriteBytes(file, "WINE REGISTRY Version 2\n");
    EXPECT_EQ(ReadWineRegistryFile(file.string()), "WINE REGISTRY Version 2\n");

    fs::resize_file(file, MaxRegistryFileSize + 1);  // sparse: costs no disk
    EXPECT_FALSE(ReadWineRegistryFile(file.string()));
}

// ---- Paths ----

TEST(UnixPathInPrefix, MapsTheDriveAndMatchesFoldersIgnoringCase) {
    const TTempFolder temp;
    const TPrefix prefix(temp.Path() / "prefix");
    prefix.Folder("Games/Dolmen Online 3D");
    prefix.Folder("Игры/Дольмен");
    const std::string prefixPath = prefix.Path().string();

    struct Case {
        std::u16string WindowsPath;
        std::string UnixPath;  // "" for none
    };
    const Case cases[] = {
        {u"C:\\Games\\Dolmen Online 3D\\", prefix.OnDriveC("Games/Dolmen Online 3D/")},
        {u"c:\\GAMES\\dolmen online 3d\\", prefix.OnDriveC("Games/Dolmen Online 3D/")},
        {u"C:/Games/Dolmen Online 3D", prefix.OnDriveC("Games/Dolmen Online 3D/")},
        {u"C:\\\u0418\u0413\u0420\u042b\\\u0434\u043e\u043b\u044c\u043c\u0435\u043d\\",
         prefix.OnDriveC("Игры/Дольмен/")},
        {u"C:\\Games\\New Folder\\", prefix.OnDriveC("Games/New Folder/")},
        {u"C:\\Games\\.\\..\\..\\Игры\\", prefix.OnDriveC("Игры/")},
        {u"C:\\", prefix.OnDriveC("")},
        {u"C:", prefix.OnDriveC("")},
        {u"Z:\\", "/"},
        {u"D:\\Games\\", ""},
        {u"\\\\server\\share\\", ""},
        {u"Games\\", ""},
        {u"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnixPathInPrefix(prefixPath, c.WindowsPath), c.UnixPath) << AnsiXml::Utf16ToUtf8(c.WindowsPath);
    }

    // A folder outside the prefix through Z:, written with backslashes.
    std::u16string throughZ = u"Z:" + AnsiXml::Utf8ToUtf16(prefix.OnDriveC("GAMES"));
    for (char16_t& c : throughZ)
        c = c == u'/' ? u'\\' : c;
    EXPECT_EQ(UnixPathInPrefix(prefixPath, throughZ), prefix.OnDriveC("Games/"));
}

// ---- Install folder ----

TEST(GetInstallFolder, ReadsTheUninstallEntryOfThePrefix) {
    struct Case {
        const char* Name;
        const char* Keys;      // system.reg after its header
        const char* Expected;  // below drive_c, or nullptr for the empty text
    };
    const Case cases[] = {
        {"quoted path with arguments",
         R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
#time=1d9a1b2c3d4e5f6
"DisplayName"="Dolmen Online 3D"
"UninstallString"="\"C:\\Games\\Dolmen Online 3D\\uninst.exe\" /S"
)",
         "Games/Dolmen Online 3D/"},
        {"expandable string with escaped Cyrillic",
         R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"=str(2):"C:\\\x418\x433\x440\x44b\\\x414\x43e\x43b\x44c\x43c\x435\x43d\\uninst.exe"
)",
         "Игры/Дольмен/"},
        {"letter case of key, value and folders",
         R"([software\\wow6432node\\microsoft\\windows\\currentversion\\uninstall\\dolmenonline3d] 1700000000
"uninstallstring"="c:\\GAMES\\dolmen online 3d\\uninst.exe"
)",
         "Games/Dolmen Online 3D/"},
        {"only in the 64-bit view",
         R"([Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="C:\\Games\\Dolmen Online 3D\\uninst.exe"
)",
         "Games/Dolmen Online 3D/"},
        {"the 32-bit view first",
         R"([Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="C:\\Other\\uninst.exe"

[Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="C:\\Games\\Dolmen Online 3D\\uninst.exe"
)",
         "Games/Dolmen Online 3D/"},
        {"a 32-bit key without the value falls back to the 64-bit view",
         R"([Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="C:\\Other\\uninst.exe"

[Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"DisplayName"="Dolmen Online 3D"
)",
         "Other/"},
        {"a DWORD value",
         R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"=dword:00000001
)",
         nullptr},
        {"a string list",
         R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"=str(7):"C:\\Games\\uninst.exe\0"
)",
         nullptr},
        {"no key", R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other] 1700000000
"UninstallString"="C:\\Games\\Other\\uninst.exe"
)",
         nullptr},
        {"a value that names no folder",
         R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="uninst.exe"
)",
         nullptr},
        {"a drive the prefix lacks",
         R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="D:\\Games\\uninst.exe"
)",
         nullptr},
    };
    for (const Case& c : cases) {
        const TTempFolder temp;
        const TPrefix prefix(temp.Path() / "prefix");
        prefix.Folder("Games/Dolmen Online 3D");
        prefix.Folder("Игры/Дольмен");
        prefix.Registry(c.Keys);
        const TVariable variable("WINEPREFIX", prefix.Path().string() + "/");
        EXPECT_EQ(GetInstallFolder(), c.Expected ? prefix.OnDriveC(c.Expected) : "") << c.Name;
    }
}

TEST(GetInstallFolder, FindsThePrefixAsWineDoes) {
    const TTempFolder temp;
    const TPrefix prefix(temp.Path() / "home" / ".wine");
    prefix.Folder("Games/Dolmen Online 3D");
    prefix.Registry(R"([Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\DolmenOnline3D] 1700000000
"UninstallString"="C:\\Games\\Dolmen Online 3D\\uninst.exe"
)");
    const std::string home = (temp.Path() / "home").string();
    const std::string found = prefix.OnDriveC("Games/Dolmen Online 3D/");

    struct Case {
        const char* Name;
        std::optional<std::string> WinePrefix;
        std::string Expected;
    };
    const Case cases[] = {
        {"WINEPREFIX unset: ~/.wine", std::nullopt, found},
        {"WINEPREFIX set", prefix.Path().string(), found},
        {"WINEPREFIX without a system.reg", home, ""},
        {"WINEPREFIX missing", (temp.Path() / "missing").string(), ""},
        {"WINEPREFIX relative", "home/.wine", ""},
        {"WINEPREFIX empty", "", ""},
    };
    const TVariable homeVariable("HOME", home + "/");
    for (const Case& c : cases) {
        const TVariable variable("WINEPREFIX", c.WinePrefix);
        EXPECT_EQ(GetInstallFolder(), c.Expected) << c.Name;
    }
    const TVariable unset("WINEPREFIX", std::nullopt);
    EXPECT_EQ(WinePrefix(), prefix.Path().string());
}

}  // namespace

#endif  // _WIN32
