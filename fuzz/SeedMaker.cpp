// Writes the hand-made seeds of every fuzz target into fuzz/corpus/<target>/
// as files named seed-<what>: XML texts valid and broken, binary XML made by
// the library from several documents with several options words, cut and
// damaged binary files, chat files, the sample client's files, and editing
// scripts.
//
// Usage: fuzz-seed-maker FUZZ_FOLDER CLIENT_FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "EditingScript.h"
#include "FuzzSupport.h"
#include "binary/BinaryXml.h"
#include "support/BinaryBytes.h"

using namespace AnsiXml;
using AnsiXmlTest::NameTableOf;
using AnsiXmlTest::Packed;
using namespace DolmenFuzz;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// ---- Files ----

// The bytes of a file.
std::string ReadBytes(const fs::path& path) {
    // Binary mode keeps CR LF pairs and other control bytes as they are in the file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes seed-<name> into the folder.
void WriteSeed(const fs::path& folder, std::string_view name, std::string_view bytes) {
    // An existing folder is no error here, so the maker can run again over a filled corpus.
    fs::create_directories(folder);
    // A seed of the same name is replaced, so names must differ within one target's folder, or the
    // later seed wins.
    std::ofstream out(folder / ("seed-" + std::string(name)), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// ---- XML texts ----

// A named text seed.
struct TTextSeed {
    std::string Name;  // the file name after "seed-"
    std::string Text;  // the bytes
};

// n nested elements d, with a text in the innermost.
std::string Nested(int n) {
    // Nested(2) gives "<d><d>x</d></d>", and Nested(0) gives the bare text "x".
    std::string text;
    for (int i = 0; i < n; ++i)
        text += "<d>";
    text += "x";
    for (int i = 0; i < n; ++i)
        text += "</d>";
    return text;
}

// The texts: every construct, its limits and its failures. Cyrillic is
// written in UTF-8 here and stored in windows-1251.
std::vector<TTextSeed> TextSeeds() {
    // Some entries depend on how they are spelled. The "?\?>" in instructions keeps the compiler
    // from seeing a trigraph. The s suffix on nul-bytes keeps the bytes after the first NUL, which
    // a plain literal would lose. In references, 4294967361 is 2 to the power 32 plus 65, so a
    // 32-bit sum would wrap round to 65, the letter A. The nesting seeds stand one below, at and
    // one above 256 levels.
    return {
        {"empty", ""},
        {"declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root/>"},
        {"declaration-single-quotes", "<?xml version='1.0' encoding='windows-1251' ?><r a='1'/>"},
        {"declaration-unclosed", "<?xml version=\"1.0\" ?"},
        {"instructions", "<?foo bar?><?foo?><?xml-stylesheet href=\"a.xsl\"?><?XML x?><r><?p q?\?></r>"},
        {"comments", "<!-- note --><r><!--a---><!----><!--- -- --></r>"},
        {"comment-unclosed", "<r><!-- a -- b -"},
        {"cdata", "<r><![CDATA[x < & > y]]><![CDATA[a]]]><![CDATA[]>b]]><![CDATA[]]]]></r>"},
        {"cdata-unclosed", "<r><![CDATA[abc]]"},
        {"cdata-bad-start", "<r><![CDAT[x]]></r>"},
        {"references", "<r a=\"&lt;&gt;&amp;&quot;&apos;\">&#1025;&#x41;&#65;&#256;&#0;&#xFF;&#4294967361;</r>"},
        {"reference-capital-x", "<r>&#X41;</r>"},
        {"reference-unknown", "<r>&nbsp;</r>"},
        {"reference-no-semicolon", "<r>&amp </r>"},
        {"reference-no-digits", "<r a=\"&#;\"/>"},
        {"reference-at-end", "<r>&"},
        {"reference-hash-at-end", "<r>&#"},
        {"doctype", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>"},
        {"doctype-wrong", "<!ELEMENT x><r/>"},
        {"comment-wrong", "<!-x"},
        {"attributes", "<r a=\"1\"b='2' c = \"3\" a=\"4\" d=\"\t\r\n'\" e='\"'/>"},
        {"attribute-unquoted", "<r a=1/>"},
        {"attribute-less-than", "<r a=\"x<y\"/>"},
        {"attribute-cut", "<r a"},
        {"attribute-no-value", "<r a="},
        {"attribute-unclosed", "<r a=\""},
        {"end-tag-other", "<a></b>"},
        {"end-tag-missing", "<a>"},
        {"end-tag-longer", "<a></ab>"},
        {"end-tag-blank", "<a>x</a  ><b></b\t>"},
        {"end-tag-at-top", "<a>text</a></b>more"},
        {"less-than-last", "<a/><"},
        {"less-than-last-inside", "<a><"},
        {"element-bad-char", "<a\"/>"},
        {"element-cut", "<a"},
        {"element-digit", "<1a/>"},
        {"element-name-chars", "<_a.b-c:d/><a:b/>"},
        {"empty-element-slash-x", "<a/x"},
        {"whitespace", "<r>\r\n\t<a/>\r\n</r>\r\n"},
        {"text-blanks", "<r> x </r>"},
        {"text-line-breaks", "<r>a\r\nb<c/>d\n</r>"},
        {"byte-order-mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>"},
        {"cyrillic", Utf8ToCp1251("<корень имя=\"значение\">текст Ёё<ёлка/></корень>")},
        {"high-bytes", "<r a=\"\x80\x98\xFF\">\x98\xA0\xAD\xFF<!--\x81--><![CDATA[\x82]]></r>"},
        {"nul-bytes", "<r a=\"\0\">\0</r>\0"s},
        {"signature-as-text", "< binary-xml >"},
        {"nesting-255", Nested(255)},
        {"nesting-256", Nested(256)},
        {"nesting-257", Nested(257)},
        {"long-name", "<" + std::string(100, 'n') + " " + std::string(70, 'a') + "=\"" + std::string(90, 'v') + "\">" +
                          std::string(130, 't') + "&amp;" + std::string(70, 't') + "</" + std::string(100, 'n') + ">"},
        {"client-like",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root a='1'>\r\n\t<item id=\"x\" name=\"a &amp; "
         "b\"></item>\r\n\t<item id=\"y\">text</item>\r\n\t<!-- note -->\r\n\t<group>\r\n\t\t<sub/>\r\n\t</group>\r\n"
         "</root>"},
    };
}

// ---- Binary XML ----

// The bytes after the signature, which the binary targets put back.
std::string AfterSignature(const std::string& binary) {
    // The binary targets put the signature in front themselves, so a seed that kept it would carry
    // it twice. The argument must be at least as long as the signature, or substr throws.
    return binary.substr(BinaryXmlSignature.size());
}

// A document read from text on a name table of the given size.
XmlPtr<IXmlDocument> FromText(std::string_view text, int32_t buckets) {
    // Whitespace is not kept. Text that does not parse raises EXmlError, which nothing in this
    // program catches, so callers pass well-formed text and the broken texts of TextSeeds stay out
    // of here.
    XmlPtr<IXmlDocument> document = NewDocument(false, buckets);
    ParseString(DocumentObject(document), text);
    return document;
}

// A document holding a value of every kind: in attributes, as an element's
// stored value and as text nodes.
XmlPtr<IXmlDocument> EveryKind() {
    // The bucket count is small to keep the saved form short, as the table's buckets are part of
    // it. The document is built through the interfaces because XML text alone could not set the
    // kinds of its values.
    XmlPtr<IXmlDocument> document = NewDocument(false, 7);
    XmlPtr<IXmlElement> root = document->AppendElement("values");
    // The unsigned values lie beyond the signed range of their width: 200 is over 127, 65000 over
    // 32767 and 4000000000 over 2147483647. A reader that takes the wrong sign therefore gives a
    // different number. The last entry is a byte array of no bytes, next to one that holds some.
    const XmlValue values[] = {
        XmlValue(),
        XmlValue::MakeNull(),
        XmlValue::FromInt8(-8),
        XmlValue::FromUInt8(200),
        XmlValue::FromInt16(-16000),
        XmlValue::FromUInt16(65000),
        XmlValue::FromInt32(-2000000000),
        XmlValue::FromUInt32(4000000000u),
        XmlValue::FromInt64(-9000000000000000000),
        XmlValue::FromFloat32(1.5f),
        XmlValue::FromFloat64(-0.000123),
        XmlValue::FromCurrency(123456789),
        XmlValue::FromDateTime(45000.75),
        XmlValue::FromBoolean(true),
        XmlValue::FromBooleanBits(2),
        XmlValue::FromString(Utf8ToCp1251("строка")),
        XmlValue::FromWideString(u"wide \u0401"),
        XmlValue::FromByteArray("\x01\x02\xFF"),
        XmlValue::FromByteArray(""),
    };
    // The index ties a value to its name: the 19 values get v0 to v18, so a value that is added in
    // the middle renames those after it.
    int index = 0;
    for (const XmlValue& value : values) {
        std::string name = "v" + std::to_string(index++);
        // The value goes into three places in turn: an attribute of the root, the stored value of
        // a child element of the same name, and a text node.
        root->SetVarAttribute(name, value);
        root->AppendElement(name)->SetNodeValue(value);
        root->AppendText("t")->SetNodeValue(value);
    }
    // The text holds "]]>", which ends a CDATA section in XML text, so a parsed document could not
    // have it inside one section. The binary form has to carry it all the same.
    root->AppendCDATA("c]]>d");
    root->AppendComment(Utf8ToCp1251("комментарий"));
    root->AppendProcessingInstruction("pi", "data");
    return document;
}

// The document in binary form with an options word.
std::string SavedWith(const XmlPtr<IXmlDocument>& document, uint32_t options) {
    // BinaryString takes no options word, so a form with options goes through a stream. The bytes
    // returned still begin with the signature, and the callers here pass them on to
    // AfterSignature.
    TXmlStringStream stream;
    document->SaveBinaryToStream(stream, options);
    return stream.Data();
}

// Binary seeds: the bytes after the signature, named.
std::vector<TTextSeed> BinarySeeds(const fs::path& client) {
    std::vector<TTextSeed> seeds;
    // Turns one document into two seeds, name and name-wide, so that both string forms of the same
    // content are in the corpus. It appends to seeds by reference, so the order of the calls is
    // the order of the seeds.
    auto add = [&](const std::string& name, const XmlPtr<IXmlDocument>& document) {
        seeds.push_back({name, AfterSignature(document->BinaryString())});
        seeds.push_back({name + "-wide", AfterSignature(SavedWith(document, BinaryWideStrings))});
    };
    // The documents below use different bucket counts on purpose or by need: 1, 7, 16, 61, 3 and
    // 4096. The bucket part of the name table thus differs in length from seed to seed, from a
    // single bucket up to the count that a binary load gives.
    add("empty", NewDocument(false, 1));
    add("every-kind", EveryKind());
    add("declaration", FromText("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r a=\"1\"><b/>x</r>", 16));
    add("cyrillic", FromText(Utf8ToCp1251("<корень имя=\"значение\">текст<![CDATA[ё]]><!--ё--></корень>"), 61));
    // Nesting at 256 levels needs just one name, d, beyond the starting ones, so three buckets are
    // plenty.
    add("nesting-256", FromText(Nested(256), 3));
    // The client folder must hold this chat file in well-formed XML. It is parsed here, while
    // ChatSeeds' companion in main takes its raw bytes.
    XmlPtr<IXmlDocument> chat = FromText(ReadBytes(client / "data/interface/new/chat.xml"), 4096);
    add("client-chat", chat);
    // This options word sets every bit but the lowest, so the reader meets bits that the other
    // seeds leave clear.
    seeds.push_back({"client-chat-options-high-bits", AfterSignature(SavedWith(chat, 0xFFFFFFFEu))});

    // Damaged forms of a small valid one.
    const std::string good = AfterSignature(FromText("<r a=\"1\"><b>x</b></r>", 5)->BinaryString());
    // The options word takes four bytes, as TableOf writes it, so two bytes end in the middle of
    // it.
    seeds.push_back({"cut-in-header", good.substr(0, 2)});
    // Four bytes of options word and one of name count leave seven bytes, so the input ends among
    // the names.
    seeds.push_back({"cut-in-names", good.substr(0, 12)});
    // This offset is worked out from the size of this one document. When its text or its five
    // buckets change, check that the cut still falls among the buckets.
    seeds.push_back({"cut-in-buckets", good.substr(0, good.size() / 2 + 8)});
    // Here the header and the name table are whole, and the loss of the last three bytes is met in
    // the body alone. The nodes read before that point stay in the document.
    seeds.push_back({"cut-in-body", good.substr(0, good.size() - 3)});
    // These bytes follow a complete document, so they test what a loader does with input left over
    // after the body.
    seeds.push_back({"trailing-bytes", good + "\x01\x02\x03"});
    // The s suffix matters: the pattern holds a NUL byte, and a plain literal would end there
    // after two bytes. Searching from the end finds the record in the body and not a chance match
    // in the name table before it. The two seeds below index from this position, so the pattern
    // must change along with the text of the small document.
    const size_t textRecord = good.rfind("\x03\x81\x00\x01x"s);  // type byte, kind String, "x"
    std::string badKind = good;
    // The kind byte comes second in the record. Overwriting it in place leaves the other bytes
    // where they were, so loading goes wrong at this record and not before.
    badKind[textRecord + 1] = '\x09';
    seeds.push_back({"bad-kind", badKind});
    std::string badType = good;
    // Offset 0 of the record is the node type, changed from 3 to 2. The change is made on a fresh
    // copy, so this seed does not also carry the bad kind.
    badType[textRecord] = '\x02';
    seeds.push_back({"bad-node-type", badType});
    std::string negative = good;
    // The name count starts at offset 4, straight after the options word. It fills one byte here,
    // for the five starting names and r, a and b, and five bytes of 0xFF take its place, which
    // moves the rest four bytes along.
    negative.replace(4, 1, "\xFF\xFF\xFF\xFF\xFF");
    seeds.push_back({"negative-name-count", negative});
    return seeds;
}

// ---- Hostile inputs ----

// The options word 0 and a name table of the five starting names and the
// given others.
std::string TableOf(const std::vector<std::string>& names) {
    // The result ends where the document's body begins, so callers append the body's counts and
    // nodes themselves. The given names get the ids from 5 on, after the starting ones at 0 to 4.
    return std::string(4, '\0') + NameTableOf(names);
}

// Small forms of the inputs that once took memory or time out of all
// proportion to their size: blank text and references to blanks that a
// window's end cuts, a long document type, attributes past the readers'
// index with duplicates, many names.
std::vector<TTextSeed> HostileTextSeeds() {
    // The first element carries 43 attributes with 40 different names: a0 to a39, each with its
    // own number as value, and then three repeats.
    std::string attributes = "<r";
    for (int i = 0; i < 40; ++i)
        attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // The repeats hit the first, the last and a middle name, one of them with a reference in its
    // value. The second element uses a1 again, where it is no repeat, so state left over from the
    // first element would show.
    attributes += " a0=\"again\" a39=\"last\" a17=\"&lt;\"/><r a1='x'/>";
    // The 400 names, n0 to n399, are all different, so each element adds one to the name table.
    std::string names = "<r>";
    for (int i = 0; i < 400; ++i)
        names += "<n" + std::to_string(i) + "/>";
    names += "</r>";
    // One round is 11 bytes: five for the first reference, four for the second and two for the
    // line end. The 300 rounds make 3300 bytes of blank text, far more than the largest buffer of
    // 64 bytes that main picks for xml-reader.
    std::string references = "<r>";
    for (int i = 0; i < 300; ++i)
        references += "&#32;&#9;\r\n";
    // Markup follows the blanks directly, so the whole run turns out to be blank. In
    // hostile-blanks-then-text, by contrast, an x at the end makes a long blank run part of a real
    // text.
    references += "<a/></r>";
    // The run after the markup is made of NUL bytes, not spaces. It is built as a std::string of
    // given length, so joining it keeps all 6000.
    return {
        {"hostile-blanks-then-text", "<r>" + std::string(3000, ' ') + "\t\r\n&#32;&#x9; x&lt;</r>"},
        {"hostile-blank-references", references},
        {"hostile-blanks-after-markup", "<r/>" + std::string(6000, '\0')},
        {"hostile-long-doctype", "<!DOCTYPE r [" + std::string(4000, 'x') + "]><r/>"},
        {"hostile-many-attributes", attributes},
        {"hostile-many-names", names},
    };
}

// The binary forms: name tables of empty names, names held twice and many
// buckets, counts that the bytes left cannot back at nested levels, and an
// element of attributes past the index, duplicates among them.
std::vector<TTextSeed> HostileBinarySeeds() {
    // After the table come the document's attribute count, 0, and its child count, 1.
    std::string nested = TableOf({"a"}) + Packed(0) + Packed(1);
    // Each round opens an element, type byte 1, named by id 5, which is "a", with no attributes
    // and a claim of 4000 children. The next round is its first child, so the 30 levels together
    // claim 120000 children.
    for (int i = 0; i < 30; ++i)
        nested += "\x01" + Packed(5) + Packed(0) + Packed(0) + Packed(4000);
    // The innermost claim of 4000 is smaller than the 4096 bytes left, so it looks possible on its
    // own. The claims of the levels together are not.
    nested += std::string(4096, '\0');
    std::vector<std::string> names;
    // The names a0 to a19 take the ids 5 to 24, which are the ids that the attribute list below
    // uses.
    for (int i = 0; i < 20; ++i)
        names.push_back("a" + std::to_string(i));
    // The last number, 23, is the attribute count and must match the length of the id list below:
    // the 20 ids from 5 to 24 and three repeats.
    std::string attributes = TableOf(names) + Packed(0) + Packed(1) + "\x01" + Packed(5) + Packed(0) + Packed(23);
    // The repeats at the end name the first, the last and a middle attribute again. A count of 23
    // with 20 different names makes the reader deal with them late, after the other attributes are
    // in.
    for (int id : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 5, 24, 12})
        attributes += Packed(id) + "\x81" + Packed(0) + Packed(1) + static_cast<char>('a' + id % 26);
    // The element has no children, and this zero count closes it.
    attributes += Packed(0);
    // This table is written by hand, since TableOf would put the five starting names in front.
    std::string emptyNames(4, '\0');
    // An empty name is one zero byte, its length, so 3000 names take 3000 bytes. The input ends
    // there, before any bucket.
    emptyNames += Packed(3000) + std::string(3000, '\0');
    // Both names are "a", under the ids 5 and 6, and the two zeros make an empty body.
    // CheckNameTable fails on a table that keeps both.
    std::string twice = TableOf({"a", "a"}) + Packed(0) + Packed(0);
    std::string buckets = TableOf({});
    // The last three bytes of the table block give way to a count of 5000 buckets for five names.
    // The offset depends on how NameTableOf ends a table without further names, so a change there
    // calls for a change here.
    buckets.replace(buckets.size() - 3, 3, Packed(5000) + Packed(0));  // more buckets than names
    // These two zeros are the counts of a document with no attributes and no children.
    buckets += Packed(0) + Packed(0);
    // The document claims 4000 children of its own, on one level, unlike the nested claims above.
    std::string claims = TableOf({}) + Packed(0) + Packed(4000);
    // A record here is the type byte 3 and a zero byte. Its length is given because the zero would
    // otherwise end the literal after one byte. The 40 records make 80 bytes.
    for (int i = 0; i < 40; ++i)
        claims += std::string("\x03\x00", 2);
    // With the 80 bytes before them, these zeros leave more than one byte for each of the 4000
    // claimed children. The claim thus passes a test of one byte per child, although just 40
    // records begin with a node type.
    claims += std::string(4000, '\0');
    return {
        {"hostile-nested-claims", nested},     {"hostile-attributes-past-the-index", attributes},
        {"hostile-empty-names", emptyNames},   {"hostile-name-twice", twice},
        {"hostile-too-many-buckets", buckets}, {"hostile-claim-per-byte", claims},
    };
}

// ---- Chat files ----

// Chat files: the line ends, the quotes and the short files of the edit.
std::vector<TTextSeed> ChatSeeds() {
    // The head is exactly two lines, so whatever a seed appends to it starts on the third line,
    // the one that the edit looks at.
    const std::string head = "<?xml version=\"1.0\"?>\r\n<interface>\r\n";
    // The expected results follow from EditedLine in the chat-line target. In single-quotes the
    // first double quotes after the mark belong to a, so a becomes "0" and b stays "1". In
    // no-closing-quote both ones up to the line's end are cleared. In elsewhere the third line is
    // empty, so nothing is written. In line-ends the LF and CR after c are two line ends, with an
    // empty line between them. The s suffix on the nul seeds keeps the bytes after the NUL.
    return {
        {"empty", ""},
        {"one-line", "<p transparent=\"1\"/>"},
        {"two-lines", "a\r\n<p transparent=\"1\"/>\r\n"},
        {"three-lines-no-end", head + "<p transparent=\"1\"/>"},
        {"value-11", head + "\t<panel y=\"1\" transparent=\"11\" alpha=\"1\">\r\n</interface>\r\n"},
        {"value-true", "a\nb\n<p transparent=\"true\"/>\nx\n"},
        {"single-quotes", head + "<p transparent='1' a=\"1\" b=\"1\"/>\r\n"},
        {"no-closing-quote", head + "<p transparent=\"1 1"},
        {"twice", head + "<p transparent=\"1\" transparent=\"1\"/>\r\n"},
        {"line-ends", "a\rb\n<p transparent=\"1\">\r\nc\n\rd"},
        {"empty-lines", "\r\n\r\n<p transparent=\"1\">"},
        {"nul", head + "<p transparent=\"1\"/>\r\n</i>\0\r\ngarbage\r\n"s},
        {"nul-early", "a\r\n\0b\r\n<p transparent=\"1\"/>\r\n"s},
        {"elsewhere", "<p transparent=\"1\">\n<q Transparent=\"1\" transparent =\"1\">\n\ntransparent=\"1\"\n"},
        {"cyrillic", head + Utf8ToCp1251("<p title=\"Чат\" transparent=\"1\"/> <!-- ё -->\n")},
    };
}

// ---- Editing scripts ----

// One operation of an editing script and its operand bytes.
struct TEditStep {
    // The value of the operation is the byte written, so reordering TEditOp changes what saved
    // scripts mean.
    TEditOp Op;
    // Number and order must be those listed for the operation in TEditOp.
    std::vector<uint8_t> Operands;
};

// Joins the steps without lengths or separators: AppendChild with operands 1 and 2 becomes the
// bytes 5, 1, 2. Nothing checks the number of operands, and one too few would make the next
// operation's byte be read as an operand and shift the rest of the script.
std::string Script(std::initializer_list<TEditStep> steps) {
    std::string bytes;
    for (const TEditStep& step : steps) {
        bytes += static_cast<char>(step.Op);
        for (uint8_t operand : step.Operands)
            bytes += static_cast<char>(operand);
    }
    return bytes;
}

// Scripts that each walk one road of the editing interfaces: a held node
// outliving its tree in the ways a tree lets go, a second parent, the own
// subtree refused, copies, moves between name tables, held lists, texts,
// attributes and loads. The operands: slots; the name indexes 0 a, 1 b,
// 2 item, 3 r; the kinds 0 element, 1 text, 2 CDATA, 3 comment, 4
// instruction; 8 for no node.
std::vector<TTextSeed> EditingSeeds() {
    using O = TEditOp;
    // This value means "no node" just where TEditOp says "ref". A plain node operand is taken
    // modulo the 8 slots, so 8 there would mean slot 0.
    constexpr uint8_t none = NodeSlots;
    // In NewDocument the root operand is 0 for none, so names are shifted by one: 4 makes a root
    // named r and 1 one named a. Elsewhere the name index counts from 0. In the first script,
    // AppendNew with 1, 2, 0, 2, 0 puts a new element item under the node in slot 1 and holds it
    // in slot 2. Name 4 in moved-to-another-table is the refused one past the four names, and 0xF6
    // in attributes is -10 as a signed byte. Slots keep what they hold until a step drops or
    // refills them.
    return {
        {"held-element-after-its-document", Script({{O::NewDocument, {0, 0, 4}},
                                                    {O::HoldDocument, {0, 0}},
                                                    {O::HoldChild, {0, 1, 1}},
                                                    {O::AppendNew, {1, 2, 0, 2, 0}},
                                                    {O::AppendNew, {2, 3, 1, 0, 1}},
                                                    {O::DropDocument, {0}},
                                                    {O::DropNode, {0}},
                                                    {O::SetAttribute, {2, 0, 1, 0}},
                                                    {O::NewDocument, {1, 0, 1}},
                                                    {O::MoveToDocument, {2, 1}},
                                                    {O::DropNode, {1}},
                                                    {O::Save, {1}},
                                                    {O::DropDocument, {1}},
                                                    {O::DropNode, {2}}})},
        {"held-deep-node-after-its-ancestors", Script({{O::NewDocument, {0, 0, 4}},
                                                       {O::HoldDocument, {0, 0}},
                                                       {O::HoldChild, {0, 1, 1}},
                                                       {O::AppendNew, {1, 1, 0, 0, 0}},
                                                       {O::AppendNew, {1, 1, 0, 1, 0}},
                                                       {O::AppendNew, {1, 1, 0, 2, 0}},
                                                       {O::AppendNew, {1, 2, 0, 3, 0}},
                                                       {O::AppendNew, {2, 3, 1, 0, 2}},
                                                       {O::DropNode, {0}},
                                                       {O::DropNode, {1}},
                                                       {O::HoldParent, {2, 4}},
                                                       {O::DropDocument, {0}},
                                                       {O::HoldParent, {2, 5}},
                                                       {O::DropNode, {4}},
                                                       {O::DropNode, {2}},
                                                       {O::DropNode, {3}}})},
        {"held-nodes-taken-out", Script({{O::NewDocument, {0, 0, 4}},
                                         {O::HoldDocument, {0, 0}},
                                         {O::HoldChild, {0, 1, 1}},
                                         {O::AppendNew, {1, 2, 0, 0, 0}},
                                         {O::AppendNew, {2, 3, 0, 1, 0}},
                                         {O::AppendNew, {1, 4, 0, 2, 0}},
                                         {O::AppendNew, {1, 5, 1, 0, 3}},
                                         {O::RemoveChild, {1, 2}},
                                         {O::Create, {0, 6, 0, 3, 0}},
                                         {O::ReplaceChild, {1, 6, 4}},
                                         {O::SetText, {1, 1}},
                                         {O::HoldParent, {3, 7}},
                                         {O::RemoveAllChildren, {2}},
                                         {O::MoveToDocument, {3, 0}},
                                         {O::MoveToDocument, {4, 0}}})},
        {"second-parent-keeps-its-link", Script({{O::NewDocument, {0, 0, 4}},
                                                 {O::HoldDocument, {0, 0}},
                                                 {O::HoldChild, {0, 1, 1}},
                                                 {O::AppendNew, {1, 2, 0, 0, 0}},
                                                 {O::AppendNew, {1, 3, 0, 1, 0}},
                                                 {O::AppendNew, {2, 4, 0, 2, 0}},
                                                 {O::AppendChild, {3, 4}},
                                                 {O::RemoveChild, {2, 4}},
                                                 {O::AppendChild, {2, 4}},
                                                 {O::AppendChild, {2, 4}},
                                                 {O::RemoveChild, {2, 4}},
                                                 {O::RemoveChild, {1, 2}},
                                                 {O::DropNode, {2}},
                                                 {O::HoldParent, {4, 5}},
                                                 {O::RemoveAllChildren, {3}},
                                                 {O::DropDocument, {0}},
                                                 {O::DropNode, {0}},
                                                 {O::DropNode, {1}}})},
        {"second-parent-on-another-table", Script({{O::NewDocument, {0, 0, 4}},
                                                   {O::NewDocument, {1, 2, 1}},
                                                   {O::HoldDocument, {0, 0}},
                                                   {O::HoldChild, {0, 1, 1}},
                                                   {O::AppendNew, {1, 2, 0, 2, 0}},
                                                   {O::SetAttribute, {2, 0, 1, 1}},
                                                   {O::HoldDocument, {1, 3}},
                                                   {O::HoldChild, {3, 1, 4}},
                                                   {O::AppendChild, {4, 2}},
                                                   {O::SelectNodes, {1, 2, 0}},
                                                   {O::SelectSingleNode, {1, 2, 5}},
                                                   {O::SetChildText, {1, 2, 2}},
                                                   {O::EnsureChild, {1, 2, 6}},
                                                   {O::DropDocument, {1}},
                                                   {O::DropNode, {3}},
                                                   {O::DropNode, {4}},
                                                   {O::Save, {0}}})},
        {"own-subtree-refused", Script({{O::NewDocument, {0, 0, 4}},
                                        {O::HoldDocument, {0, 0}},
                                        {O::HoldChild, {0, 1, 1}},
                                        {O::AppendChild, {1, 0}},
                                        {O::AppendChild, {1, 1}},
                                        {O::AppendNew, {1, 2, 0, 0, 0}},
                                        {O::InsertBefore, {2, 1, none}},
                                        {O::ReplaceChild, {2, 0, 2}},
                                        {O::AppendNew, {2, 3, 0, 1, 0}},
                                        {O::ReplaceChild, {3, 1, 3}},
                                        {O::MoveToDocument, {0, 0}},
                                        {O::AppendChild, {1, none}},
                                        {O::Save, {0}}})},
        {"copy-released", Script({{O::NewDocument, {0, 0, 0}},
                                  {O::LoadText, {0, 0}},
                                  {O::HoldDocument, {0, 0}},
                                  {O::CloneNode, {0, 1, 1}},
                                  {O::HoldChild, {1, 0, 2}},
                                  {O::HoldChild, {2, 3, 3}},
                                  {O::CloneNode, {2, 4, 0}},
                                  {O::DropNode, {1}},
                                  {O::DropNode, {2}},
                                  {O::AppendChild, {4, 3}},
                                  {O::MoveToDocument, {4, 0}}})},
        {"moved-to-another-table", Script({{O::NewDocument, {0, 0, 0}},
                                           {O::NewDocument, {1, 2, 2}},
                                           {O::LoadText, {0, 0}},
                                           {O::HoldDocument, {0, 0}},
                                           {O::HoldChild, {0, 0, 1}},
                                           {O::MoveToDocument, {1, 1}},
                                           {O::SetAttribute, {1, 2, 3, 1}},
                                           {O::RemoveAttribute, {1, 0, 1}},
                                           {O::DropDocument, {1}},
                                           {O::SelectNodes, {1, 4, 1}},
                                           {O::MoveToDocument, {1, 0}},
                                           {O::Save, {0}}})},
        {"held-lists-outlive-their-node", Script({{O::NewDocument, {0, 0, 0}},
                                                  {O::LoadText, {0, 0}},
                                                  {O::HoldDocument, {0, 0}},
                                                  {O::HoldChild, {0, 0, 1}},
                                                  {O::HoldChildList, {1, 0}},
                                                  {O::SelectNodes, {1, 0, 1}},
                                                  {O::DropDocument, {0}},
                                                  {O::DropNode, {0}},
                                                  {O::DropNode, {1}},
                                                  {O::DropList, {1}},
                                                  {O::DropList, {0}}})},
        {"texts-and-whitespace", Script({{O::NewDocument, {0, 0, 4}},
                                         {O::HoldDocument, {0, 0}},
                                         {O::HoldChild, {0, 1, 1}},
                                         {O::AppendNew, {1, 2, 3, 0, 3}},
                                         {O::AppendNew, {1, 3, 2, 0, 6}},
                                         {O::AppendNew, {1, 4, 4, 2, 5}},
                                         {O::SetKeepWhitespace, {0, 1}},
                                         {O::SetCDATA, {1, 6}},
                                         {O::SetChildText, {1, 0, 4}},
                                         {O::SetKeepWhitespace, {0, 0}},
                                         {O::LoadText, {0, 4}},
                                         {O::SetKeepWhitespace, {0, 1}},
                                         {O::LoadText, {0, 4}},
                                         {O::SetText, {0, 5}},
                                         {O::Save, {0}}})},
        {"attributes", Script({{O::NewDocument, {0, 1, 3}},
                               {O::HoldDocument, {0, 0}},
                               {O::HoldChild, {0, 1, 1}},
                               {O::SetAttribute, {1, 0, 1, 0}},
                               {O::SetAttribute, {1, 1, 4, 1}},
                               {O::SetIntAttribute, {1, 2, 0xF6, 0}},
                               {O::SetIntAttribute, {1, 0, 7, 1}},
                               {O::RemoveAttribute, {1, 1, 0}},
                               {O::SetAttribute, {0, 3, 2, 0}},
                               {O::CloneNode, {1, 2, 0}},
                               {O::RemoveAllAttributes, {1}},
                               {O::Save, {0}}})},
        {"every-load", Script({{O::NewDocument, {0, 0, 0}},
                               {O::LoadText, {0, 0}},
                               {O::LoadText, {0, 1}},
                               {O::LoadText, {0, 2}},
                               {O::LoadText, {0, 3}},
                               {O::LoadText, {0, 4}},
                               {O::LoadText, {0, 5}},
                               {O::SetKeepWhitespace, {0, 1}},
                               {O::LoadText, {0, 0}},
                               {O::LoadText, {0, 1}},
                               {O::LoadText, {0, 2}},
                               {O::LoadText, {0, 3}},
                               {O::Save, {0}},
                               {O::MakeNewDocument, {0, 2}},
                               {O::Save, {0}}})},
    };
}

}  // namespace

// ---- Entry ----

// Writes every seed.
int main(int argc, char** argv) {
    // Both folders are required. The usage error has its own exit code, 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FUZZ_FOLDER CLIENT_FOLDER\n", argv[0]);
        return 2;
    }
    // Seeds go into one folder per target below this one, and WriteSeed makes those that are not
    // there yet.
    const fs::path corpus = fs::path(argv[1]) / "corpus";
    const fs::path client = argv[2];

    std::vector<TTextSeed> texts = TextSeeds();
    // Takes the client's XML files at any depth. The standard leaves the order of this walk open,
    // so a file's place in texts, and with it the settings byte below, can differ between
    // machines.
    for (const auto& entry : fs::recursive_directory_iterator(client)) {
        // The extension is compared as written, so a file ending in ".XML" is passed over on
        // systems where names keep their case. The seed is named by the file name without folder
        // or extension.
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            texts.push_back({"client-" + entry.path().stem().string(), ReadBytes(entry.path())});
    }
    // The temporary vector lives until the loop ends, so its seeds can be moved out. They come
    // after the client's files, so their settings depend on how many of those there are.
    for (TTextSeed& seed : HostileTextSeeds())
        texts.push_back(std::move(seed));
    // The settings byte of xml-reader: buffers of 1 to 64 bytes, whitespace
    // kept or not, in turn; text-roundtrip reads each text both ways.
    const unsigned char bufferSizes[] = {1, 2, 3, 5, 8, 13, 31, 64};
    // The sizes repeat every 8 seeds and the whitespace choice every 3, so the 24 combinations all
    // come up once there are 24 texts.
    for (size_t i = 0; i < texts.size(); ++i) {
        // The low six bits hold the buffer size less one, so that 64 fits as 63, and bit 6 asks
        // for whitespace to be kept. Seed 0 gets 0 with bit 6, which is 64. Seed 3 gets 4 with bit
        // 6, which is 68. Seed 7 gets 63 and drops whitespace.
        const auto settings = static_cast<char>((bufferSizes[i % 8] - 1) | (i % 3 == 0 ? 64 : 0));
        WriteSeed(corpus / "xml-reader", texts[i].Name, settings + texts[i].Text);
        // The s suffix is needed: a plain "\x00" literal is an empty string, and the text's own
        // first byte would be taken for the settings.
        WriteSeed(corpus / "text-roundtrip", texts[i].Name, "\x00"s + texts[i].Text);
        // The suffix on the name keeps this seed from replacing the one written just before it.
        WriteSeed(corpus / "text-roundtrip", texts[i].Name + "-keep", "\x01"s + texts[i].Text);
    }
    // Built after the text seeds are written, so a client chat file that does not parse ends the
    // run with those already on disk.
    std::vector<TTextSeed> binaries = BinarySeeds(client);
    for (TTextSeed& seed : HostileBinarySeeds())
        binaries.push_back(std::move(seed));
    for (const TTextSeed& seed : binaries) {
        // Both binary targets put the signature in front of the same kind of input, so one seed
        // serves both unchanged and without a settings byte.
        WriteSeed(corpus / "binary-loader", seed.Name, seed.Text);
        WriteSeed(corpus / "binary-roundtrip", seed.Name, seed.Text);
    }
    std::vector<TTextSeed> chats = ChatSeeds();
    // The raw bytes of the client's file go in, not a parsed and saved form, because the edit
    // works on lines and line ends.
    chats.push_back({"client-chat", ReadBytes(client / "data/interface/new/chat.xml")});
    // The chat-line target takes its whole input as the file's content, so nothing is put in
    // front.
    for (const TTextSeed& seed : chats)
        WriteSeed(corpus / "chat-line", seed.Name, seed.Text);
    // A script starts directly with its first operation byte. A byte put in front would be run as
    // an operation itself and shift the operands.
    for (const TTextSeed& seed : EditingSeeds())
        WriteSeed(corpus / "xml-editing", seed.Name, seed.Text);
    return 0;
}
