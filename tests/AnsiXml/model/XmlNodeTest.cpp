// The node model: kinds, links, child lists and their growth, ownership,
// name-table moves, and releasing deep trees.
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "model/XmlNodes.h"

namespace {

using namespace AnsiXml;

// Checks the node model mostly through counted XmlPtr interfaces, going down to the implementing
// classes with ToNode where sizes, list capacity or name counts matter. A parent holds its
// children, while a child's link to its parent keeps nothing alive, so a node kept by a test
// outlives its document and turns detached. Ids belong to a name table, and documents created
// without one share the default, so tests about moving between tables create separate ones.
constexpr const char* IndexFailure = "Ошибка получения элемента списка: индекс выходит за пределы";

// CreateElement doesn't attach its result. Since the owner document is found through the parents,
// a new element has none, even though a document created it.
TEST(XmlNode, FreshElementHasNoAttributesChildrenOrLinks) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    XmlPtr<IXmlElement> e = doc->CreateElement("e");
    EXPECT_EQ(e->AttrCount(), 0);
    EXPECT_EQ(e->ChildNodes()->Count(), 0);
    EXPECT_FALSE(e->ParentNode());
    EXPECT_FALSE(e->OwnerDocument());
}

// A read document is mostly elements and texts: each kind keeps only the
// fields it uses (a leaf's attributes and children lie beside it, when it
// has any). The sizes of a 64-bit build.
TEST(XmlNode, KindsTakeNoRoomForFieldsTheyDoNotUse) {
    if (sizeof(void*) != 8) GTEST_SKIP() << "sizes of a 64-bit build";
    // These are upper limits, so a smaller layout still passes, while a field that pushes a kind
    // past its limit fails here.
    EXPECT_LE(sizeof(TXmlElement), 72u);
    EXPECT_LE(sizeof(TXmlText), 56u);
    EXPECT_LE(sizeof(TXmlCDATASection), 56u);
    EXPECT_LE(sizeof(TXmlComment), 56u);
    EXPECT_LE(sizeof(TXmlProcessingInstruction), 80u);
}

// A leaf given attributes and children keeps them beside it, as long as it
// lives and whatever happens to its document.
TEST(XmlNode, LeafKeepsAttributesAndChildrenBesideIt) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    XmlPtr<IXmlNode> text = doc->DocumentElement()->AppendText("t");
    XmlPtr<IXmlNode> comment = doc->CreateComment("c");
    EXPECT_EQ(text->AttrCount(), 0);
    EXPECT_EQ(text->ChildNodes()->Count(), 0);
    for (IXmlNode* leaf : {text.Get(), comment.Get()}) {
        // Attributes keep the order in which they were added, so index and number agree: a7 is at
        // index 7 and a19 is the last of twenty.
        for (int i = 0; i < 20; ++i)
            leaf->SetIntAttribute("a" + std::to_string(i), i);
        leaf->AppendElement("child")->SetText("x");
    }
    // The text was in the tree and the comment never was. Both must keep their attributes and
    // children once the document is gone, held only by the pointers above.
    doc = nullptr;
    for (IXmlNode* leaf : {text.Get(), comment.Get()}) {
        ASSERT_EQ(leaf->AttrCount(), 20);
        EXPECT_EQ(leaf->GetIntAttribute("a19", -1), 19);
        EXPECT_EQ(leaf->AttrName(7), "a7");
        ASSERT_EQ(leaf->ChildNodes()->Count(), 1);
        EXPECT_EQ(leaf->ChildNodes()->Item(0)->Text(), "x");
        EXPECT_TRUE(leaf->ChildNodes()->Item(0)->ParentNode().Get() == leaf);
        // Removal closes the gap and keeps the order, so a1 moves from index 1 to index 0.
        leaf->RemoveAttribute("a0");
        EXPECT_EQ(leaf->AttrName(0), "a1");
    }
}

TEST(XmlNode, KindsGiveTheirNamesTypesAndInterfaces) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    XmlPtr<IXmlNode> text = doc->CreateText("t");
    XmlPtr<IXmlNode> cdata = doc->CreateCDATASection("c");
    XmlPtr<IXmlNode> comment = doc->CreateComment("c");
    XmlPtr<IXmlNode> pi = doc->CreateProcessingInstruction("target", "data");
    XmlPtr<IXmlNode> element = doc->CreateElement("el");
    // Node is a raw pointer; the XmlPtr variables above keep the nodes alive while the table is
    // used.
    struct Case {
        IXmlNode* Node;
        const char* Name;
        int32_t Type;
    };
    // The numbers are the standard DOM node types. Only the element and the processing instruction
    // carry a name of their own; the other kinds have a fixed one starting with #.
    const Case cases[] = {{text.Get(), "#text", 3},       {cdata.Get(), "#cdata-section", 4},
                          {comment.Get(), "#comment", 8}, {doc.Get(), "#document", 9},
                          {pi.Get(), "target", 7},        {element.Get(), "el", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.Node->NodeName(), c.Name);
        EXPECT_EQ(c.Node->NodeType(), c.Type) << c.Name;
        // Fixed names are interned in the document's table like any others, so they can be
        // compared by id too.
        EXPECT_EQ(c.Node->NodeNameId(), doc->NameTable()->NameToId(c.Name)) << c.Name;
    }
    // Asking for the wrong kind gives an empty pointer and doesn't throw.
    EXPECT_FALSE(text->AsElement());
    EXPECT_TRUE(text->AsText() == text);
    EXPECT_TRUE(cdata->AsCDATASection() == cdata);
    EXPECT_TRUE(comment->AsComment() == comment);
    EXPECT_TRUE(pi->AsProcessingInstruction() == pi);
    EXPECT_TRUE(element->AsElement() == element);
    EXPECT_FALSE(element->AsComment());
    EXPECT_TRUE(comment->Query<IXmlCharacterData>());
    // Unlike in the DOM, a text node does not offer the character data interface, though a comment
    // does.
    EXPECT_FALSE(text->Query<IXmlCharacterData>());
}

TEST(XmlNode, OwnerDocumentFollowsParentsAtAnyDepth) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    // The text ends up four links below the document: b, a, root, document. Only the document's
    // hold on its tree keeps the nodes between alive.
    XmlPtr<IXmlNode> deep = doc->DocumentElement()->AppendElement("a")->AppendElement("b")->AppendText("x");
    EXPECT_TRUE(doc->OwnerDocument() == doc);
    EXPECT_TRUE(deep->OwnerDocument() == doc);
}

TEST(XmlNode, ItemOutsideTheListRaisesTheIndexFailure) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    XmlPtr<IXmlElement> e = doc->CreateElement("e");
    XmlPtr<IXmlNodeList> list = e->ChildNodes();
    // On an empty list even 0 is past the end; -1 checks the lower bound.
    for (int32_t index : {0, -1}) {
        try {
            list->Item(index);
            FAIL() << index;
        } catch (const EXmlError& error) {
            EXPECT_STREQ(error.what(), IndexFailure);
        }
    }
    e->AppendElement("c");
    EXPECT_EQ(list->Item(0)->NodeName(), "c");
    EXPECT_THROW(list->Item(1), EXmlError);
}

TEST(XmlNode, ChildListGrowsInTheFixedStepsAndKeepsOrder) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    XmlPtr<IXmlElement> parent = doc->CreateElement("p");
    // ChildList makes the list before the first append, so the loop watches the capacity of one
    // list from the start.
    TXmlNodeList& list = ToNode(parent.Get())->ChildList();
    std::vector<int32_t> capacities;
    for (int i = 0; i < 100; ++i) {
        parent->AppendElement("c" + std::to_string(i));
        // Records a capacity only when it changes; the empty() test must come first, as back() on
        // an empty vector is undefined.
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    // The steps are 4 up to a capacity of 8, then 16 up to 64, then a quarter of the capacity
    // rounded down: 76 + 19 = 95, and 95 + 23 = 118. That holds all hundred children, so growth
    // ends there.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(list.Item(i)->NodeName(), "c" + std::to_string(i));
    parent->RemoveAllChildren();
    EXPECT_EQ(list.Capacity(), 118);  // never shrinks
}

TEST(XmlNode, RemovedChildIsDetachedAndCanMoveElsewhere) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    XmlPtr<IXmlElement> root = doc->DocumentElement();
    XmlPtr<IXmlElement> child = root->AppendElement("child");
    XmlPtr<IXmlElement> other = root->AppendElement("other");
    // RemoveChild returns the index the child had. Removing before appending leaves the child in
    // one list only.
    EXPECT_EQ(root->RemoveChild(child), 0);
    EXPECT_FALSE(child->ParentNode());
    other->AppendChild(child);
    EXPECT_TRUE(child->ParentNode() == other);
}

TEST(XmlNode, ElementOutlivesItsDocumentDetached) {
    // Declared outside the block so that this pointer is the only thing holding the element once
    // the document is released.
    XmlPtr<IXmlElement> kept;
    {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
        kept = doc->DocumentElement()->AppendElement("kept");
        kept->SetAttribute("a", "1");
    }
    // Releasing the parent clears the link in a surviving child, so it can't point at a destroyed
    // node.
    EXPECT_FALSE(kept->ParentNode());
    EXPECT_FALSE(kept->OwnerDocument());
    EXPECT_EQ(kept->GetAttribute("a", ""), "1");
    // A detached element can still intern names and take children without a document.
    kept->AppendElement("more");
    EXPECT_EQ(kept->ChildNodes()->Count(), 1);
}

TEST(XmlNode, NodeAppendedToASecondParentStandsInBothLists) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    XmlPtr<IXmlElement> first = doc->DocumentElement()->AppendElement("first");
    XmlPtr<IXmlElement> second = doc->DocumentElement()->AppendElement("second");
    XmlPtr<IXmlElement> node = first->AppendElement("node");
    // AppendChild doesn't take the node out of its first parent. Both lists hold it, but there is
    // one parent link, and it names the latest parent.
    second->AppendChild(node);
    EXPECT_EQ(first->ChildNodes()->Count(), 1);
    EXPECT_EQ(second->ChildNodes()->Count(), 1);
    EXPECT_TRUE(node->ParentNode() == second);
}

TEST(XmlNode, NodeMovedIntoAnotherTableKeepsItsNames) {
    XmlPtr<IXmlDocument> source = CreateXmlDocument("src", "1.0", "", CreateNameTable());
    XmlPtr<IXmlElement> element = source->DocumentElement()->AppendElement("item");
    element->SetAttribute("colour", "red");
    element->AppendElement("sub")->SetAttribute("deep", "1");
    // No node uses this name. It shows that a move carries over the whole table, not just the
    // names found in the subtree.
    source->NameTable()->NameToId("unused-name");
    XmlPtr<IXmlDocument> target = CreateXmlDocument("dst", "1.0", "", CreateNameTable());
    // The tables differ, so the ids of the element, its attributes and everything below it are
    // rewritten for the target table, while the names read the same.
    target->DocumentElement()->AppendChild(element);
    EXPECT_TRUE(element->NameTable() == target->NameTable());
    EXPECT_EQ(element->NodeName(), "item");
    EXPECT_EQ(element->AttrName(0), "colour");
    XmlPtr<IXmlNode> sub = element->ChildNodes()->Item(0);
    EXPECT_TRUE(sub->NameTable() == target->NameTable());
    EXPECT_EQ(sub->NodeName(), "sub");
    EXPECT_EQ(sub->AttrName(0), "deep");
    // Every name of the old table is interned into the new one.
    EXPECT_EQ(static_cast<TXmlNameTable&>(*target->NameTable()->ImplementingObject()).NameCount(),
              static_cast<TXmlNameTable&>(*target->NameTable()->ImplementingObject()).NameToId("unused-name") + 1);
}

TEST(XmlNode, DocumentsWithoutATableShareTheDefaultOneSoNothingMoves) {
    XmlPtr<IXmlDocument> a = CreateXmlDocument("a");
    XmlPtr<IXmlDocument> b = CreateXmlDocument("b");
    XmlPtr<IXmlElement> e = a->CreateElement("e");
    int32_t id = e->NodeNameId();
    // The table is shared, so the id stays valid as it is.
    b->DocumentElement()->AppendChild(e);
    EXPECT_EQ(e->NodeNameId(), id);
}

// A name table object that is not the library's.
class TForeignNameTable final : public IXmlNameTable {
public:
    // Counting never deletes the object, which lets the test keep it on the stack and still wrap
    // it in an XmlPtr.
    void AddRef() noexcept override { ++Count; }
    void Release() noexcept override { --Count; }
    // Null says that no library object stands behind this interface, so casts to a library class
    // fail.
    TXmlBase* ImplementingObject() noexcept override { return nullptr; }
    int32_t NameToId(std::string_view) override { return 0; }
    std::string IdToName(int32_t) override { return {}; }
    int Count = 0;
};

TEST(XmlNode, ForeignObjectsRaiseTheInvalidCastFailure) {
    TForeignNameTable foreign;
    try {
        CreateXmlDocument("r", "1.0", "", XmlPtr<IXmlNameTable>(&foreign));
        FAIL();
    } catch (const EXmlError& error) {
        EXPECT_STREQ(error.what(), "Invalid class typecast");
    }
    EXPECT_THROW(ToNode(&foreign), EXmlError);
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("r");
    EXPECT_THROW(doc->AppendChild(nullptr), EXmlError);
    // The refused null child left the list as it was: the declaration and the root.
    EXPECT_EQ(doc->ChildNodes()->Count(), 2);
}

TEST(XmlNode, MillionDeepChainIsCopiedReadAndReleasedWithoutRecursion) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    XmlPtr<IXmlNode> node = doc->DocumentElement();
    for (int i = 0; i < 1000000; ++i)
        node = node->AppendElement("e");
    node->AppendText("leaf");
    // Drops the test's own hold on the deepest element, leaving the chain to be released through
    // the document.
    node = nullptr;
    XmlPtr<IXmlNode> copy = doc->CloneNode(true);
    // Text collects from all depths, so this reads through the million copied levels to the single
    // leaf.
    EXPECT_EQ(copy->Text(), "leaf");
    XmlPtr<IXmlDocument> other = CreateXmlDocument("other", "1.0", "", CreateNameTable());
    // Item 0 is the declaration and item 1 the root. The root now stands in the lists of both copy
    // and other, so the chain is freed only when the second of them goes.
    other->DocumentElement()->AppendChild(copy->ChildNodes()->Item(1));  // moves a million names
    // Writing refuses what the reader could not read back.
    try {
        (void)doc->Xml();
        FAIL();
    } catch (const EXmlError& error) {
        EXPECT_STREQ(error.what(), "Превышена допустимая глубина вложенности элементов");
    }
    copy = nullptr;
    other = nullptr;
    doc = nullptr;  // released by a loop, not by a recursion
}

}  // namespace
