// The document: its element, new documents, the factory and the defaults.
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "support/TreeDump.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::DumpTree;

// Builds documents through CreateXmlDocument, LoadFromString and NewDocument, then checks the
// resulting tree, the written text and the name table. The declaration is an ordinary first child,
// so a document made with a root counts two children. Tests that depend on exact ids pass their
// own CreateNameTable(), because documents given no table share DefaultNameTable().
TEST(XmlDocument, CreatedWithARootHoldsADeclarationAndTheRoot) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root", "1.0", "", nullptr);
    EXPECT_EQ(DumpTree(*doc), "#document\n  P xml \"version=\"1.0\" encoding=\"windows-1251\"\"\n  E root\n");
    EXPECT_EQ(doc->DocumentElement()->NodeName(), "root");
    EXPECT_FALSE(doc->KeepWhitespace());
    EXPECT_TRUE(doc->NameTable() == DefaultNameTable());
    EXPECT_EQ(doc->Xml(), "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root/>");
}

TEST(XmlDocument, CreatedWithoutARootIsEmpty) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "1.0", "utf-8");
    EXPECT_EQ(doc->ChildNodes()->Count(), 0);
    EXPECT_FALSE(doc->DocumentElement());
    EXPECT_EQ(doc->Xml(), "");
}

TEST(XmlDocument, NewDocumentReplacesEverythingAndConvertsNothing) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString("<?xml version='1.0'?><!--c--><old a='1'><x/></old>");
    XmlPtr<IXmlElement> root = doc->NewDocument("1.0", "utf-8", "r");
    // The loaded comment and old element are gone: the two children are the new declaration and r.
    EXPECT_EQ(doc->ChildNodes()->Count(), 2);
    EXPECT_TRUE(doc->DocumentElement() == root);
    EXPECT_EQ(doc->Xml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<r/>");
    doc->NewDocument("", "", "r");
    // Empty arguments are treated differently: the version is written as an empty string, while
    // the encoding falls back to windows-1251.
    EXPECT_EQ(doc->ChildNodes()->Item(0)->Text(), "version=\"\" encoding=\"windows-1251\"");
}

TEST(XmlDocument, DocumentElementIsTheFirstElementChild) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->AppendComment("first");
    // Text directly under the document is accepted; DocumentElement skips it and the comment.
    doc->AppendText("x");
    XmlPtr<IXmlElement> e = doc->AppendElement("second");
    doc->AppendElement("third");
    EXPECT_TRUE(doc->DocumentElement() == e);
}

TEST(XmlDocument, CreateMakesDetachedNodesAndInternsTheirNames) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r", "1.0", "", CreateNameTable());
    std::string before = doc->Xml();
    (void)doc->CreateElement("fresh");
    EXPECT_EQ(doc->Xml(), before);
    // Ids count up from zero, so 6 makes this the seventh name in the private table. It stays
    // interned though the element itself was dropped at once.
    EXPECT_EQ(doc->NameTable()->IdToName(6), "fresh");
    XmlPtr<IXmlText> text = doc->CreateText("t");
    EXPECT_EQ(text->ValueType(), ValueKind::String);
    EXPECT_FALSE(text->ParentNode());
    XmlPtr<IXmlProcessingInstruction> pi = doc->CreateProcessingInstruction("style", "a=b");
    EXPECT_EQ(pi->Xml(), "<?style a=b?>");
    EXPECT_EQ(doc->CreateComment("c")->Xml(), "<!--c-->");
    EXPECT_EQ(doc->CreateCDATASection("d")->Xml(), "<![CDATA[d]]>");
}

TEST(XmlDocument, DocumentsMayShareATable) {
    XmlPtr<IXmlDocument> a = CreateXmlDocument("a", "1.0", "", CreateNameTable());
    XmlPtr<IXmlDocument> b = CreateXmlDocument("b", "1.0", "", a->NameTable());
    EXPECT_TRUE(a->NameTable() == b->NameTable());
    XmlPtr<IXmlElement> e = a->CreateElement("e");
    int32_t id = e->NodeNameId();
    // Both trees use one table, so appending across documents has no ids to rewrite.
    b->DocumentElement()->AppendChild(e);
    EXPECT_EQ(e->NodeNameId(), id);
}

}  // namespace
