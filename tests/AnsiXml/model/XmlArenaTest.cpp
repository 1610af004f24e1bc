// The memory of a document: its pages go back whole when it goes and nothing
// else holds into them; a node, a list or a link from another document that
// holds into them keeps them, usable, until it goes too.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "AnsiXml/AnsiXml.h"
#include "model/XmlArena.h"
#include "values/XmlPages.h"

namespace {

using namespace AnsiXml;

// A document of a few pages.
const std::string& Fixture() {
    static const std::string text = [] {
        std::string xml = "<?xml version=\"1.0\"?><root>";
        for (int i = 0; i < 2000; ++i)
            xml += "<item id=\"" + std::to_string(i) + "\" name=\"a name long enough for the page\">text</item>";
        return xml + "</root>";
    }();
    return text;
}

XmlPtr<IXmlDocument> LoadFixture() {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    doc->LoadFromString(Fixture());
    return doc;
}

// What a caller keeps of a loaded document: a reference, and what it must
// still read once the document has gone.
struct THold {
    const char* Name;
    std::function<XmlPtr<IXmlBase>(IXmlDocument&)> Take;
    std::function<std::string(IXmlBase&)> Read;
    std::string Expected;
};

void PrintTo(const THold& hold, std::ostream* out) {
    *out << hold.Name;
}

std::string NodeXml(IXmlBase& held) {
    return dynamic_cast<IXmlNode&>(held).Xml();
}

class ArenaHold : public testing::TestWithParam<THold> {};

TEST_P(ArenaHold, KeepsThePagesOfItsDocumentUsableUntilItGoes) {
    const THold& hold = GetParam();
    const size_t before = XmlPagesInUse();
    XmlPtr<IXmlDocument> doc = LoadFixture();
    const size_t loaded = XmlPagesInUse() - before;
    ASSERT_GT(loaded, 2u);
    XmlPtr<IXmlBase> held = hold.Take(*doc);
    const size_t taken = XmlPagesInUse();
    doc = nullptr;
    EXPECT_EQ(XmlPagesInUse(), taken) << "the held part keeps the pages";
    EXPECT_EQ(hold.Read(*held), hold.Expected);
    held = nullptr;
    EXPECT_EQ(XmlPagesInUse(), before) << "the last reference gives them back";
}

const THold Holds[] = {
    {"Element", [](IXmlDocument& doc) { return XmlPtr<IXmlBase>(doc.DocumentElement()->ChildNodes()->Item(7).Get()); },
     [](IXmlBase& held) {
         auto& node = dynamic_cast<IXmlNode&>(held);
         return std::string(node.ParentNode() ? "attached " : "") + node.Xml();
     },
     "\r\n<item id=\"7\" name=\"a name long enough for the page\">text</item>"},
    {"Text",
     [](IXmlDocument& doc) {
         return XmlPtr<IXmlBase>(doc.DocumentElement()->ChildNodes()->Item(3)->ChildNodes()->Item(0).Get());
     },
     NodeXml, "text"},
    {"DocumentChildList", [](IXmlDocument& doc) { return XmlPtr<IXmlBase>(doc.ChildNodes().Get()); },
     [](IXmlBase& held) {
         auto& list = dynamic_cast<IXmlNodeList&>(held);
         return std::to_string(list.Count()) + " " + list.Item(1)->ChildNodes()->Item(1999)->Xml();
     },
     "2 \r\n<item id=\"1999\" name=\"a name long enough for the page\">text</item>"},
    {"Selection", [](IXmlDocument& doc) { return XmlPtr<IXmlBase>(doc.DocumentElement()->SelectNodes("item").Get()); },
     [](IXmlBase& held) {
         auto& list = dynamic_cast<IXmlNodeList&>(held);
         return std::to_string(list.Count()) + " " + list.Item(5)->AsElement()->NeedAttribute("id");
     },
     "2000 5"},
    {"NodeMovedIntoAnotherDocument",
     [](IXmlDocument& doc) {
         XmlPtr<IXmlDocument> other = CreateXmlDocument("other", "1.0", "", CreateNameTable());
         XmlPtr<IXmlNode> item = doc.DocumentElement()->ChildNodes()->Item(2);
         other->DocumentElement()->AppendChild(item);
         return XmlPtr<IXmlBase>(other.Get());
     },
     [](IXmlBase& held) { return dynamic_cast<IXmlDocument&>(held).DocumentElement()->Xml(); },
     "\r\n<other>\r\n\t<item id=\"2\" name=\"a name long enough for the page\">text</item>\r\n</other>"},
};

std::string HoldName(const testing::TestParamInfo<THold>& param) {
    return param.param.Name;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ArenaHold, testing::ValuesIn(Holds), HoldName);

TEST(XmlArena, ADocumentThatNothingHoldsIntoGivesItsPagesBack) {
    const size_t before = XmlPagesInUse();
    XmlPtr<IXmlDocument> doc = LoadFixture();
    const size_t loaded = XmlPagesInUse() - before;
    doc->LoadFromString(Fixture());  // the old content goes whole, the new takes as much
    EXPECT_EQ(XmlPagesInUse() - before, loaded);
    doc->DocumentElement()->AppendElement("more")->SetAttribute("a", "b");
    doc = nullptr;
    EXPECT_EQ(XmlPagesInUse(), before);
}

TEST(XmlArena, NodesThatEditsRemoveKeepTheirMemoryUntilTheDocumentGoes) {
    const size_t before = XmlPagesInUse();
    XmlPtr<IXmlDocument> doc = LoadFixture();
    const size_t loaded = XmlPagesInUse() - before;
    XmlPtr<IXmlElement> root = doc->DocumentElement();
    root->RemoveAllChildren();
    EXPECT_EQ(XmlPagesInUse() - before, loaded);
    for (int i = 0; i < 2000; ++i)
        root->AppendElement("again")->SetAttribute("id", std::to_string(i));
    EXPECT_GT(XmlPagesInUse() - before, loaded) << "new nodes take new memory";
    root = nullptr;
    doc = nullptr;
    EXPECT_EQ(XmlPagesInUse(), before);
}

// SetInlineText reads a fixed number of bytes whatever the text's length and
// makes the value with masks: it must give what SetText gives, byte for byte,
// for every length it takes, with whatever bytes follow the text.
TEST(XmlArena, AnInlineTextIsTheValueThatSetTextMakes) {
    TXmlArena& arena = TXmlArena::Create();
    std::string source;
    for (int i = 0; i < 32; ++i)
        source += static_cast<char>(0xC0 + i);
    for (size_t size = 0; size <= TXmlArena::InlineText; ++size) {
        XmlValue inlined;
        XmlValue set;
        TXmlArena::SetInlineText(inlined, source.data() + 1, size);
        arena.SetText(set, std::string_view(source).substr(1, size));
        EXPECT_EQ(std::memcmp(&inlined, &set, sizeof inlined), 0) << size;
        EXPECT_EQ(inlined.StringPayload(), std::string_view(source).substr(1, size)) << size;
    }
    arena.Disown();
}

}  // namespace
