// Attributes and typed access: order, kinds, reads with defaults and their
// failures, and the text and value of every node kind.
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "model/XmlNodes.h"
#include "support/Failures.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::FailureOf;

// Each test gets a fresh document with an empty root element. Doc must stay declared before E,
// because members are initialised in declaration order and E is read from Doc.
class XmlAttributes : public ::testing::Test {
protected:
    XmlPtr<IXmlDocument> Doc = CreateXmlDocument("root");
    XmlPtr<IXmlElement> E = Doc->DocumentElement();
};

// Setting an existing name replaces its value in place, so "a" stays at index 0 with "3". Removing
// it moves the later ones down: "b" goes from 1 to 0 and "c" from 2 to 1. An index equal to the
// count fails instead of giving an empty name.
TEST_F(XmlAttributes, KeepTheOrderOfFirstSetting) {
    E->SetAttribute("a", "1");
    E->SetAttribute("b", "2");
    E->SetAttribute("a", "3");
    ASSERT_EQ(E->AttrCount(), 2);
    EXPECT_EQ(E->AttrName(0), "a");
    EXPECT_EQ(E->GetAttribute("a", ""), "3");
    EXPECT_EQ(E->AttrName(1), "b");
    E->SetAttribute("c", "4");
    E->RemoveAttribute("missing");  // nothing happens
    E->RemoveAttribute("a");
    ASSERT_EQ(E->AttrCount(), 2);
    EXPECT_EQ(E->AttrName(0), "b");
    EXPECT_EQ(E->AttrName(1), "c");
    EXPECT_EQ(E->AttrNameId(1), Doc->NameTable()->NameToId("c"));
    EXPECT_FALSE(FailureOf([&] { E->AttrName(2); }).empty());
    E->RemoveAllAttributes();
    EXPECT_EQ(E->AttrCount(), 0);
}

// Capacity grows by 4 up to 12 and by 16 after that, so the 13th attribute takes it to 28 and the
// 61st to 76, which is enough for all 70. Removing the attributes empties the array but keeps its
// room.
TEST_F(XmlAttributes, ArrayGrowsByTheSameStepsAsChildLists) {
    TXmlNode& node = *ToNode(E.Get());
    std::vector<int32_t> capacities;
    for (int i = 0; i < 70; ++i) {
        E->SetIntAttribute("a" + std::to_string(i), i);
        // Only changes are recorded, so the list holds each capacity once, in the order reached.
        if (capacities.empty() || capacities.back() != node.AttrCapacity()) capacities.push_back(node.AttrCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76}));
    E->RemoveAllAttributes();
    EXPECT_EQ(node.AttrCapacity(), 76);
    EXPECT_EQ(E->GetIntAttribute("a69", -1), -1);
}

TEST_F(XmlAttributes, SettersStoreTheirKinds) {
    // An absent attribute reports the same kind as a text one, so the kind can't tell whether an
    // attribute exists.
    EXPECT_EQ(E->AttributeType("x"), ValueKind::String);  // absent
    E->SetIntAttribute("x", 7);
    EXPECT_EQ(E->AttributeType("x"), ValueKind::Int32);
    E->SetBoolAttribute("b", true);
    EXPECT_EQ(E->AttributeType("b"), ValueKind::Boolean);
    // True is stored with all 16 bits set, not as 1, so a comparison of the raw payload with 1
    // would fail.
    EXPECT_EQ(E->GetVarAttribute("b", {}).BooleanPayload(), 0xFFFF);
    E->SetFloatAttribute("f", 2.5);
    EXPECT_EQ(E->AttributeType("f"), ValueKind::Float64);
    E->SetDateTimeAttribute("d", 1.25);
    EXPECT_EQ(E->AttributeType("d"), ValueKind::DateTime);
    E->SetHexAttribute("h", 255, 4);
    // The hexadecimal setter formats the number at once and keeps only text; the integer kind is
    // lost.
    EXPECT_EQ(E->AttributeType("h"), ValueKind::String);
    E->SetVarAttribute("v", XmlValue::FromInt64(-3));
    EXPECT_EQ(E->AttributeType("v"), ValueKind::Int64);
    EXPECT_TRUE(E->HasAttributeById(Doc->NameTable()->NameToId("v")));
}

// A boolean has two spellings: "True" when read as text from memory, and "1" in the saved XML.
// After loading, the attribute is plain text "1", which the boolean read still accepts.
TEST_F(XmlAttributes, BooleanReadsBackThroughXmlTextAsOne) {
    E->SetBoolAttribute("flag", true);
    EXPECT_EQ(E->GetAttribute("flag", ""), "True");
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(Doc->Xml());
    XmlPtr<IXmlElement> root = back->DocumentElement();
    EXPECT_EQ(root->GetAttribute("flag", ""), "1");
    EXPECT_TRUE(root->GetBoolAttribute("flag", false));
}

// A default stands in for a missing attribute, not for a bad one: "abc" makes the integer, boolean
// and float reads fail even though each was given a default.
TEST_F(XmlAttributes, DefaultsOnlyForAbsentAttributes) {
    E->SetAttribute("id", "67");
    E->SetAttribute("bad", "abc");
    EXPECT_EQ(E->GetIntAttribute("id", 0), 67);
    EXPECT_EQ(E->GetIntAttribute("none", 0), 0);
    EXPECT_EQ(E->GetAttribute("none", "dflt"), "dflt");
    EXPECT_FALSE(FailureOf([&] { E->GetIntAttribute("bad", 0); }).empty());
    EXPECT_FALSE(FailureOf([&] { E->GetBoolAttribute("bad", true); }).empty());
    EXPECT_EQ(FailureOf([&] { E->GetFloatAttribute("bad", 0); }), "'abc' is not a valid floating point value");
    EXPECT_DOUBLE_EQ(E->GetFloatAttribute("none", 4.5), 4.5);
    EXPECT_DOUBLE_EQ(E->GetDateTimeAttribute("none", 3.0), 3.0);
}

// The name goes in as single-byte Cyrillic text, while the failure message comes out in UTF-8, so
// the message has to convert it.
TEST_F(XmlAttributes, NeedAttributeNamesTheMissingOneInUtf8) {
    EXPECT_EQ(FailureOf([&] { E->NeedAttribute("\xE8\xEC\xFF"); }), "Не задан атрибут \"имя\"");
    E->SetIntAttribute("n", 5);
    EXPECT_EQ(E->NeedAttribute("n"), "5");
}

TEST_F(XmlAttributes, HexadecimalReadsAndWrites) {
    E->SetHexAttribute("h", 255, 4);
    EXPECT_EQ(E->GetAttribute("h", ""), "00FF");
    EXPECT_EQ(E->GetHexAttribute("h", 0), 255);
    // The digit count is a minimum width: 255 with 4 is padded to "00FF", but -1 with 2 keeps all
    // eight digits of its 32-bit pattern. Reading those digits back gives -1 again, in either
    // letter case.
    E->SetHexAttribute("h", -1, 2);
    EXPECT_EQ(E->GetAttribute("h", ""), "FFFFFFFF");
    E->SetAttribute("h", "ffffffff");
    EXPECT_EQ(E->GetHexAttribute("h", 0), -1);
    E->SetAttribute("h", "");
    // An attribute that is present but empty counts as a bad number and doesn't give the default.
    // The message shows the text with a "$" put before it, hence a lone "$" here.
    EXPECT_EQ(FailureOf([&] { E->GetHexAttribute("h", 0); }), "'$' is not a valid integer value");
    E->SetAttribute("h", "xyz");
    EXPECT_EQ(FailureOf([&] { E->GetHexAttribute("h", 0); }), "'$xyz' is not a valid integer value");
    EXPECT_EQ(E->GetHexAttribute("absent", 9), 9);
}

// The result is the index of the matching value in the list, and the default is returned as given,
// even when it is no valid index, such as 5 for two values.
TEST_F(XmlAttributes, EnumeratedReadsIgnoreCaseAndListTheValuesOnFailure) {
    const std::vector<std::string> values = {"left", "right"};
    EXPECT_EQ(E->GetEnumAttribute("align", values, 5), 5);
    E->SetAttribute("align", "RIGHT");
    EXPECT_EQ(E->GetEnumAttribute("align", values, 5), 1);
    EXPECT_EQ(E->NeedEnumAttribute("align", values), 1);
    E->SetAttribute("align", "\xCB\xC5\xC2\xCE");                                            // ЛЕВО
    const std::vector<std::string> cyrillic = {"\xEF\xF0\xE0\xE2\xEE", "\xEB\xE5\xE2\xEE"};  // право, лево
    // Ignoring case covers Cyrillic letters in the single-byte encoding too, not just ASCII: the
    // upper-case word matches the lower-case one at index 1.
    EXPECT_EQ(E->GetEnumAttribute("align", cyrillic, 5), 1);
    E->SetAttribute("align", "center");
    EXPECT_EQ(FailureOf([&] { E->GetEnumAttribute("align", values, 5); }),
              "Неверное значение атрибута \"align\" элемента \"root\".\r\nДопустимые значения:\r\nleft\r\nright");
    EXPECT_EQ(FailureOf([&] { E->NeedEnumAttribute("none", values); }), "Не найден атрибут \"none\"");
    // With no allowed values nothing can match, and the message ends right after its heading line.
    EXPECT_EQ(FailureOf([&] { E->NeedEnumAttribute("align", {}); }),
              "Неверное значение атрибута \"align\" элемента \"root\".\r\nДопустимые значения:\r\n");
}

// An element can hold a value of its own beside its children. While a child supplies text, that
// text hides the stored value: "x" gives way to "y" and comes back once the child is removed.
// Setting the text drops the children and replaces the stored value, so the earlier integer 42
// ends up as the string "z".
TEST_F(XmlAttributes, ElementTextComesFromChildrenOrTheStoredValue) {
    E->SetText("x");
    EXPECT_EQ(E->Text(), "x");
    XmlPtr<IXmlElement> child = E->AppendElement("c");
    child->SetText("y");
    EXPECT_EQ(E->Text(), "y");
    EXPECT_EQ(E->ValueType(), ValueKind::String);
    E->RemoveChild(child);
    EXPECT_EQ(E->Text(), "x");
    E->SetNodeValue(XmlValue::FromInt32(42));
    EXPECT_EQ(E->ValueType(), ValueKind::Int32);
    EXPECT_EQ(E->Text(), "42");
    E->AppendText("t");
    E->SetText("z");  // removes the children again
    EXPECT_EQ(E->ChildNodes()->Count(), 0);
    EXPECT_EQ(E->NodeValue(), XmlValue::FromString("z"));
}

// The parts are joined by one space, and text inside nested elements counts too. The empty element
// adds no part, so there is no double space between "y" and "z".
TEST_F(XmlAttributes, JoinedTextSkipsCommentsAndEmptyParts) {
    E->AppendText("x");
    E->AppendElement("e")->AppendText("y");
    E->AppendComment("no");
    E->AppendElement("empty");
    E->AppendText("z");
    EXPECT_EQ(E->Text(), "x y z");
    EXPECT_EQ(Doc->Text(), "x y z");
}

// Unlike an element, a document puts its text into a child node, so the root element is removed
// from it as well.
TEST_F(XmlAttributes, DocumentTextReplacesAllChildrenByOneTextNode) {
    Doc->SetText("only");
    ASSERT_EQ(Doc->ChildNodes()->Count(), 1);
    EXPECT_EQ(Doc->ChildNodes()->Item(0)->NodeType(), TEXT_NODE);
    EXPECT_EQ(Doc->Text(), "only");
}

// Trimming happens when the text is read, not when it is stored: switching the setting on brings
// back the full text of nodes made earlier.
TEST_F(XmlAttributes, CommentAndCDataTextIsTrimmedUnlessWhitespaceIsKept) {
    XmlPtr<IXmlComment> comment = E->AppendComment("  a b  ");
    XmlPtr<IXmlCDATASection> cdata = E->AppendCDATA("\t c \r\n");
    EXPECT_EQ(comment->Text(), "a b");
    EXPECT_EQ(comment->NodeValue(), XmlValue::FromString("a b"));
    EXPECT_EQ(cdata->Text(), "c");
    Doc->SetKeepWhitespace(true);
    EXPECT_EQ(comment->Text(), "  a b  ");
    EXPECT_EQ(cdata->Text(), "\t c \r\n");
    // The node is created by Doc but not inserted, so the setting just switched on in Doc doesn't
    // reach it.
    XmlPtr<IXmlComment> loose = Doc->CreateComment(" q ");
    EXPECT_EQ(loose->Text(), "q");  // in no document: the library default decides
}

// A processing instruction keeps only text, so false becomes "False" in place of "data". A text
// node keeps the kind it was given, and the largest unsigned 32-bit number prints without turning
// negative.
TEST_F(XmlAttributes, NodeValueWritesThePlainTextOnTextlessKinds) {
    XmlPtr<IXmlProcessingInstruction> pi = E->AppendProcessingInstruction("pi", "data");
    pi->SetNodeValue(XmlValue::FromBoolean(false));
    EXPECT_EQ(pi->Text(), "False");
    XmlPtr<IXmlText> text = E->AppendText("t");
    text->SetNodeValue(XmlValue::FromUInt32(4294967295u));
    EXPECT_EQ(text->ValueType(), ValueKind::UInt32);
    EXPECT_EQ(text->Text(), "4294967295");
}

}  // namespace
