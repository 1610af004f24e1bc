// The install folder from the registry, on keys the tests write in the 32-bit
// and the 64-bit views of HKEY_LOCAL_MACHINE\SOFTWARE.
#include <gtest/gtest.h>

#include "AnsiXml/CodePage.h"
#include "Win32TestKit.h"
#include "fMain/InstallFolder.h"
#include "fMain/win32/Registry.h"

namespace {

using namespace DolmenTweaks::Win32;
using namespace DolmenTweaksWin32Test;

constexpr const wchar_t* Value = L"UninstallString";

// A test key in a clean state; skipped where HKEY_LOCAL_MACHINE is read-only.
class Registry : public ::testing::Test {
protected:
    TTestKey Key;

    void SetUp() override {
        // Clears what an aborted run may have left. The probe value then shows whether writing is
        // allowed, and the second Remove takes it away, so a test begins without the key. A skip
        // in SetUp keeps the test body from running.
        Key.Remove();
        if (!Key.SetString(KEY_WOW64_64KEY, L"probe", L"")) GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable here";
        Key.Remove();
    }
    std::wstring Folder() const { return InstallFolderAt(HKEY_LOCAL_MACHINE, Key.Path()); }
};

TEST_F(Registry, StringValuesInEitherViewGiveTheFolder) {
    struct Case {
        const char* Name;
        REGSAM View;
        DWORD Type;
        std::wstring Data;
        std::wstring Folder;
    };
    // The text with a NUL inside needs its length spelled out, or the constructor would stop at
    // the NUL: two paths of 10 characters and the NUL make 21. Variables such as %ProgramFiles%
    // come back unexpanded.
    const Case cases[] = {
        {"quoted path and arguments, 32-bit", KEY_WOW64_32KEY, REG_SZ, L"\"C:\\Games\\Dolmen\\uninst.exe\" /S",
         L"C:\\Games\\Dolmen\\"},
        {"plain path, 64-bit", KEY_WOW64_64KEY, REG_SZ, L"C:\\Игры\\Dolmen\\uninst.exe", L"C:\\Игры\\Dolmen\\"},
        {"unexpanded REG_EXPAND_SZ", KEY_WOW64_32KEY, REG_EXPAND_SZ, L"%ProgramFiles%\\Dolmen\\unins000.exe",
         L"%ProgramFiles%\\Dolmen\\"},
        {"up to the first NUL", KEY_WOW64_64KEY, REG_SZ, std::wstring(L"C:\\A\\u.exe\0D:\\B\\v.exe", 21), L"C:\\A\\"},
        {"empty", KEY_WOW64_32KEY, REG_SZ, L"", L""},
        {"no folder in it", KEY_WOW64_32KEY, REG_SZ, L"uninst.exe", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this, a 32-bit value of an earlier case would win over the 64-bit value of the
        // next.
        Key.Remove();
        // The registry counts bytes including the closing NUL, so even the empty text is stored as
        // 2 bytes.
        ASSERT_TRUE(
            Key.Set(c.View, Value, c.Type, c.Data.c_str(), static_cast<DWORD>((c.Data.size() + 1) * sizeof(wchar_t))));
        EXPECT_EQ(Folder(), c.Folder);
    }
}

TEST_F(Registry, AValueStoredWithoutItsNulStillReadsWhole) {
    const std::wstring text = L"C:\\Dolmen\\uninst.exe";
    // No NUL is counted here: 20 characters are stored as 40 bytes. The reader has to end the text
    // itself, without losing its last character.
    ASSERT_TRUE(
        Key.Set(KEY_WOW64_32KEY, Value, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() * sizeof(wchar_t))));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, Key.Path(), Value, KEY_WOW64_32KEY), text);
    EXPECT_EQ(Folder(), L"C:\\Dolmen\\");
}

TEST_F(Registry, OtherTypesMissingValuesAndMissingKeysGiveNothing) {
    EXPECT_EQ(Folder(), L"");  // no key at all

    ASSERT_TRUE(Key.SetString(KEY_WOW64_32KEY, L"DisplayName", L"Dolmen"));
    EXPECT_EQ(Folder(), L"");  // the key without the value

    const DWORD number = 42;
    // Replaces the type as well as the data; a number must not be taken for text.
    ASSERT_TRUE(Key.Set(KEY_WOW64_32KEY, Value, REG_DWORD, &number, sizeof number));
    EXPECT_EQ(Folder(), L"");

    // The path has 15 characters and two NULs close the list, 17 in all. The size already includes
    // both NULs, so none is added below.
    const std::wstring multi(L"C:\\Dolmen\\u.exe\0\0", 17);
    ASSERT_TRUE(Key.Set(KEY_WOW64_32KEY, Value, REG_MULTI_SZ, multi.c_str(),
                        static_cast<DWORD>(multi.size() * sizeof(wchar_t))));
    EXPECT_EQ(Folder(), L"");

    // The x's alone fill the limit, and the folder in front and the NUL go past it. A text cut to
    // the limit would still give C:\Dolmen\, so the empty result proves the refusal.
    const std::wstring huge = L"C:\\Dolmen\\" + std::wstring(MaxUninstallStringBytes / sizeof(wchar_t), L'x');
    ASSERT_TRUE(Key.SetString(KEY_WOW64_32KEY, Value, huge));
    EXPECT_EQ(Folder(), L"");  // refused, not cut
}

TEST_F(Registry, The32BitViewComesFirstAndThe64BitOneStandsIn) {
    ASSERT_TRUE(Key.SetString(KEY_WOW64_32KEY, Value, L"\"C:\\Dolmen32\\uninst.exe\""));
    ASSERT_TRUE(Key.SetString(KEY_WOW64_64KEY, Value, L"\"C:\\Dolmen64\\uninst.exe\""));
    EXPECT_EQ(Folder(), L"C:\\Dolmen32\\");

    // The 64-bit view is used also when the 32-bit value exists but is no string, not just when it
    // is missing.
    const DWORD number = 1;
    ASSERT_TRUE(Key.Set(KEY_WOW64_32KEY, Value, REG_DWORD, &number, sizeof number));
    EXPECT_EQ(Folder(), L"C:\\Dolmen64\\");
}

TEST_F(Registry, GetInstallFolderReadsTheClientsUninstallEntry) {
    TTestKey entry(AnsiXml::Utf16ToWide(DolmenTweaks::UninstallKeyPath));
    // This test writes and removes the real uninstall entry, so it must not run where one exists
    // in either view.
    if (entry.Exists(KEY_WOW64_32KEY) || entry.Exists(KEY_WOW64_64KEY)) {
        GTEST_SKIP() << "the client is installed here; its entry stays untouched";
    }
    EXPECT_EQ(GetInstallFolder(), L"");
    ASSERT_TRUE(entry.SetString(KEY_WOW64_32KEY, Value, L"\"C:\\Program Files (x86)\\Dolmen\\unins000.exe\""));
    EXPECT_EQ(GetInstallFolder(), L"C:\\Program Files (x86)\\Dolmen\\");
    // The folder was found a moment ago; an empty result now shows that the registry is read anew
    // on each call.
    entry.Remove();
    EXPECT_EQ(GetInstallFolder(), L"");
}

}  // namespace
