// The rules that turn an UninstallString value into the install folder.
#include <gtest/gtest.h>

#include "fMain/InstallFolder.h"

namespace {

using DolmenTweaks::InstallFolderFromUninstallString;

TEST(InstallFolder, ValueGivesTheFolderOfTheProgramItNames) {
    struct Case {
        std::u16string Value;
        std::u16string Folder;
    };
    const Case cases[] = {
        {u"\"C:\\Games\\Dolmen\\uninst.exe\" /S /D", u"C:\\Games\\Dolmen\\"},
        {u"C:\\Games\\Dolmen\\uninst.exe", u"C:\\Games\\Dolmen\\"},
        {u"  \t\"C:\\Games\\Dolmen\\uninst.exe\"\r\n", u"C:\\Games\\Dolmen\\"},
        {u"C:\\Games\\uninst.exe /log=D:\\logs\\x.txt", u"C:\\Games\\uninst.exe /log=D:\\logs\\"},  // no arguments seen
        {u"\"C:\\A \"\"quoted\"\" dir\\u.exe\" x", u"C:\\A \"quoted\" dir\\"},
        {u"\"C:\\Games\\Dolmen\\uninst.exe", u"C:\\Games\\Dolmen\\"},  // no closing quote
        {u"\"\" C:\\Other\\u.exe", u"\"\" C:\\Other\\"},               // empty quotes: the trimmed text
        {u"D:u.exe", u"D:"},
        {u"uninst.exe", u""},
        {u"", u""},
        {std::u16string(u"C:\\Dolmen\\u.exe\0D:\\x\\", 21), u"C:\\Dolmen\\"},  // up to the first NUL
        {u"\"C:\\\u0418\u0433\u0440\u044B\\Dolmen\\u.exe\"", u"C:\\\u0418\u0433\u0440\u044B\\Dolmen\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallFolderFromUninstallString(c.Value), c.Folder);
}

}  // namespace
