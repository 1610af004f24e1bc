// The XML text writer: both layouts, escaping, CDATA splitting and the exact
// bytes of a client file.
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "support/TreeDump.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::Visible;

// The document's Xml after reading text with the keep flag as given.
std::string Rewrite(std::string_view text, bool keep = false) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->SetKeepWhitespace(keep);
    doc->LoadFromString(text);
    return doc->Xml();
}

TEST(XmlWriter, ClientFileComesOutInTheIndentedLayoutByteForByte) {
    const std::string input =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<root a='1'>\r\n"
        "\t<item id=\"x\" name=\"a &amp; b\"></item>\r\n"
        "\t<item id=\"y\">text</item>\r\n"
        "\t<!-- note -->\r\n"
        "\t<group>\r\n"
        "\t\t<sub/>\r\n"
        "\t</group>\r\n"
        "</root>\r\n";
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<root a=\"1\">\r\n"
        "\t<item id=\"x\" name=\"a &amp; b\"/>\r\n"
        "\t<item id=\"y\">text</item><!-- note -->\r\n"
        "\t<group>\r\n"
        "\t\t<sub/>\r\n"
        "\t</group>\r\n"
        "</root>";
    EXPECT_EQ(Visible(Rewrite(input)), Visible(expected));
    EXPECT_EQ(Visible(Rewrite(expected)), Visible(expected));  // stable once laid out
}

TEST(XmlWriter, ElementsAndLeavesInTheIndentedLayout) {
    struct Case {
        const char* Input;
        const char* Xml;
    };
    const Case cases[] = {
        {"", ""},
        {"<e/>", "\r\n<e/>"},
        {"<e>x</e>", "\r\n<e>x</e>"},
        {"<r><e>a\r\nb</e></r>", "\r\n<r>\r\n\t<e>a\r\nb\r\n\t</e>\r\n</r>"},
        {"<r><e>a\r\n</e></r>", "\r\n<r>\r\n\t<e>a\r\n\t</e>\r\n</r>"},
        {"<r><e>a\nb</e></r>", "\r\n<r>\r\n\t<e>a\nb\r\n\t</e>\r\n</r>"},
        {"<e a=\"a&lt;b &amp; &quot;c&quot; 'd' &gt;\">a&lt;b &amp; \"c\" 'd' &gt;</e>",
         "\r\n<e a=\"a&lt;b &amp; &quot;c&quot; 'd' &gt;\">a&lt;b &amp; &quot;c&quot; 'd' &gt;</e>"},
        {"<e a=\"\xC0\t\r\n\xFF\"/>", "\r\n<e a=\"\xC0\t\r\n\xFF\"/>"},
        {"<?foo bar?>", "<?foo  bar?>"},
        {"<?foo?>", "<?foo?>"},
        {"<!-- a -- b -->", "<!-- a -- b -->"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<r/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Visible(Rewrite(c.Input)), Visible(c.Xml)) << c.Input;
}

TEST(XmlWriter, ReadingBackATextWithABreakAddsTheIndentationOnceMore) {
    std::string once = Rewrite("<r><e>a\nb</e></r>");
    std::string twice = Rewrite(once);
    EXPECT_EQ(Visible(twice), Visible("\r\n<r>\r\n\t<e>a\nb\r\n\t\r\n\t</e>\r\n</r>"));
}

TEST(XmlWriter, CompactLayoutReproducesWhatWasRead) {
    const char* inputs[] = {
        "<r>\r\n\t<a/>\r\n</r>",
        "<?xml version=\"1.0\"?>\r\n<root a=\"1\">\r\n\t<item>t</item>\r\n</root>\r\n",
    };
    for (const char* input : inputs)
        EXPECT_EQ(Visible(Rewrite(input, true)), Visible(input));
}

TEST(XmlWriter, ValuesOfEveryKindAreWrittenInTheirTextForm) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    XmlPtr<IXmlElement> root = doc->DocumentElement();
    root->SetIntAttribute("i", -5);
    root->SetBoolAttribute("b", true);
    root->SetFloatAttribute("f", 1.5);
    root->SetVarAttribute("n", XmlValue::MakeNull());
    root->AppendElement("v")->SetNodeValue(XmlValue::FromInt64(1234567890123));
    root->AppendElement("empty")->AppendText("");
    EXPECT_EQ(Visible(doc->Xml()), Visible("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                           "<r i=\"-5\" b=\"1\" f=\"1.5\" n=\"{{null}}\">\r\n"
                                           "\t<v>1234567890123</v>\r\n"
                                           "\t<empty/>\r\n"
                                           "</r>"));
}

TEST(XmlWriter, NodeOnItsOwnIsWrittenAtDepthZero) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString("<r><a><b/></a><c/></r>");
    XmlPtr<IXmlNode> a = doc->DocumentElement()->ChildNodes()->Item(0);
    EXPECT_EQ(Visible(a->Xml()), Visible("\r\n<a>\r\n\t<b/>\r\n</a>"));
    EXPECT_EQ(Visible(doc->DocumentElement()->ChildNodes()->Xml()), Visible("\r\n<a>\r\n\t<b/>\r\n</a>\r\n<c/>"));
}

TEST(XmlWriter, EscapingAndCDataSections) {
    XmlPtr<IXmlDocument> factory = CreateXmlDocument();
    struct Case {
        std::string Value, Escaped;
    };
    const Case escapes[] = {
        {"plain 'text'\t\xC0", "plain 'text'\t\xC0"},
        {"<&>\"", "&lt;&amp;&gt;&quot;"},
        {"", ""},
        // Escapes on both sides of the sixteen-byte steps of the scan.
        {std::string(15, 'a') + "<" + std::string(15, 'b') + "&\"" + std::string(16, 'c') + ">",
         std::string(15, 'a') + "&lt;" + std::string(15, 'b') + "&amp;&quot;" + std::string(16, 'c') + "&gt;"},
    };
    for (const Case& c : escapes) {
        EXPECT_EQ(factory->CreateText(c.Value)->Xml(), c.Escaped) << c.Value;
        XmlPtr<IXmlElement> element = factory->CreateElement("e");
        element->SetAttribute("a", c.Value);
        EXPECT_EQ(element->Xml(), "\r\n<e a=\"" + c.Escaped + "\"/>") << c.Value;
    }
    const Case cdata[] = {
        {"x", "<![CDATA[x]]>"},
        {"a]]>b", "<![CDATA[a]]]><![CDATA[]>b]]>"},
        {"", "<![CDATA[]]>"},
    };
    for (const Case& c : cdata)
        EXPECT_EQ(factory->CreateCDATASection(c.Value)->Xml(), c.Escaped) << c.Value;
    // Three sections that read back as "]", "]>]" and "]>".
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    doc->DocumentElement()->AppendCDATA("]]>]]>");
    std::string xml = doc->DocumentElement()->Xml();
    EXPECT_EQ(xml, "\r\n<r><![CDATA[]]]><![CDATA[]>]]]><![CDATA[]>]]></r>");
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(xml);
    XmlPtr<IXmlNodeList> sections = back->DocumentElement()->ChildNodes();
    ASSERT_EQ(sections->Count(), 3);
    EXPECT_EQ(sections->Item(0)->Text(), "]");
    EXPECT_EQ(sections->Item(1)->Text(), "]>]");
    EXPECT_EQ(sections->Item(2)->Text(), "]>");
}

// The writer fills its buffer ahead in steps, regrows it past its room, and
// gives a document the room of the last one at once: documents of any size,
// written after larger and smaller ones, and a node of one, come out whole.
TEST(XmlWriter, DocumentsOfAnySizeComeOutWholeWhateverWasWrittenBefore) {
    // The text of a document of n elements: compact as it is read, or
    // indented as it is written (which puts a break in front of the root).
    auto make = [](size_t n, bool indented) {
        if (n == 0) return std::string(indented ? "\r\n<r/>" : "<r></r>");
        std::string text = indented ? "\r\n<r>" : "<r>";
        for (size_t i = 0; i < n; ++i) {
            if (indented) text += "\r\n\t";
            text += "<e a=\"&lt;" + std::to_string(i) + "&quot;\">" + std::string(i % 97, 'x') + "&amp;</e>";
        }
        return text + (indented ? "\r\n</r>" : "</r>");
    };
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    for (size_t n : {20000, 10, 0, 600, 1500, 20000}) {
        doc->LoadFromString(make(n, false));
        // Compared whole: a diff of texts this long would take seconds.
        const std::string expected = make(n, true);
        EXPECT_TRUE(doc->Xml() == expected) << n;
        EXPECT_TRUE(doc->DocumentElement()->Xml() == expected) << n;
    }
}

}  // namespace
