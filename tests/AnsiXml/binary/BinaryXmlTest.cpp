// Binary XML: the exact bytes, round trips of every value kind, and the
// refusal of broken and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "binary/BinaryXml.h"
#include "model/XmlNodes.h"
#include "support/AllocationHooks.h"
#include "support/BinaryBytes.h"
#include "support/Failures.h"
#include "support/SampleClient.h"
#include "support/TreeDump.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::DumpTree;
using AnsiXmlTest::FailureOf;
using AnsiXmlTest::Packed;

// The expected messages are compared whole. This one stands for input that ends before a value, or
// before a size it claims. The others name the rule that was broken.
constexpr const char* ReadFailure = "Ошибка чтения данных.";
constexpr const char* BadNameId = "Ошибка чтения двоичного XML: некорректный номер имени";
constexpr const char* BadNameTable = "Ошибка чтения двоичного XML: некорректная таблица имён";
constexpr const char* BadNodeType = "Ошибка чтения двоичного XML: некорректный тип узла";
constexpr const char* BadValueKind = "Ошибка чтения значения: некорректный тип.";
constexpr const char* TooDeep = "Превышена допустимая глубина вложенности элементов";

// Bytes from hexadecimal pairs separated by blanks.
std::string Hex(std::string_view pairs) {
    // Each pair must be complete, while blanks may stand anywhere between pairs. "90 00" gives the
    // two bytes 0x90 and 0x00.
    std::string bytes;
    for (size_t i = 0; i < pairs.size();) {
        if (pairs[i] == ' ') {
            ++i;
            continue;
        }
        // stoi works on a std::string, hence the copy of the two digits. It throws on a pair that
        // does not start with a hexadecimal digit, so a typing error in a test stops it.
        bytes += static_cast<char>(std::stoi(std::string(pairs.substr(i, 2)), nullptr, 16));
        i += 2;
    }
    return bytes;
}

// Bytes as hexadecimal pairs.
std::string ToHex(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned. With a signed char, 0xFF would be negative and the shift
    // would give an index outside the digits.
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A fresh document on a fresh table holding what text reads as.
XmlPtr<IXmlDocument> FreshDocument(std::string_view text) {
    // A table of its own makes the ids predictable: the starting names take 0 to 4, so the first
    // new name gets 5, whatever other tests have added to the default table.
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    doc->LoadFromString(text);
    return doc;
}

// Eighteen bytes: the 14 of the signature, then the options word in four bytes, here 0.
const std::string Header = Hex("3C 20 62 69 6E 61 72 79 2D 78 6D 6C 20 3E 00 00 00 00");
// Five names, each after its length. A table has to begin with them in this order, and they take
// the ids 0 to 4.
const std::string StartingNames =
    Hex("05 23 74 65 78 74 0E 23 63 64 61 74 61 2D 73 65 63 74 69 6F 6E 08 23 63 6F 6D 6D 65 6E 74 09 23 64 6F 63 "
        "75 6D 65 6E 74 03 78 6D 6C");
// After the header come the name count 7, the names with a as 5 and x as 6, and the buckets: 4096
// in all, 7 of them filled. A filled bucket gives its index, its length and its ids in four bytes
// each, so "61 01 05 00 00 00" is bucket 0x61 holding id 5. The last 12 bytes are the document: no
// attributes, one child, an element named 5 with an empty value, one attribute 6 with the String
// "1", and no children.
const std::string WorkedExample =
    Header + Hex("07") + StartingNames + Hex("01 61 01 78") +
    Hex("90 00 07 61 01 05 00 00 00 78 01 06 00 00 00 83 28 01 00 00 00 00 87 B6 01 02 00 00 00 8A C2 01 01 00 00 00 "
        "8C F1 01 04 00 00 00 8D 82 01 03 00 00 00") +
    Hex("00 01 01 05 00 01 06 81 00 01 31 00");

TEST(BinaryXml, WorkedExampleByteForByteAndBack) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<a x=\"1\"/>");
    std::string binary = doc->BinaryString();
    // 18 for the header, 1 for the name count, 44 for the starting names, 4 for a and x, 50 for
    // the buckets and 12 for the document make 129.
    EXPECT_EQ(binary.size(), 129u);
    EXPECT_EQ(ToHex(binary), ToHex(WorkedExample));
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(binary);
    EXPECT_EQ(DumpTree(*back), "#document\n  E a [x=\"1\"]\n");
    EXPECT_FALSE(back->NameTable() == DefaultNameTable());  // a table of its own
    // Saving what was loaded gives the same bytes, so names and buckets come back in the order
    // they were stored.
    EXPECT_EQ(back->BinaryString(), binary);
}

TEST(BinaryXml, WideStringsStoreNamesAsUtf16AndValuesAsTheyAre) {
    // The byte C4 is Д in windows-1251, so the comment tells one-byte text from UTF-16: it has to
    // come out as the code unit 0x0414.
    XmlPtr<IXmlDocument> doc = FreshDocument("<a x=\"1\"><!--\xC4--></a>");
    TXmlStringStream stream;
    doc->SaveBinaryToStream(stream, BinaryWideStrings);
    const std::string& bytes = stream.Data();
    // The options word is stored low byte first, and the wide strings option is its lowest bit.
    EXPECT_EQ(ToHex(bytes.substr(14, 4)), "01 00 00 00");
    EXPECT_NE(bytes.find(Hex("01 61 00")), std::string::npos);     // the name a
    EXPECT_NE(bytes.find(Hex("81 00 01 31")), std::string::npos);  // the String 1
    EXPECT_NE(bytes.find(Hex("08 01 14 04")), std::string::npos);  // the comment Д in UTF-16
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(bytes);
    // The reader learns the width of the names from the options word alone, as the load call is
    // the same for both forms.
    EXPECT_EQ(back->Xml(), doc->Xml());
}

TEST(BinaryXml, OptionsWordIsStoredAsGiven) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<a/>");
    TXmlStringStream stream;
    // The lowest bit is clear, so names stay narrow, and the other bits have to pass into the file
    // unchanged. The number is stored from its low byte A4 upwards.
    doc->SaveBinaryToStream(stream, 0xA5A5A5A4u);
    EXPECT_EQ(ToHex(stream.Data().substr(14, 4)), "A4 A5 A5 A5");
    EXPECT_EQ(ToHex(doc->BinaryString().substr(14, 4)), "00 00 00 00");
}

TEST(BinaryXml, PackedIntsAndLengthPrefixes) {
    struct Case {
        int32_t Value;
        const char* Bytes;
    };
    // Up to 127 a number is its own byte. Up to 32511 it takes two, the high one first with 0x80
    // added: 4096 is 0x1000 and gives 90 00. From 32512, which is 0x7F00, that first byte would be
    // FF, the mark of the long form, so FF and four bytes with the low one first follow. Negative
    // numbers also take the long form.
    const Case cases[] = {{0, "00"},
                          {127, "7F"},
                          {128, "80 80"},
                          {255, "80 FF"},
                          {4096, "90 00"},
                          {32511, "FE FF"},
                          {32512, "FF 00 7F 00 00"},
                          {-1, "FF FF FF FF FF"}};
    for (const Case& c : cases) {
        TStrXmlWriter writer(0, 16);
        writer.WritePackedInt(c.Value);
        writer.Flush();
        // The writer puts the 18 header bytes out by itself, so the number starts after them.
        EXPECT_EQ(ToHex(writer.Result.substr(18)), c.Bytes) << c.Value;
        std::string input = writer.Result;
        TStrXmlReader reader(input);
        EXPECT_EQ(reader.ReadPackedInt(), c.Value);
    }
    TStrXmlWriter writer(0, 16);
    // A length is a packed int as well. 32600 is 0x7F58, just past the two-byte range, so the
    // prefix takes five bytes.
    writer.WriteByteString(std::string(32600, 'q'));
    writer.Flush();
    EXPECT_EQ(ToHex(writer.Result.substr(18, 5)), "FF 58 7F 00 00");
    EXPECT_EQ(writer.Result.size(), 18u + 5 + 32600);
}

TEST(BinaryXml, RoundTripKeepsNodesOrderKindsAndTheWholeTable) {
    XmlPtr<IXmlDocument> doc = FreshDocument(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><!--c--><root b=\"2\" a=\"1\">t<![CDATA[d]]><?p data?>"
        "<parent><child/></parent></root>");
    // No node uses this name. It has to survive because the table is saved whole, not only the
    // names that the tree needs.
    doc->NameTable()->NameToId("unused");
    XmlPtr<IXmlElement> root = doc->DocumentElement();
    // Many of the numbers are negative or the largest of their width, so a value read with the
    // wrong sign or size would come back changed. The byte array with a zero byte and the empty
    // one test that lengths are stored and not inferred.
    const XmlValue values[] = {
        XmlValue::MakeNull(),
        XmlValue::FromInt8(-1),
        XmlValue::FromUInt8(255),
        XmlValue::FromInt16(-300),
        XmlValue::FromUInt16(65535),
        XmlValue::FromInt32(-70000),
        XmlValue::FromUInt32(4294967295u),
        XmlValue::FromInt64(-1234567890123LL),
        XmlValue::FromFloat32(0.1f),
        XmlValue::FromFloat64(1e300),
        XmlValue::FromCurrency(15000),
        XmlValue::FromDateTime(-1.25),
        XmlValue::FromBooleanBits(7),
        XmlValue::FromWideString(u"\u0416\u00E9"),
        XmlValue::FromByteArray(std::string("\0\1\2", 3)),
        XmlValue::FromByteArray(""),
        XmlValue::FromString(std::string(40, 'L')),
    };
    for (size_t i = 0; i < std::size(values); ++i) {
        // A value can be stored in an attribute or as a node's own value, and both ways are tried
        // with each kind.
        root->SetVarAttribute("v" + std::to_string(i), values[i]);
        root->AppendElement("e")->SetNodeValue(values[i]);
    }
    std::string binary = doc->BinaryString();
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(binary);
    EXPECT_EQ(back->Xml(), doc->Xml());
    XmlPtr<IXmlElement> backRoot = back->DocumentElement();
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(backRoot->GetVarAttribute("v" + std::to_string(i), {}), values[i]) << i;
        // The e elements were appended in the order of the values, so item i of the selection
        // holds value i.
        EXPECT_EQ(backRoot->SelectNodes("e")->Item(static_cast<int32_t>(i))->NodeValue(), values[i]) << i;
    }
    // Names by id and the buckets are read through the class behind the interface.
    auto& saved = static_cast<TXmlNameTable&>(*doc->NameTable()->ImplementingObject());
    auto& loaded = static_cast<TXmlNameTable&>(*back->NameTable()->ImplementingObject());
    // The counts are asserted first, because the loops index both tables by the saved one's range.
    ASSERT_EQ(loaded.NameCount(), saved.NameCount());
    for (int32_t id = 0; id < saved.NameCount(); ++id)
        EXPECT_EQ(loaded.Name(id), saved.Name(id));
    ASSERT_EQ(loaded.BucketCount(), saved.BucketCount());
    for (int32_t b = 0; b < saved.BucketCount(); ++b)
        EXPECT_EQ(loaded.Bucket(b), saved.Bucket(b));
    EXPECT_EQ(ToHex(back->BinaryString()), ToHex(binary));  // binary to binary is byte-identical
    // Had the name been lost, the lookup would have to give it a new id, and the two would differ
    // unless the order of names was the same.
    EXPECT_EQ(back->NameTable()->NameToId("unused"), doc->NameTable()->NameToId("unused"));
}

TEST(BinaryXml, ElementWithChildrenStoresAnEmptyValueAndEmptyByteArrayIsThreeBytes) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<a/>");
    XmlPtr<IXmlElement> a = doc->DocumentElement();
    a->SetText("hidden");
    a->AppendElement("b");
    // Element 5 has the empty value 00, no attributes and one child, the element 6. The text set
    // before the child was added does not appear.
    EXPECT_NE(doc->BinaryString().find(Hex("01 05 00 00 01 01 06 00")), std::string::npos);
    XmlPtr<IXmlDocument> bytes = FreshDocument("<a/>");
    bytes->DocumentElement()->SetNodeValue(XmlValue::FromByteArray(""));
    // The value is A0 11 for the kind and 00 for the length. The two zeros after it are the counts
    // of attributes and children.
    EXPECT_NE(bytes->BinaryString().find(Hex("01 05 A0 11 00 00 00")), std::string::npos);
}

// A node that a second parent on another name table took moves to that table
// while it stays in the first tree; the first document still writes it under
// its own table's ids.
TEST(BinaryXml, ANodeMovedToAnotherTableIsWrittenUnderTheDocumentsIds) {
    XmlPtr<IXmlDocument> a = CreateXmlDocument("a", "1.0", "", CreateNameTable());
    XmlPtr<IXmlDocument> b = CreateXmlDocument("b", "1.0", "", CreateNameTable());
    // Gives b's table names that a's table does not share, so an id taken from the wrong table
    // would lead to another name or to none.
    b->DocumentElement()->AppendElement("other")->SetAttribute("y", "2");
    XmlPtr<IXmlElement> x = a->DocumentElement()->AppendElement("x");
    x->SetAttribute("only", "1");
    x->AppendElement("inner")->SetAttribute("z", "3");
    b->DocumentElement()->AppendChild(x);  // x and its subtree move to b's table
    // The rest of the test means something only if x really changed tables, so it stops here
    // otherwise.
    ASSERT_NE(x->NameTable().Get(), a->NameTable().Get());

    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    // The load succeeds only if x, its attributes and its inner element were written with ids that
    // a's saved table holds.
    back->LoadFromString(a->BinaryString());
    EXPECT_EQ(back->Xml(), a->Xml());
    EXPECT_EQ(back->DocumentElement()->SelectSingleNode("x")->GetAttribute("only", ""), "1");
}

TEST(BinaryXml, LoadingIgnoresTheSignatureBytesButEveryLoadRecognisesThem) {
    // Fourteen other bytes take the place of the signature. LoadBinaryFromString is told that the
    // input is binary, so it does not need them.
    std::string other = "XXXXXXXXXXXXXX" + WorkedExample.substr(14);
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadBinaryFromString(other);
    EXPECT_EQ(DumpTree(*doc), "#document\n  E a [x=\"1\"]\n");
    // Bytes after the document's end are no error.
    TXmlStringStream stream(WorkedExample + "trailing bytes");
    XmlPtr<IXmlDocument> fromStream = CreateXmlDocument();
    fromStream->LoadFromStream(stream);
    EXPECT_EQ(DumpTree(*fromStream), "#document\n  E a [x=\"1\"]\n");
    // Only a lower bound is checked: the reader may take more from the stream than the document
    // needs, so a caller cannot count on the position to find what follows.
    EXPECT_GE(stream.Position(), static_cast<int64_t>(WorkedExample.size()));
    // A stream of just the signature is XML text.
    TXmlStringStream signatureOnly{std::string(BinaryXmlSignature)};
    // Without the bytes after the signature the input goes to the text reader, which fails on the
    // name after the first character.
    EXPECT_EQ(FailureOf([&] { fromStream->LoadFromStream(signatureOnly); }), "Имя должно начинаться с буквы или \"_\"");
}

TEST(BinaryXml, ShortInputFailsBeforeTheTableIsReplaced) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<old/>");
    XmlPtr<IXmlNameTable> before = doc->NameTable();
    // Seventeen bytes are one short of the header. The old nodes are gone by then, but the
    // document keeps its table because no new one has been read.
    EXPECT_EQ(FailureOf([&] { doc->LoadBinaryFromString(WorkedExample.substr(0, 17)); }), ReadFailure);
    EXPECT_EQ(doc->ChildNodes()->Count(), 0);
    EXPECT_TRUE(doc->NameTable() == before);
}

TEST(BinaryXml, CutInputKeepsTheNodesReadSoFar) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<r><a/><b/></r>");
    std::string binary = doc->BinaryString();
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    // The last element is stored as 01 07 00 00 00. Without its last three bytes only the type and
    // the name are left, and b still appears in the tree: a node is attached before its value is
    // read.
    EXPECT_EQ(FailureOf([&] { back->LoadFromString(binary.substr(0, binary.size() - 3)); }), ReadFailure);
    EXPECT_EQ(DumpTree(*back), "#document\n  E r\n    E a\n    E b\n");
}

// A table of the starting names, a (5) and n0 to n39 (6 to 45), then a body.
std::string WithManyNames(std::string_view body) {
    std::vector<std::string> names{"a"};
    for (int i = 0; i < 40; ++i)
        names.push_back("n" + std::to_string(i));
    // Only the names up to n39 are valid, so the highest id a body may use is 45.
    return Header + AnsiXmlTest::NameTableOf(names) + std::string(body);
}

// Attribute records n<id>="<value>", as many as the list holds.
std::string AttrRecords(std::initializer_list<std::pair<int, char>> attrs) {
    // The count covers repeated names too. The pair {0, '2'} becomes 06 81 00 01 32: the name id,
    // the String kind, length 1 and the character.
    std::string out = Packed(static_cast<int32_t>(attrs.size()));
    for (auto [n, value] : attrs)
        out += Packed(6 + n) + Hex("81 00 01") + value;
    return out;
}

// A name given twice in one node's attributes, as a writer of another kind
// might store it: the later value replaces the earlier one in its place, in
// a node of few attributes and of many, and in the document's own; a failed
// value read keeps what was read before it.
TEST(BinaryXml, ANameGivenTwiceKeepsItsFirstPlaceAndItsLastValue) {
    // 25 records for 21 names. n0, n19, n5 and n20 come twice, and n20 first appears after the
    // repeats have begun, so the search for an earlier record has to know names added late.
    std::initializer_list<std::pair<int, char>> many = {
        {0, '1'},  {1, '1'},  {2, '1'},  {3, '1'},  {4, '1'},  {5, '1'},  {6, '1'},  {7, '1'},  {8, '1'},
        {9, '1'},  {10, '1'}, {11, '1'}, {12, '1'}, {13, '1'}, {14, '1'}, {15, '1'}, {16, '1'}, {17, '1'},
        {18, '1'}, {19, '1'}, {0, '2'},  {19, '3'}, {20, '1'}, {5, '4'},  {20, '5'}};
    // The expected order is that of first appearance, n0 to n20, with the later value for the four
    // repeated names.
    std::string manyDump = "#document\n  E a [";
    for (int i = 0; i <= 20; ++i) {
        const char value = i == 0 ? '2' : i == 19 ? '3' : i == 5 ? '4' : i == 20 ? '5' : '1';
        manyDump += (i > 0 ? " n" : "n") + std::to_string(i) + "=\"" + value + "\"";
    }
    manyDump += "]\n";
    struct Case {
        const char* Name;
        std::string Body;
        const char* Error;
        std::string Dump;
    };
    // In the last two cases a String claims five bytes and only one follows. If the name was there
    // before, it keeps its old value "1". If it is new, here n1, no attribute is left for it.
    const Case cases[] = {
        {"Twice", Hex("00 01 01 05 00") + AttrRecords({{0, '1'}, {0, '2'}}) + Hex("00"), "",
         "#document\n  E a [n0=\"2\"]\n"},
        {"TwiceBetweenOthers",
         Hex("00 01 01 05 00") + AttrRecords({{0, '1'}, {1, '1'}, {0, '2'}, {2, '1'}}) + Hex("00"), "",
         "#document\n  E a [n0=\"2\" n1=\"1\" n2=\"1\"]\n"},
        {"ManyAttributes", Hex("00 01 01 05 00") + AttrRecords(many) + Hex("00"), "", manyDump},
        {"InTheDocument", AttrRecords({{0, '1'}, {1, '1'}, {0, '2'}}) + Hex("00"), "",
         "#document [n0=\"2\" n1=\"1\"]\n"},
        {"SecondValueCut", Hex("00 01 01 05 00 02 06 81 00 01 31 06 81 00 05 32"), ReadFailure,
         "#document\n  E a [n0=\"1\"]\n"},
        {"NewValueCut", Hex("00 01 01 05 00 02 06 81 00 01 31 07 81 00 05 32"), ReadFailure,
         "#document\n  E a [n0=\"1\"]\n"},
    };
    for (const Case& c : cases) {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument();
        EXPECT_EQ(FailureOf([&] { doc->LoadFromString(WithManyNames(c.Body)); }), c.Error) << c.Name;
        EXPECT_EQ(DumpTree(*doc), c.Dump) << c.Name;
    }
}

TEST(BinaryXml, WritingANodeOfAnotherTypeFails) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<r/>");
    // The tree accepts a document as a child of an element, but the binary form has no place for
    // one below the top, so the failure comes only on saving.
    doc->DocumentElement()->AppendChild(CreateXmlDocument());
    EXPECT_EQ(FailureOf([&] { doc->BinaryString(); }), "Ошибка записи двоичного XML: некорректный тип узла");
}

// The worked example's table block, then a document body.
std::string WithBody(std::string_view body) {
    // The worked example's body is its last 12 bytes. What stays is the header and a table in
    // which a is 5, x is 6 and 7 is the first id without a name.
    return WorkedExample.substr(0, WorkedExample.size() - 12) + std::string(body);
}

TEST(BinaryXml, BrokenAndHostileInputIsRefusedCheaply) {
    // The table block alone, between the 18 header bytes and the 12 body bytes. Its first 30 bytes
    // end inside the third name.
    const std::string table = WorkedExample.substr(18, WorkedExample.size() - 18 - 12);
    struct Case {
        const char* Name;
        std::string Input;
        const char* Error;
    };
    // Ids, kinds and types outside their range get a message of their own. Counts and lengths that
    // the remaining bytes cannot fill end in the plain read failure: FF FF FF FF 7F claims
    // 2147483647 items. A bucket count is different, since empty buckets take no bytes, so it
    // needs a bound of its own. Bucket indexes start at 0, which makes 4096 the first one past
    // 4096 buckets.
    const Case cases[] = {
        {"KindCodeOutsideTheTable", WithBody(Hex("00 01 01 05 00 01 06 09")), BadValueKind},
        {"NodeTypeOutsideTheTable", WithBody(Hex("00 01 02")), BadNodeType},
        {"ElementNameIdPastTheNames", WithBody(Hex("00 01 01 07 00 00 00")), BadNameId},
        {"NegativeNameId", WithBody(Hex("00 01 01 FF FF FF FF FF 00 00 00")), BadNameId},
        {"AttributeNameIdPastTheNames", WithBody(Hex("00 01 01 05 00 01 40 00 00")), BadNameId},
        {"InstructionTargetPastTheNames", WithBody(Hex("00 01 07 7F 00 00 00")), BadNameId},
        {"HugeChildCount", WithBody(Hex("00 FF FF FF FF 7F")), ReadFailure},
        {"NegativeChildCount", WithBody(Hex("00 FF FE FF FF FF")), ReadFailure},
        {"HugeAttributeCount", WithBody(Hex("FF FF FF FF 7F")), ReadFailure},
        {"HugeStringLength", WithBody(Hex("00 01 03 81 00 FF FF FF FF 7F")), ReadFailure},
        {"HugeByteArray", WithBody(Hex("00 01 03 A0 11 FF 00 00 00 10")), ReadFailure},
        {"HugeWideString", WithBody(Hex("00 01 03 08 FF 00 00 00 01")), ReadFailure},
        {"HugeNameCount", Header + Hex("FF FF FF FF 7F 05 23 74 65 78 74"), ReadFailure},
        {"TableWithoutTheStartingNames", Header + Hex("01 01 61 90 00 00 00 00"), BadNameTable},
        {"StartingNamesOutOfOrder", Header + Hex("05 03 78 6D 6C") + StartingNames.substr(0, 36), BadNameTable},
        {"EmptyName", Header + Hex("06") + StartingNames + Hex("00 90 00 00 00 00"), BadNameTable},
        {"NameHeldTwice", Header + Hex("07") + StartingNames + Hex("01 61 01 61 90 00 00 00 00"), BadNameTable},
        {"ThousandsOfEmptyNames", Header + Hex("8F A0") + std::string(4096, '\0'), BadNameTable},
        {"NoBuckets", Header + Hex("05") + StartingNames + Hex("00 00 00 00"), BadNameTable},
        {"MillionsOfBuckets", Header + Hex("05") + StartingNames + Hex("FF 00 00 00 10 00 00 00"), BadNameTable},
        {"BucketIndexPastTheBuckets", Header + Hex("05") + StartingNames + Hex("90 00 01 90 00 01 00 00 00 00"),
         BadNameTable},
        {"IdInABucketPastTheNames", Header + Hex("05") + StartingNames + Hex("90 00 01 00 01 05 00 00 00"),
         BadNameTable},
        {"HugeBucketLength", Header + Hex("05") + StartingNames + Hex("90 00 01 00 FF FF FF FF 7F"), ReadFailure},
        {"TableCutOff", Header + table.substr(0, 30), ReadFailure},
    };
    for (const Case& c : cases) {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument();
        // The watch starts after the document is made, so it measures the load and not the setup.
        AnsiXmlTest::TAllocationWatch watch;
        EXPECT_EQ(FailureOf([&] { doc->LoadFromString(c.Input); }), c.Error) << c.Name;
        EXPECT_LT(watch.Largest(), 200u * 1024) << c.Name;  // nothing sized by the claims
    }
}

// n elements nested in one another, as binary XML of a fresh table.
std::string NestedBinary(int n) {
    // For n = 2 this gives 00 01, then 01 05 00 00 01 for the outer element and 01 05 00 00 00 for
    // the inner. Only the innermost has a child count of 0.
    std::string body = Hex("00 01");
    for (int i = 0; i < n; ++i)
        body += Hex("01 05 00 00") + (i + 1 < n ? Hex("01") : Hex("00"));
    return WithBody(body);
}

TEST(BinaryXml, NestingIsBoundedLikeTheTextReader) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    // The bound itself is still allowed, and one level more is refused.
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(NestedBinary(MaxNestingDepth)); }), "");
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(NestedBinary(MaxNestingDepth + 1)); }), TooDeep);
    // What the failed load kept is no deeper than the bound, so it saves.
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(doc->BinaryString()); }), "");
    // Writing text also has to cope with a tree as deep as the bound.
    EXPECT_EQ(FailureOf([&] { (void)doc->Xml(); }), "");
    // An instruction inside the deepest element, as the text reader takes it.
    std::string text;
    for (int i = 0; i < MaxNestingDepth; ++i)
        text += "<d>";
    // The instruction lies one level below the deepest element and is still accepted, so the bound
    // counts the elements above it.
    text += "<?pi data?>";
    for (int i = 0; i < MaxNestingDepth; ++i)
        text += "</d>";
    doc->LoadFromString(text);
    std::string binary = doc->BinaryString();
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(binary);
    EXPECT_EQ(back->Xml(), doc->Xml());
    // An instruction in that instruction's body is refused before it is made.
    std::string body = Hex("00 01");
    for (int i = 0; i < MaxNestingDepth; ++i)
        body += Hex("01 05 00 00 01");
    // The outer instruction claims one child, and that child is the second instruction.
    body += Hex("07 04 00 00 01") + Hex("07 04 00 00 00");
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(WithBody(body)); }), TooDeep);
    // The tree left by the refused load can still be saved, so the node that was too deep is not
    // in it.
    EXPECT_EQ(FailureOf([&] { (void)doc->BinaryString(); }), "");
    // Far past the bound the result is the same message, so the depth of the input does not decide
    // how deep the reader goes.
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(NestedBinary(100000)); }), TooDeep);
}

// A stream of the given size: the worked example, then zeros.
class TLargeStream final : public TXmlStream {
public:
    // The content is computed from the position, so a stream of 2 GiB costs no memory.
    explicit TLargeStream(int64_t size) : Size_(size) {}
    int64_t Size() override { return Size_; }
    int64_t Position() override { return Position_; }
    void SetPosition(int64_t position) override { Position_ = position; }
    size_t Read(void* buffer, size_t count) override {
        // The smaller of the two is taken in 64 bits, because what is left may not fit a size_t
        // everywhere. At the end of the stream the result is 0.
        auto n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), Size_ - Position_));
        auto* out = static_cast<char*>(buffer);
        for (size_t i = 0; i < n; ++i) {
            int64_t at = Position_ + static_cast<int64_t>(i);
            out[i] = at < static_cast<int64_t>(WorkedExample.size()) ? WorkedExample[static_cast<size_t>(at)] : '\0';
        }
        Position_ += static_cast<int64_t>(n);
        return n;
    }
    // The stream is only read from, so it takes no bytes.
    size_t Write(const void*, size_t) override { return 0; }

private:
    int64_t Size_;
    int64_t Position_ = 0;
};

TEST(BinaryXml, InputsOf2GiBOrMoreAreRefused) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    // The largest size allowed. The zeros after the example are trailing bytes, so the tree is the
    // usual one.
    TLargeStream largest(MaxInputSize);
    doc->LoadFromStream(largest);
    EXPECT_EQ(DumpTree(*doc), "#document\n  E a [x=\"1\"]\n");
    // One byte more is refused because of the size alone: the content at the front is the same.
    TLargeStream tooLarge(MaxInputSize + 1);
    EXPECT_EQ(FailureOf([&] { doc->LoadFromStream(tooLarge); }),
              "Ошибка чтения двоичного XML: объём данных не меньше 2 ГБ");
}

// Each level claims a million children, more than the bytes left can hold
// beside what the levels above them await.
TEST(BinaryXml, NestedClaimsReserveOnlyWhatTheBytesLeftCanBack) {
    std::string body = Hex("00 01");
    // FF 40 42 0F 00 is the long form of 1000000. At two bytes for the smallest child, that is
    // more than the megabyte that follows could hold.
    for (int i = 0; i < 255; ++i)
        body += Hex("01 05 00 00 FF 40 42 0F 00");
    // After the last level the reader meets a zero where a node type belongs, and this ends the
    // load with BadNodeType.
    const std::string input = WithBody(body) + std::string(1 << 20, '\0');
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    AnsiXmlTest::TAllocationWatch watch;
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(input); }), BadNodeType);
    // The total is checked and not the largest block. Half a million slots might pass at one
    // level, but the same at each of 255 levels would be over 130 million.
    EXPECT_LT(watch.Total(), 8u << 20);  // room for at most one child per two bytes, in all levels together
}

// The names are found through the names themselves, whatever the stored
// buckets hold; the buckets stay as stored for the next save.
TEST(BinaryXml, NamesAreFoundWhateverTheStoredBucketsHold) {
    // The table announces 4096 buckets and none filled, although it holds seven names.
    const std::string input = Header + Hex("07") + StartingNames + Hex("01 61 01 78") + Hex("90 00 00") +
                              Hex("00 01 01 05 00 01 06 81 00 01 31 00");
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString(input);
    // A lookup that trusted the buckets would miss a and give it a new id, 7, in place of 5.
    EXPECT_EQ(doc->NameTable()->NameToId("a"), 5);
    EXPECT_EQ(doc->NameTable()->NameToId("x"), 6);
    EXPECT_EQ(doc->DocumentElement()->GetAttribute("x", ""), "1");
    EXPECT_EQ(doc->DocumentElement()->SelectNodes("a")->Count(), 0);
    // Had the load or the lookups filled the buckets, the saved block would be longer than the one
    // read.
    EXPECT_EQ(ToHex(doc->BinaryString()), ToHex(input));
}

// Millions of names in 4096 buckets: the binary form is the one that the
// bucket rule gives, and a table read back finds every name again.
TEST(BinaryXml, ATableOfManyNamesKeepsTheStoredBucketRule) {
    XmlPtr<IXmlDocument> doc = FreshDocument("<a/>");
    // Spread over 4096 buckets this is about 49 names in each, so the order within a bucket is put
    // to the test.
    const int32_t count = 200000;
    for (int32_t i = 0; i < count; ++i)
        doc->NameTable()->NameToId("n" + std::to_string(i));
    auto& table = static_cast<TXmlNameTable&>(*doc->NameTable()->ImplementingObject());
    for (int32_t b = 0; b < table.BucketCount(); ++b) {
        const TNameIndexArray& bucket = table.Bucket(b);
        for (size_t i = 0; i < bucket.size(); ++i) {
            // The rule has two parts: a name belongs to the bucket given by its hash modulo 4096,
            // and the ids in a bucket rise, which is the order in which the names were added.
            EXPECT_EQ(TXmlNameTable::Hash(table.Name(bucket[i])) % 4096, static_cast<uint32_t>(b));
            if (i > 0) {
                EXPECT_LT(bucket[i - 1], bucket[i]);
            }
        }
    }
    const std::string binary = doc->BinaryString();
    XmlPtr<IXmlDocument> back = CreateXmlDocument();
    back->LoadFromString(binary);
    // Steps of 997 sample 201 names from the whole range and keep the test short.
    for (int32_t i = 0; i < count; i += 997)
        EXPECT_EQ(back->NameTable()->NameToId("n" + std::to_string(i)),
                  doc->NameTable()->NameToId("n" + std::to_string(i)));
    // This comes after the lookups on purpose: a name that was not found and added anew would
    // change the bytes.
    EXPECT_EQ(back->BinaryString(), binary);
}

TEST(BinaryXml, BucketCountIsBoundedByTheDefaultOrTheNames) {
    // Five names are far fewer than 4096, so the default count is the bound for the first three
    // loads. The zeros after the bucket count mean no filled buckets and an empty document.
    const std::string names = Header + Hex("05") + StartingNames;
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(names + Hex("90 00 00 00 00")); }), "");            // 4096
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(names + Hex("90 01 00 00 00")); }), BadNameTable);  // 4097
    EXPECT_EQ(FailureOf([&] { doc->LoadFromString(names + Hex("01 00 00 00")); }), "");               // 1
    // A table of more names may have as many buckets as names.
    for (int32_t extra : {0, 1}) {
        XmlPtr<IXmlDocument> big = CreateXmlDocument("", "", "", CreateNameTable(6000));
        // With the five starting names the table holds 6000 names when extra is 0, as many as its
        // buckets. When extra is 1 it holds 5999, and the same 6000 buckets are one too many.
        for (int32_t i = 5; i < 6000 - extra; ++i)
            big->NameTable()->NameToId("n" + std::to_string(i));
        std::string binary = big->BinaryString();
        EXPECT_EQ(FailureOf([&] { doc->LoadFromString(binary); }), extra == 0 ? "" : BadNameTable) << extra;
    }
}

TEST(BinaryXml, SaveBinaryReplacesTheFileAndLoadReadsItBack) {
    // Declared first and so destroyed last, after the file stream below has closed. Windows does
    // not normally let an open file be deleted.
    const AnsiXmlTest::TTempFolder folder;
    const std::string path = (folder.Path() / "binary-save.xml").string();
    XmlPtr<IXmlDocument> doc = FreshDocument("<a x=\"1\"/>");
    doc->SaveBinary(path, 0);
    // The load is not told the format and has to recognise the signature in the file.
    XmlPtr<IXmlDocument> back = LoadXmlDocument(path);
    EXPECT_EQ(DumpTree(*back), "#document\n  E a [x=\"1\"]\n");
    // The raw bytes are compared as well, since a load that succeeds does not prove that the file
    // has exactly this form.
    TXmlFileStream file(path, TXmlFileStream::Mode::OpenRead);
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(ToHex(bytes), ToHex(WorkedExample));
}

}  // namespace
