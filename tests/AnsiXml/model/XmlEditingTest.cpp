// Tree editing and selection: children added, replaced and removed, named
// children, selections, value paths, copies, CDATA and base64 content.
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "model/XmlNodes.h"
#include "support/Failures.h"
#include "support/TreeDump.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::DumpTree;
using AnsiXmlTest::FailureOf;

constexpr const char* NotSupported = "Данная возможность не поддерживается AnsiXml";

// A document read from text (whitespace dropped).
XmlPtr<IXmlDocument> Read(std::string_view text) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString(text);
    return doc;
}

TEST(XmlEditing, SelectionsTakeDirectChildElementsOfExactlyThatName) {
    XmlPtr<IXmlDocument> doc = Read("<r><item n='1'/>text<!--c--><?p?><Item/><x><item/></x><item n='2'/></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    XmlPtr<IXmlNodeList> items = r->SelectNodes("item");
    ASSERT_EQ(items->Count(), 2);
    EXPECT_EQ(items->Item(0)->GetAttribute("n", ""), "1");
    EXPECT_EQ(items->Item(1)->GetAttribute("n", ""), "2");
    EXPECT_TRUE(items->Item(0)->ParentNode() == r);
    EXPECT_EQ(r->SelectSingleNode("item")->GetAttribute("n", ""), "1");
    EXPECT_FALSE(r->SelectSingleNode("none"));
    EXPECT_EQ(r->SelectNodes("none")->Count(), 0);
    XmlPtr<IXmlElement> leaf = doc->CreateElement("leaf");
    EXPECT_EQ(leaf->SelectNodes("a")->Count(), 0);
    EXPECT_FALSE(leaf->SelectSingleNode("a"));
}

TEST(XmlEditing, SelectionsRefuseAnythingButAPlainName) {
    XmlPtr<IXmlDocument> doc = Read("<r><a><b/></a></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    EXPECT_EQ(FailureOf([&] { r->SelectNodes("a/b"); }), NotSupported);
    EXPECT_EQ(FailureOf([&] { r->SelectNodes(""); }), NotSupported);
    EXPECT_EQ(FailureOf([&] { r->SelectSingleNode("@id"); }), NotSupported);
    EXPECT_EQ(FailureOf([&] { r->SelectSingleNode("*"); }), NotSupported);
    EXPECT_EQ(FailureOf([&] { r->GetValue("a/b"); }), NotSupported);
}

TEST(XmlEditing, RemovingTheSelectedNodesWhileWalkingTheSelectionIsSafe) {
    XmlPtr<IXmlDocument> doc = Read("<r><t/><keep/><t/><t/></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    XmlPtr<IXmlNodeList> selection = r->SelectNodes("t");
    for (int32_t i = 0; i < selection->Count(); ++i)
        r->RemoveChild(selection->Item(i));
    EXPECT_EQ(selection->Count(), 3);
    EXPECT_FALSE(selection->Item(2)->ParentNode());
    ASSERT_EQ(r->ChildNodes()->Count(), 1);
    EXPECT_EQ(r->ChildNodes()->Item(0)->NodeName(), "keep");
}

TEST(XmlEditing, RemoveInsertAndReplaceChildren) {
    XmlPtr<IXmlDocument> doc = Read("<r><a/><b/><c/></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    XmlPtr<IXmlNodeList> children = r->ChildNodes();
    XmlPtr<IXmlNode> c = children->Item(2);
    XmlPtr<IXmlElement> stranger = doc->CreateElement("stranger");
    EXPECT_EQ(r->RemoveChild(stranger), -1);
    EXPECT_EQ(r->RemoveChild(c), 2);
    XmlPtr<IXmlElement> x = doc->CreateElement("x");
    r->InsertBefore(x, children->Item(0));
    r->InsertBefore(doc->CreateElement("y"), nullptr);
    r->InsertBefore(doc->CreateElement("z"), stranger);  // not a child: appended
    EXPECT_EQ(DumpTree(*r), "E r\n  E x\n  E a\n  E b\n  E y\n  E z\n");
    r->ReplaceChild(doc->CreateElement("w"), stranger);  // not a child: nothing
    XmlPtr<IXmlNode> a = children->Item(1);
    r->ReplaceChild(c, a);
    EXPECT_FALSE(a->ParentNode());
    EXPECT_TRUE(c->ParentNode() == r);
    EXPECT_EQ(DumpTree(*r), "E r\n  E x\n  E c\n  E b\n  E y\n  E z\n");
    r->RemoveAllChildren();
    EXPECT_EQ(children->Count(), 0);
    EXPECT_FALSE(c->ParentNode());
}

TEST(XmlEditing, NodeAppendedTwiceStandsTwiceAndLeavesOnceAtATime) {
    XmlPtr<IXmlDocument> doc = Read("<r/>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    XmlPtr<IXmlElement> a = r->AppendElement("a");
    r->AppendChild(a);
    EXPECT_EQ(r->ChildNodes()->Count(), 2);
    EXPECT_EQ(r->RemoveChild(a), 0);
    EXPECT_EQ(r->ChildNodes()->Count(), 1);
}

// A node put into its own subtree would hold itself: never released, and
// written for ever. Every way of adding a child refuses it before anything
// changes, also when the path back runs through a node that stands in two
// lists and so is not on the Parent links.
TEST(XmlEditing, NodeIsRefusedInItsOwnSubtree) {
    constexpr const char* OwnSubtree = "Узел не может быть добавлен в собственное поддерево";
    struct TCase {
        const char* Name;
        void (*Add)(IXmlDocument& doc, IXmlNode& r, IXmlNode& a, IXmlNode& b, IXmlNode& c);
    };
    // The tree: r holds a and c; a holds b; c also holds b (b names c as Parent).
    const TCase cases[] = {
        {"itself", [](IXmlDocument&, IXmlNode&, IXmlNode& a, IXmlNode&, IXmlNode&) { a.AppendChild(&a); }},
        {"its parent", [](IXmlDocument&, IXmlNode& r, IXmlNode& a, IXmlNode&, IXmlNode&) { a.AppendChild(&r); }},
        {"its document", [](IXmlDocument& doc, IXmlNode&, IXmlNode&, IXmlNode& b, IXmlNode&) { b.AppendChild(&doc); }},
        {"an ancestor before a child",
         [](IXmlDocument&, IXmlNode& r, IXmlNode& a, IXmlNode& b, IXmlNode&) { a.InsertBefore(&r, &b); }},
        {"an ancestor at the end",
         [](IXmlDocument&, IXmlNode& r, IXmlNode&, IXmlNode& b, IXmlNode&) { b.InsertBefore(&r, nullptr); }},
        {"an ancestor in a child's place",
         [](IXmlDocument&, IXmlNode& r, IXmlNode& a, IXmlNode& b, IXmlNode&) { a.ReplaceChild(&r, &b); }},
        {"an ancestor through the first list",
         [](IXmlDocument&, IXmlNode&, IXmlNode& a, IXmlNode& b, IXmlNode&) { b.AppendChild(&a); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        XmlPtr<IXmlDocument> doc = Read("<r><a><b/></a><c/></r>");
        XmlPtr<IXmlNode> r = doc->DocumentElement();
        XmlPtr<IXmlNode> a = r->SelectSingleNode("a");
        XmlPtr<IXmlNode> b = a->SelectSingleNode("b");
        XmlPtr<IXmlNode> cNode = r->SelectSingleNode("c");
        cNode->AppendChild(b);
        const std::string before = DumpTree(*doc);
        EXPECT_EQ(FailureOf([&] { c.Add(*doc, *r, *a, *b, *cNode); }), OwnSubtree);
        EXPECT_EQ(DumpTree(*doc), before);
        EXPECT_TRUE(b->ParentNode() == cNode);
    }
}

TEST(XmlEditing, NodeMayJoinASiblingOrAnotherBranch) {
    XmlPtr<IXmlDocument> doc = Read("<r><a><b/></a><c/></r>");
    XmlPtr<IXmlNode> r = doc->DocumentElement();
    XmlPtr<IXmlNode> a = r->SelectSingleNode("a");
    XmlPtr<IXmlNode> cNode = r->SelectSingleNode("c");
    r->RemoveChild(a);
    cNode->AppendChild(a);
    a->ReplaceChild(a, doc->CreateElement("stranger"));  // not a child: a is not even looked at
    EXPECT_EQ(DumpTree(*r), "E r\n  E c\n    E a\n      E b\n");
    // A document is a node like any other below an element of another tree.
    XmlPtr<IXmlDocument> inner = Read("<inner/>");
    a->AppendChild(inner);
    EXPECT_TRUE(inner->ParentNode() == a);
    EXPECT_TRUE(inner->DocumentElement()->OwnerDocument() == inner);
}

TEST(XmlEditing, CloneCopiesAttributesInOrderAndChildrenWhenDeep) {
    XmlPtr<IXmlDocument> doc = Read("<r><e a='1' b='2'><c1>t</c1><c2/></e></r>");
    XmlPtr<IXmlNode> e = doc->DocumentElement()->SelectSingleNode("e");
    XmlPtr<IXmlNode> deep = e->CloneNode(true);
    EXPECT_FALSE(deep->ParentNode());
    EXPECT_EQ(DumpTree(*deep), "E e [a=\"1\" b=\"2\"]\n  E c1\n    T \"t\"\n  E c2\n");
    deep->SetAttribute("a", "changed");
    deep->ChildNodes()->Item(0)->SetText("changed");
    EXPECT_EQ(DumpTree(*e), "E e [a=\"1\" b=\"2\"]\n  E c1\n    T \"t\"\n  E c2\n");
    EXPECT_EQ(DumpTree(*e->CloneNode(false)), "E e [a=\"1\" b=\"2\"]\n");
    // Exactly AttrCount records in the copy.
    EXPECT_EQ(ToNode(deep.Get())->AttrCapacity(), 2);
}

TEST(XmlEditing, CloneLeavesTheStoredValueButKeepsTextChildren) {
    XmlPtr<IXmlDocument> doc = Read("<r><read>text</read></r>");
    XmlPtr<IXmlElement> written = doc->CreateElement("written");
    written->SetText("value");
    EXPECT_EQ(written->CloneNode(true)->Text(), "");
    EXPECT_EQ(doc->DocumentElement()->SelectSingleNode("read")->CloneNode(true)->Text(), "text");
}

TEST(XmlEditing, CloneOfEveryKind) {
    XmlPtr<IXmlDocument> doc = Read("<?xml version=\"1.0\"?><r>t<![CDATA[c]]><!--m--><?p d?></r>");
    doc->SetKeepWhitespace(true);
    XmlPtr<IXmlNode> copy = doc->CloneNode(true);
    EXPECT_FALSE(copy->OwnerDocument()->KeepWhitespace());  // from the library default
    copy->OwnerDocument()->SetKeepWhitespace(true);
    EXPECT_EQ(copy->Xml(), doc->Xml());  // the declaration keeps its version
    EXPECT_TRUE(copy->NameTable() == doc->NameTable());
    EXPECT_EQ(DumpTree(*doc->CloneNode(false)), "#document\n");
}

TEST(XmlEditing, NamedChildren) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    TXmlNode& node = *ToNode(r.Get());
    EXPECT_EQ(r->GetChildText("title", "none"), "none");
    EXPECT_EQ(node.MadeChildList(), nullptr);  // looking creates no list
    r->SetChildText("title", "one");
    r->SetChildText("title", "two");
    EXPECT_EQ(r->ChildNodes()->Count(), 1);
    EXPECT_EQ(r->GetChildText("title", ""), "two");
    XmlPtr<IXmlNode> ensured = r->EnsureChild("body");
    EXPECT_TRUE(r->EnsureChild("body") == ensured);
    EXPECT_TRUE(r->NeedChild("title"));
    EXPECT_EQ(FailureOf([&] { r->NeedChild("\xED\xE5\xF2"); }), "Ошибка: не найден дочерний элемент \"нет\".");
    r->AppendText("t");
    EXPECT_EQ(r->GetChildText("#text", ""), "t");  // any kind has a name
}

// A node added to a parent on another name table is moved to that table
// while it still stands in its first parent: the first parent finds it by
// its name, never by an id of the other table.
TEST(XmlEditing, ChildMovedToAnotherTableIsStillFoundByName) {
    XmlPtr<IXmlDocument> first = CreateXmlDocument("first", "1.0", "", CreateNameTable());
    XmlPtr<IXmlDocument> second = CreateXmlDocument("second", "1.0", "", CreateNameTable());
    second->NameTable()->NameToId("other");  // the ids of the two tables part here
    XmlPtr<IXmlElement> parent = first->DocumentElement();
    XmlPtr<IXmlElement> item = parent->AppendElement("item");
    item->SetAttribute("id", "7");
    item->SetText("text");
    second->DocumentElement()->AppendChild(item);
    ASSERT_TRUE(item->NameTable() == second->NameTable());
    ASSERT_NE(item->NodeNameId(), first->NameTable()->NameToId("item"));
    EXPECT_EQ(parent->SelectNodes("item")->Count(), 1);
    EXPECT_TRUE(parent->SelectSingleNode("item") == item);
    EXPECT_EQ(parent->GetChildText("item", "none"), "text");
    EXPECT_TRUE(parent->NeedChild("item") == item);
    EXPECT_TRUE(parent->FindElement("item", "id", XmlValue::FromString("7")) == item);
    for (const char* name : {"other", "second", "first"}) {
        EXPECT_EQ(parent->SelectNodes(name)->Count(), 0) << name;
        EXPECT_EQ(parent->GetChildText(name, "none"), "none") << name;
    }
    EXPECT_EQ(parent->GetChildTextById(1000000, "none"), "none");
}

TEST(XmlEditing, FindElementComparesValuesAndSkipsWhatCannotBeCompared) {
    XmlPtr<IXmlDocument> doc = Read("<r><item id='x'/><other id='7'/><item/><item id='7' n='found'/></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    XmlPtr<IXmlElement> found = r->FindElement("item", "id", XmlValue::FromInt32(7));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetAttribute("n", ""), "found");
    EXPECT_FALSE(r->FindElement("item", "id", XmlValue::FromString("X")));
    EXPECT_TRUE(r->FindElement("item", "id", XmlValue::FromString("x")));
    XmlPtr<IXmlElement> empty = doc->CreateElement("empty");
    EXPECT_FALSE(empty->FindElement("item", "id", XmlValue::FromInt32(7)));
}

// A read element with one child holds it without a list object; the list
// is made, with that child in it, as soon as something needs it, and
// everything behaves as if it had always been there.
TEST(XmlEditing, ReadSingleChildBehavesAsAListedOne) {
    XmlPtr<IXmlDocument> doc = Read("<r><a>t</a><b>u</b><c>v</c><d>w</d></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    XmlPtr<IXmlNode> a = r->SelectSingleNode("a");
    TXmlNode& node = *ToNode(a.Get());
    EXPECT_EQ(node.MadeChildList(), nullptr);
    EXPECT_EQ(a->Text(), "t");
    EXPECT_EQ(node.MadeChildList(), nullptr);  // reading made no list
    XmlPtr<IXmlNodeList> list = a->ChildNodes();
    EXPECT_TRUE(a->ChildNodes() == list);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->Item(0)->ParentNode() == a);
    a->AppendElement("more");
    EXPECT_EQ(DumpTree(*a), "E a\n  T \"t\"\n  E more\n");

    // A held single child outlives a text set on its parent and the document.
    XmlPtr<IXmlNode> u = r->SelectSingleNode("b")->ChildNodes()->Item(0);
    XmlPtr<IXmlNode> v = ToNode(r->SelectSingleNode("c").Get())->ChildAt(0)->Intf();
    r->SelectSingleNode("c")->SetText("x");
    EXPECT_FALSE(v->ParentNode());
    EXPECT_EQ(r->SelectSingleNode("c")->Xml(), "\r\n<c>x</c>");
    XmlPtr<IXmlNode> d = r->SelectSingleNode("d");
    doc = nullptr;
    r = nullptr;
    EXPECT_EQ(u->Text(), "u");
    EXPECT_EQ(v->Text(), "v");
    EXPECT_EQ(d->Text(), "w");
    EXPECT_FALSE(d->ParentNode());
    EXPECT_TRUE(ToNode(d.Get())->ChildAt(0)->ParentNode() == d);

    // FindElement looks its names up where a list was made, and so where a
    // single child was read and let go, but not on a node that never had one.
    XmlPtr<IXmlDocument> other = CreateXmlDocument("", "", "", CreateNameTable());
    other->LoadFromString("<r><a>t</a></r>");
    TXmlNameTable& names = *dynamic_cast<TXmlNameTable*>(other->NameTable()->ImplementingObject());
    XmlPtr<IXmlNode> emptied = other->DocumentElement()->SelectSingleNode("a");
    emptied->SetText("x");
    const int32_t before = names.NameCount();
    EXPECT_FALSE(emptied->FindElement("n1", "a1", XmlValue::FromString("")));
    EXPECT_EQ(names.NameCount(), before + 2);
    XmlPtr<IXmlElement> fresh = other->CreateElement("e");
    EXPECT_FALSE(fresh->FindElement("n2", "a2", XmlValue::FromString("")));
    EXPECT_EQ(names.NameCount(), before + 3);  // "e" only
}

TEST(XmlEditing, ValuePaths) {
    XmlPtr<IXmlDocument> doc = Read("<r x='1'><count>3</count></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    EXPECT_EQ(r->GetValue("@x"), XmlValue::FromString("1"));
    EXPECT_EQ(r->GetValue("@y"), XmlValue::FromString(""));
    EXPECT_EQ(r->GetValue("count"), XmlValue::FromString("3"));
    EXPECT_EQ(r->GetValue("none"), XmlValue::FromString(""));
    r->SetValue("@y", XmlValue::FromInt32(2));
    EXPECT_EQ(r->AttributeType("y"), ValueKind::Int32);
    r->SetValue("total", XmlValue::FromInt32(5));
    EXPECT_EQ(r->SelectSingleNode("total")->ValueType(), ValueKind::Int32);
    EXPECT_EQ(r->SelectSingleNode("total")->Xml(), "\r\n<total>5</total>");
    XmlPtr<IXmlElement> leaf = doc->CreateElement("leaf");
    leaf->SetValue("", XmlValue::FromFloat64(0.5));
    EXPECT_EQ(leaf->GetValue(""), XmlValue::FromFloat64(0.5));
}

TEST(XmlEditing, CDataContentIsSplitAroundTheTerminator) {
    XmlPtr<IXmlDocument> doc = Read("<r>old<keep/><![CDATA[old]]></r>");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    r->SetCDATA("a]]>b");
    EXPECT_EQ(DumpTree(*r), "E r\n  E keep\n  D \"a]\"\n  D \"]>b\"\n");
    EXPECT_EQ(r->Text(), "a] ]>b");
    r->SetCDATA("");
    EXPECT_EQ(DumpTree(*r), "E r\n  E keep\n  D \"\"\n");
}

TEST(XmlEditing, BinaryDataRoundTripsThroughBase64) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    XmlPtr<IXmlElement> r = doc->DocumentElement();
    r->SetBinaryData("abc", 3, 0);
    EXPECT_EQ(DumpTree(*r), "E r\n  T \"YWJj\"\n");
    EXPECT_EQ(r->BinaryData(), "abc");
    const std::string bytes(
        "\x00\x01\xFF\x80"
        "binary",
        10);
    r->SetBinaryData(bytes.data(), static_cast<int32_t>(bytes.size()), 4);
    EXPECT_EQ(r->ChildNodes()->Count(), 1);
    EXPECT_EQ(r->BinaryData(), bytes);
}

}  // namespace
