// Nodes that a caller holds while the tree around them lets go: the document
// released, an ancestor released, the node taken out in every way, its names
// moved, a copy released. The held nodes live on with everything below them,
// the topmost one detached, whole and usable. The sanitizer build runs this
// under AddressSanitizer and LeakSanitizer.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "support/Failures.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::FailureOf;

constexpr const char* TooDeep = "Превышена допустимая глубина вложенности элементов";

// ---- The table --------------------------------------------------------------

// How the tree lets go of the chain of elements held under it.
enum class TLetGo {
    DocumentReleased,     // chain at the document's top level; the document goes
    ParentReleased,       // chain under an element in no tree; that element goes
    RemoveChild,          // chain under the root; its first element removed
    ReplaceChild,         // ... replaced by a new element
    RemoveAllChildren,    // ... all children of the root removed
    ElementTextSet,       // ... the root's children replaced by a text
    DocumentReloaded,     // chain at the top level; the document loads other text
    NewDocument,          // ... the document made new
    MovedToAnotherTable,  // chain added to a document on another name table, then both go
    CloneReleased,        // the nodes held are those of a deep copy of the document; the copy goes
};

// Which elements of the chain are held, and in what order they are let go
// at the end.
enum class THeld {
    Deepest,           // the last one only
    SeveralTopFirst,   // depth 1, 4, 7, ... and the last; released from the top
    SeveralDeepFirst,  // the same, released from the bottom
    AllTopFirst,       // every one
    AllDeepFirst,
};

using TCase = std::tuple<TLetGo, int, THeld>;

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
    static const char* const ways[] = {"DocumentReleased",    "ParentReleased", "RemoveChild",      "ReplaceChild",
                                       "RemoveAllChildren",   "ElementTextSet", "DocumentReloaded", "NewDocument",
                                       "MovedToAnotherTable", "CloneReleased"};
    static const char* const held[] = {"Deepest", "SeveralTopFirst", "SeveralDeepFirst", "AllTopFirst", "AllDeepFirst"};
    auto [way, depth, which] = info.param;
    return std::string(ways[static_cast<int>(way)]) + "_Depth" + std::to_string(depth) + "_" +
           held[static_cast<int>(which)];
}

// ---- The chain --------------------------------------------------------------

// The chain: depth elements e, each with its depth as attribute "depth", a
// text child "t" and, but for the last, the next element as second child.
// Gives every element, from depth 1 down.
std::vector<XmlPtr<IXmlNode>> HangChain(IXmlNode& under, int depth) {
    std::vector<XmlPtr<IXmlNode>> chain;
    chain.reserve(static_cast<size_t>(depth));
    XmlPtr<IXmlNode> at(&under);
    for (int k = 1; k <= depth; ++k) {
        at = at->AppendElement("e");
        at->SetIntAttribute("depth", k);
        at->AppendText("t");
        chain.push_back(at);
    }
    return chain;
}

// The chain found again below a node whose first element child starts it.
std::vector<XmlPtr<IXmlNode>> FindChain(IXmlNode& under, int depth) {
    std::vector<XmlPtr<IXmlNode>> chain;
    XmlPtr<IXmlNode> at = under.SelectSingleNode("e");
    for (int k = 1; k <= depth; ++k) {
        chain.push_back(at);
        at = at->SelectSingleNode("e");
    }
    return chain;
}

// Whether the element at depth k is held.
bool IsHeld(THeld which, int k, int depth) {
    switch (which) {
        case THeld::Deepest:
            return k == depth;
        case THeld::SeveralTopFirst:
        case THeld::SeveralDeepFirst:
            return k % 3 == 1 || k == depth;
        default:
            return true;
    }
}

// Checks the elements at depth from up to (not including) to, from top
// down: their attribute, their children, and each one's Parent.
void ExpectWholeChain(const XmlPtr<IXmlNode>& top, int from, int to, int depth) {
    XmlPtr<IXmlNode> at = top;
    for (int k = from; k < to; ++k) {
        ASSERT_EQ(at->NodeName(), "e") << k;
        ASSERT_EQ(at->GetIntAttribute("depth", 0), k);
        XmlPtr<IXmlNodeList> children = at->ChildNodes();
        ASSERT_EQ(children->Count(), k < depth ? 2 : 1) << k;
        ASSERT_EQ(children->Item(0)->Text(), "t") << k;
        ASSERT_TRUE(children->Item(0)->ParentNode() == at) << k;
        if (k == depth) return;
        XmlPtr<IXmlNode> next = children->Item(1);
        ASSERT_TRUE(next->ParentNode() == at) << k;
        at = next;
    }
}

// The chain from depth from down to depth as the writer lays it out.
std::string ChainXml(int from, int depth) {
    std::string xml;
    for (int k = from; k <= depth; ++k)
        xml += "\r\n" + std::string(static_cast<size_t>(k - from), '\t') + "<e depth=\"" + std::to_string(k) + "\">t";
    xml += "</e>";
    for (int k = depth - 1; k >= from; --k)
        xml += "\r\n" + std::string(static_cast<size_t>(k - from), '\t') + "</e>";
    return xml;
}

// ---- The rule ---------------------------------------------------------------

class HeldNode : public testing::TestWithParam<TCase> {};

TEST_P(HeldNode, OutlivesTheTreeDetachedWholeAndUsable) {
    auto [way, depth, which] = GetParam();
    const bool ownTable = way == TLetGo::MovedToAnotherTable;
    XmlPtr<IXmlNameTable> table = ownTable ? CreateNameTable() : XmlPtr<IXmlNameTable>(DefaultNameTable());
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "1.0", "", table);
    XmlPtr<IXmlElement> root;
    XmlPtr<IXmlElement> holder;
    IXmlNode* under = doc.Get();
    switch (way) {
        case TLetGo::DocumentReleased:
        case TLetGo::DocumentReloaded:
        case TLetGo::NewDocument:
        case TLetGo::CloneReleased:
            break;
        case TLetGo::ParentReleased:
            holder = doc->CreateElement("holder");
            under = holder.Get();
            break;
        default:
            root = doc->AppendElement("root");
            under = root.Get();
            break;
    }
    std::vector<XmlPtr<IXmlNode>> chain = HangChain(*under, depth);

    XmlPtr<IXmlNode> copy;
    if (way == TLetGo::CloneReleased) {
        copy = doc->CloneNode(true);
        chain = FindChain(*copy, depth);
        ASSERT_TRUE(chain.back()->OwnerDocument() == copy);
    }
    std::vector<std::pair<int, XmlPtr<IXmlNode>>> held;
    for (int k = 1; k <= depth; ++k) {
        if (IsHeld(which, k, depth)) held.emplace_back(k, chain[static_cast<size_t>(k - 1)]);
    }
    XmlPtr<IXmlNode> first = chain.front();
    chain.clear();

    // ---- The tree lets go ----
    XmlPtr<IXmlNameTable> movedTo;
    switch (way) {
        case TLetGo::DocumentReleased:
            doc = nullptr;
            break;
        case TLetGo::ParentReleased:
            under = nullptr;
            holder = nullptr;
            break;
        case TLetGo::RemoveChild:
            EXPECT_EQ(root->RemoveChild(first), 0);
            break;
        case TLetGo::ReplaceChild:
            root->ReplaceChild(doc->CreateElement("fresh"), first);
            EXPECT_EQ(root->ChildNodes()->Item(0)->NodeName(), "fresh");
            break;
        case TLetGo::RemoveAllChildren:
            root->RemoveAllChildren();
            break;
        case TLetGo::ElementTextSet:
            root->SetText("text");
            EXPECT_EQ(root->Text(), "text");
            break;
        case TLetGo::DocumentReloaded:
            doc->LoadFromString("<other/>");
            EXPECT_EQ(doc->DocumentElement()->NodeName(), "other");
            break;
        case TLetGo::NewDocument:
            doc->NewDocument("1.0", "", "other");
            EXPECT_EQ(doc->DocumentElement()->NodeName(), "other");
            break;
        case TLetGo::MovedToAnotherTable: {
            XmlPtr<IXmlDocument> other = CreateXmlDocument("other", "1.0", "", CreateNameTable());
            other->DocumentElement()->AppendChild(first);
            movedTo = other->NameTable();
            EXPECT_TRUE(first->ParentNode() == other->DocumentElement());
            doc = nullptr;
            root = nullptr;
            EXPECT_TRUE(first->OwnerDocument() == other);  // the later parent's link stays
            break;
        }
        case TLetGo::CloneReleased:
            copy = nullptr;
            ASSERT_TRUE(doc->SelectSingleNode("e"));  // the original is untouched
            EXPECT_TRUE(doc->SelectSingleNode("e")->ParentNode() == doc);
            break;
    }
    first = nullptr;

    // ---- Detached above the topmost held node, which keeps all below it ----
    for (size_t i = 0; i < held.size(); ++i) {
        auto& [k, node] = held[i];
        XmlPtr<IXmlNode> parent = node->ParentNode();
        if (i == 0) {
            ASSERT_FALSE(parent) << k;
        } else {
            ASSERT_TRUE(parent) << k;
            ASSERT_EQ(parent->GetIntAttribute("depth", 0), k - 1);
            ASSERT_TRUE(parent->ChildNodes()->Item(1) == node) << k;
        }
        ASSERT_FALSE(node->OwnerDocument()) << k;
        if (movedTo) {
            ASSERT_TRUE(node->NameTable() == movedTo) << k;
        }
    }
    ExpectWholeChain(held.front().second, held.front().first, depth + 1, depth);

    // ---- Usable: written, edited, added to another document ----
    XmlPtr<IXmlNode> deepest = held.back().second;
    EXPECT_EQ(deepest->Xml(), ChainXml(depth, depth));
    XmlPtr<IXmlNode> top = held.front().second;
    const int topDepth = held.front().first;
    if (depth - topDepth + 1 < MaxNestingDepth) {
        EXPECT_EQ(top->Xml(), ChainXml(topDepth, depth));
    } else {
        EXPECT_EQ(FailureOf([&] { (void)top->Xml(); }), TooDeep);
    }
    top->SetAttribute("edited", "yes");
    top->AppendComment("note");
    EXPECT_EQ(top->GetAttribute("edited", ""), "yes");
    XmlPtr<IXmlDocument> target = CreateXmlDocument("target");
    target->DocumentElement()->AppendChild(top);
    EXPECT_TRUE(top->ParentNode() == target->DocumentElement());
    EXPECT_TRUE(top->OwnerDocument() == target);
    EXPECT_TRUE(deepest->OwnerDocument() == target);
    target = nullptr;
    EXPECT_FALSE(top->ParentNode());

    // ---- Released in either order (LeakSanitizer sees what is left) ----
    const bool deepFirst = which == THeld::SeveralDeepFirst || which == THeld::AllDeepFirst;
    top = nullptr;
    deepest = nullptr;
    if (deepFirst) {
        while (!held.empty())
            held.pop_back();
    } else {
        held.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOfLettingGo, HeldNode,
    testing::Combine(testing::Values(TLetGo::DocumentReleased, TLetGo::ParentReleased, TLetGo::RemoveChild,
                                     TLetGo::ReplaceChild, TLetGo::RemoveAllChildren, TLetGo::ElementTextSet,
                                     TLetGo::DocumentReloaded, TLetGo::NewDocument, TLetGo::MovedToAnotherTable,
                                     TLetGo::CloneReleased),
                     testing::Values(1, 2, 10000),
                     testing::Values(THeld::Deepest, THeld::SeveralTopFirst, THeld::SeveralDeepFirst,
                                     THeld::AllTopFirst, THeld::AllDeepFirst)),
    CaseName);

// ---- Lists and second parents ------------------------------------------------

TEST(HeldNodeLists, ChildListAndSelectionOutliveTheirNode) {
    for (bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst ? "list released first" : "nodes released first");
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
        XmlPtr<IXmlElement> root = doc->DocumentElement();
        root->AppendElement("a")->AppendElement("deep");
        root->AppendElement("a");
        XmlPtr<IXmlNodeList> children = root->ChildNodes();
        XmlPtr<IXmlNodeList> selection = root->SelectNodes("a");
        root = nullptr;
        doc = nullptr;
        ASSERT_EQ(children->Count(), 2);
        ASSERT_EQ(selection->Count(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(children->Item(i)->ParentNode());
            EXPECT_FALSE(children->Item(i)->OwnerDocument());
            EXPECT_TRUE(selection->Item(i) == children->Item(i));
        }
        XmlPtr<IXmlNode> deep = children->Item(0)->ChildNodes()->Item(0);
        EXPECT_TRUE(deep->ParentNode() == children->Item(0));
        EXPECT_EQ(children->Xml(), "\r\n<a>\r\n\t<deep/>\r\n</a>\r\n<a/>");
        if (listFirst) {
            children = nullptr;
            selection = nullptr;
            EXPECT_FALSE(deep->ParentNode());  // the lists were the last holders of its parent
            deep = nullptr;
        } else {
            deep = nullptr;
            selection = nullptr;
            children = nullptr;
        }
    }
}

// A node added to a second parent stands in both lists and names the second;
// the first list letting go of it leaves that link.
TEST(HeldNodeLists, SecondParentKeepsItsLinkWhenTheFirstLetsGo) {
    struct TCaseOfFirst {
        const char* Name;
        void (*LetGo)(XmlPtr<IXmlElement>& first, XmlPtr<IXmlNode>& node);
    };
    const TCaseOfFirst cases[] = {
        {"RemoveChild", [](XmlPtr<IXmlElement>& first, XmlPtr<IXmlNode>& node) { first->RemoveChild(node); }},
        {"ReplaceChild",
         [](XmlPtr<IXmlElement>& first, XmlPtr<IXmlNode>& node) {
             first->ReplaceChild(first->OwnerDocument()->CreateElement("x"), node);
         }},
        {"RemoveAllChildren", [](XmlPtr<IXmlElement>& first, XmlPtr<IXmlNode>&) { first->RemoveAllChildren(); }},
        {"SetText", [](XmlPtr<IXmlElement>& first, XmlPtr<IXmlNode>&) { first->SetText("x"); }},
        {"FirstParentReleased",
         [](XmlPtr<IXmlElement>& first, XmlPtr<IXmlNode>&) {
             first->OwnerDocument()->DocumentElement()->RemoveChild(first);
             first = nullptr;
         }},
    };
    for (const TCaseOfFirst& c : cases) {
        SCOPED_TRACE(c.Name);
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
        XmlPtr<IXmlElement> first = doc->DocumentElement()->AppendElement("first");
        XmlPtr<IXmlElement> second = doc->DocumentElement()->AppendElement("second");
        XmlPtr<IXmlNode> node = first->AppendElement("node");
        node->AppendElement("below");
        second->AppendChild(node);
        ASSERT_TRUE(node->ParentNode() == second);
        c.LetGo(first, node);
        EXPECT_TRUE(node->ParentNode() == second);
        EXPECT_TRUE(node->OwnerDocument() == doc);
        EXPECT_EQ(second->Xml(), "\r\n<second>\r\n\t<node>\r\n\t\t<below/>\r\n\t</node>\r\n</second>");
        // The second letting go ends the link; the first, if alive, still holds nothing of it.
        second->RemoveChild(node);
        EXPECT_FALSE(node->ParentNode());
        doc = nullptr;
        EXPECT_FALSE(node->OwnerDocument());
    }
}

TEST(HeldNodeLists, SecondParentReleasedLeavesTheNodeInTheFirstListDetached) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("root");
    XmlPtr<IXmlElement> first = doc->DocumentElement()->AppendElement("first");
    XmlPtr<IXmlElement> second = doc->CreateElement("second");
    XmlPtr<IXmlNode> node = first->AppendElement("node");
    second->AppendChild(node);
    second = nullptr;  // the later parent goes; the first list still holds the node
    EXPECT_FALSE(node->ParentNode());
    EXPECT_EQ(first->ChildNodes()->Count(), 1);
    EXPECT_TRUE(first->ChildNodes()->Item(0) == node);
    node = nullptr;
    doc = nullptr;
    EXPECT_FALSE(first->ParentNode());
    EXPECT_EQ(first->Xml(), "\r\n<first>\r\n\t<node/>\r\n</first>");
}

}  // namespace
