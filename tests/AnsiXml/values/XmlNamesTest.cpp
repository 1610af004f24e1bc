// The XML name rule over the letters of windows-1251.
#include <gtest/gtest.h>

#include "AnsiXml/XmlNames.h"

namespace {

using namespace AnsiXml;

TEST(XmlNames, FollowTheCodePageLetters) {
    EXPECT_TRUE(IsXmlName("_a-b.c:d9"));
    EXPECT_TRUE(IsXmlName("\xC0\xFF\xA8\xB8"));  // А я Ё ё
    EXPECT_FALSE(IsXmlName(""));
    EXPECT_FALSE(IsXmlName(":a"));
    EXPECT_FALSE(IsXmlName("9a"));
    EXPECT_FALSE(IsXmlName("-a"));
    EXPECT_FALSE(IsXmlName("a/b"));
    EXPECT_FALSE(IsXmlName("a\xB9"));  // №
}

}  // namespace
