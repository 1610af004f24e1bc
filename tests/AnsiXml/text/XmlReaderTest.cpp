// The XML text reader: every construct and failure, through the string source
// and the stream source (with buffers small enough to split every construct).
#include <gtest/gtest.h>

#include "AnsiXml/AnsiXml.h"
#include "model/XmlNodes.h"
#include "support/AllocationHooks.h"
#include "support/TreeDump.h"
#include "text/XmlReader.h"
#include "text/XmlSource.h"

namespace {

using namespace AnsiXml;
using AnsiXmlTest::DumpTree;

// What one parse leaves behind, in a form two sources can be compared by. The defaulted equality
// takes in all three fields, so a stream parse matches the string parse only if it builds the same
// tree, fails with the same message and stops at the same byte.
struct TParseResult {
    std::string Dump;   // the tree, also after a failure
    std::string Error;  // the failure's message, or empty
    // Stays -1 when nothing was thrown, which keeps a success apart from a failure at offset 0.
    int64_t Offset = -1;

    bool operator==(const TParseResult&) const = default;
    // googletest finds this by argument-dependent lookup and prints a mismatch as a readable tree
    // instead of raw bytes.
    friend void PrintTo(const TParseResult& r, std::ostream* os) {
        *os << "\n" << r.Dump << "error: " << r.Error << " at " << r.Offset;
    }
};

// Parses input into a fresh document through a string source (bufferSize 0)
// or a stream source with the given buffer.
TParseResult Parse(std::string_view input, bool keep, int32_t bufferSize) {
    // A new name table for each call, so that names met in one parse cannot influence the next
    // one.
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    // ReadXmlText fills the concrete document class, so the interface is taken back to its node
    // and cast down unchecked; this holds because the document was made by CreateXmlDocument just
    // above. The reference is valid only as long as doc holds the document.
    auto& object = static_cast<TXmlDocument&>(*ToNode(doc.Get()));
    TParseResult result;
    try {
        if (bufferSize == 0) {
            TXmlStrSource source(input);
            ReadXmlText(source, object, keep);
        } else {
            // The braces matter: with parentheses the line would declare a function taking a
            // std::string named input. The stream is declared before the source that reads from
            // it, so it is destroyed after it.
            TXmlStringStream stream{std::string(input)};
            TXmlStmSource source(stream, bufferSize);
            ReadXmlText(source, object, keep);
        }
    } catch (const EXmlError& error) {
        // Only EXmlError is turned into a result. Another exception leaves Parse and fails the
        // test that called it.
        result.Error = error.what();
        result.Offset = error.Offset();
    }
    // Dumped outside the try block, so that a failed parse also reports the nodes built before it
    // stopped.
    result.Dump = DumpTree(*doc);
    return result;
}

// One row of the table: an input, the whitespace flag, and the tree and message it must give. An
// offset is not listed; the sources are only required to agree on it, and the offset test further
// down checks exact values.
struct TReaderCase {
    const char* Name;
    std::string Input;
    bool Keep;
    // Written without the "#document" line and its level of indentation, which the test adds. Each
    // line must end in a line feed, the last one too.
    std::string Tree;   // children of the document, two blanks per level
    std::string Error;  // expected message, or empty
};

// An element of twenty attributes, then four of them again, one of each
// form (plain, blanks around "=", a reference, single quotes): the repeats
// take their first places.
std::string ManyAttributes() {
    std::string xml = "<r";
    for (int i = 0; i < 20; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // The repeated names are chosen on both sides of the sixteenth attribute: a2 and a3 are among
    // the first sixteen, a17 and a18 come after them, so both ways of finding an existing name are
    // used.
    return xml + " a2=\"x\" a17 = \"y\" a18=\"&lt;\" a3='z'/>";
}
std::string ManyAttributesTree() {
    std::string tree = "E r [";
    for (int i = 0; i < 20; ++i) {
        // The values the repeats leave behind, each at the attribute's first place: a2 reads "x"
        // instead of "2", and a18, written as a reference, reads "<". The other attributes keep
        // their own number as value.
        const char* repeat = i == 2 ? "x" : i == 17 ? "y" : i == 18 ? "<" : i == 3 ? "z" : nullptr;
        tree += (i > 0 ? " a" : "a") + std::to_string(i) + "=\"" + (repeat ? repeat : std::to_string(i)) + "\"";
    }
    return tree + "]\n";
}

// Every case gives the same tree and failure from every source.
const std::vector<TReaderCase>& ReaderCases() {
    // Built on the first call and kept for later ones. In the trees E is an element, T a text, C a
    // comment, D a CDATA section and P a processing instruction or the XML declaration; attributes
    // stand in brackets in document order. With Keep set, a place between two pieces of markup
    // gives a text node even when nothing is there, hence the T "" lines. A failure's tree holds
    // what had been read by then, so "<a" gives no element while "<a/x>" already gives E a.
    static const std::vector<TReaderCase> cases = {
        {"Empty", "", false, "", ""},
        {"ElementWithText", "<a>x</a>", false, "E a\n  T \"x\"\n", ""},
        {"EmptyElement", "<a/>", false, "E a\n", ""},
        {"EmptyElementBlank", "<a />", false, "E a\n", ""},
        {"StartEndPair", "<a></a>", false, "E a\n", ""},
        {"StartEndPairKept", "<a></a>", true, "T \"\"\nE a\n  T \"\"\n", ""},
        {"KeptBetweenMarkup", "<a><b/></a>", true, "T \"\"\nE a\n  T \"\"\n  E b\n  T \"\"\n", ""},
        {"WhitespaceDropped", "<r>\r\n\t<a/>\r\n</r>", false, "E r\n  E a\n", ""},
        {"WhitespaceKept", "<r>\r\n\t<a/>\r\n</r>", true,
         "T \"\"\nE r\n  T \"\\x0D\\x0A\\x09\"\n  E a\n  T \"\\x0D\\x0A\"\n", ""},
        {"TextKeepsItsBlanks", "<r> x </r>", false, "E r\n  T \" x \"\n", ""},
        {"NamedReferences", "<r>&lt;&gt;&amp;&quot;&apos;</r>", false, "E r\n  T \"<>&\"'\"\n", ""},
        {"CharacterReferences", "<r>&#65;&#x41;&#1025;&#xFF;</r>", false, "E r\n  T \"AA\\xA8\\xFF\"\n", ""},
        {"ReferenceOfABlankCountsAsBlank", "<r>&#32;</r>", false, "E r\n", ""},
        {"BlanksAndBlankReferencesBeforeText", "<r> \t\r\n &#32; x&lt; </r>", false,
         "E r\n  T \" \\x09\\x0D\\x0A   x< \"\n", ""},
        {"BlankReferenceThenABrokenOne", "<r> &#32;&#x;</r>", false, "E r\n", "Ожидается шестнадцатеричное число"},
        {"ControlBytesAtTheEndAreBlank", "<r/>\r\n\t \x01\x1F", false, "E r\n", ""},
        {"CapitalX", "<r>&#X41;</r>", false, "E r\n", "Ожидается число"},
        {"UnknownEntity", "<r>&nbsp;</r>", false, "E r\n", "Некорректное имя управляющего символа"},
        {"MissingSemicolon", "<r>&amp </r>", false, "E r\n", "Ожидается \";\""},
        {"AmpersandAtEnd", "<r>&", false, "E r\n", "Ожидается \"#\" или имя упрамляющего символа"},
        {"HashAtEnd", "<r>&#", false, "E r\n", "Ожидается число"},
        {"NoHexDigit", "<r>&#x;</r>", false, "E r\n", "Ожидается шестнадцатеричное число"},
        {"AmpersandBeforeMarkup", "<r>&</r>", false, "E r\n", "Имя должно начинаться с буквы или \"_\""},
        {"Attributes", "<r a='1' b = \"2\"c=\"3\"/>", false, "E r [a=\"1\" b=\"2\" c=\"3\"]\n", ""},
        {"AttributeReferencesAndBytes", "<r a=\"&lt;'\t\r\n>\xC0\"/>", false, "E r [a=\"<'\\x09\\x0D\\x0A>\\xC0\"]\n",
         ""},
        {"DuplicateAttribute", "<r a=\"1\" b=\"2\" a=\"3\"/>", false, "E r [a=\"3\" b=\"2\"]\n", ""},
        // Elements of one name are read expecting the names of the one before:
        // a name that begins with, or is the beginning of, the one expected.
        {"AttributeNamesUnlikeThoseOfTheElementBefore",
         "<r><e ab='1' a='2'/><e a='3' ab='4' abc='5'/><e abc='6' a='7' a='8'/><e a-b='9' ab='0'/></r>", false,
         "E r\n  E e [ab=\"1\" a=\"2\"]\n  E e [a=\"3\" ab=\"4\" abc=\"5\"]\n  E e [abc=\"6\" a=\"8\"]\n"
         "  E e [a-b=\"9\" ab=\"0\"]\n",
         ""},
        {"UnquotedValue", "<r a=1/>", false, "E r\n", "Ожидается строковая константа"},
        // Past the first sixteen, a node's names are found through the index.
        {"RepeatedAttributesPastTheScannedOnes", ManyAttributes(), false, ManyAttributesTree(), ""},
        {"LessThanInValue", "<r a=\"x<y\"/>", false, "E r\n",
         "Символ \"<\" не может использоваться в значениях атрибутов"},
        {"ValueCutOff", "<r a=\"1", false, "E r\n", "Ожидается \"\"\""},
        {"EqualsAtEnd", "<r a=", false, "E r\n", "Ожидается значение атрибута"},
        {"NoEquals", "<r a", false, "E r\n", "Ожидается \"=\""},
        {"Declaration", "<?xml version='1.0' encoding='windows-1251' ?>", false,
         "P xml [version=\"1.0\" encoding=\"windows-1251\"]\n", ""},
        {"UpperCaseXmlIsAnInstruction", "<?XML a?>", false, "P XML \" a\"\n", ""},
        {"Instruction", "<?foo bar?>", false, "P foo \" bar\"\n", ""},
        {"InstructionWithoutData", "<?foo?>", false, "P foo\n", ""},
        {"InstructionCutOff", "<?foo bar", false, "P foo\n", "Ожидается \"?>\""},
        {"DocType", "<!DOCTYPE x><r/>", false, "E r\n", ""},
        {"DocTypeCutOff", "<!DOCTYPE r [<!ENTITY", false, "", "Ожидается \">\""},
        {"NotADocType", "<!ELEMENT x>", false, "", "Ожидается \"DOCTYPE\""},
        {"BrokenCommentStart", "<!-x", false, "", "Ожидается \"-\""},
        {"Comment", "<!-- a -- b --->", false, "C \" a -- b -\"\n", ""},
        {"CommentCutOff", "<!-- x", false, "", "Ожидается \"-->\""},
        {"CData", "<![CDATA[<x>&amp;]]]>", false, "D \"<x>&amp;]\"\n", ""},
        {"WrongEndTag", "<a></b>", false, "E a\n", "Ожидается \"a\""},
        {"LongerEndTag", "<ab></abc>", false, "E ab\n", "Ожидается \">\""},
        {"BlankBeforeEndTagClose", "<ab></ab \t>", false, "E ab\n", ""},
        {"MissingEndTag", "<a>", false, "E a\n", "Ожидается \"/\""},
        {"LessThanAtEndInsideElement", "<a><", false, "E a\n", "Ожидается \"/\""},
        {"LessThanAtEndOfDocument", "<", false, "", ""},
        {"EndTagAtDocumentLevelStopsReading", "<a>text</a></b>more", false, "E a\n  T \"text\"\n", ""},
        {"NameCutOff", "<a", false, "", "Не завершено определение элемента"},
        {"BadCharacterAfterName", "<a*>", false, "", "Некорретный символ в имени элемента"},
        {"NameStartingWithADigit", "<1a/>", false, "", "Имя должно начинаться с буквы или \"_\""},
        {"BadSelfClose", "<a/x>", false, "E a\n", "Ожидается \">\""},
        {"CyrillicNames", "<\xC4\xEE\xEC \xEA\xEB\xFE\xF7=\"\xE7\"/>", false,
         "E \xC4\xEE\xEC [\\xEA\\xEB\\xFE\\xF7=\"\\xE7\"]\n", ""},
        {"HighBytesPassThrough", "<r>\xE0<!--\xE1--><![CDATA[\xE2]]></r>", false,
         "E r\n  T \"\\xE0\"\n  C \"\\xE1\"\n  D \"\\xE2\"\n", ""},
        {"ByteOrderMarkIsText", "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>", false,
         "T \"\\xEF\\xBB\\xBF\"\nP xml [version=\"1.0\"]\nE r\n", ""},
        {"FailureKeepsWhatWasRead", "<r><a/><b", false, "E r\n  E a\n", "Не завершено определение элемента"},
    };
    return cases;
}

// Works in two steps: the string source is checked against the table, then each stream parse is
// checked against the string source's whole result, offset included. A wrong expectation thus
// shows once, and a fault in refilling the buffer shows by its buffer size.
TEST(XmlReader, EveryConstructGivesTheSameResultFromEverySource) {
    for (const TReaderCase& c : ReaderCases()) {
        std::string tree;
        // Moves each line of the tree two blanks to the right to put it below "#document": "E a\n
        // T \"x\"\n" becomes "  E a\n    T \"x\"\n". A last line without its line feed would make
        // find return npos, end + 1 wrap to 0 and the loop start over without end.
        for (size_t start = 0; start < c.Tree.size();) {
            size_t end = c.Tree.find('\n', start);
            tree += "  " + c.Tree.substr(start, end + 1 - start);
            start = end + 1;
        }
        TParseResult expected = Parse(c.Input, c.Keep, 0);
        EXPECT_EQ(expected.Dump, "#document\n" + tree) << c.Name;
        EXPECT_EQ(expected.Error, c.Error) << c.Name;
        // A buffer of 1 puts a refill between any two bytes; 2, 3 and 7 move the cuts to other
        // places within a construct; 65536 holds each of these inputs whole.
        for (int32_t bufferSize : {1, 2, 3, 7, 65536}) {
            EXPECT_EQ(Parse(c.Input, c.Keep, bufferSize), expected) << c.Name << " with a buffer of " << bufferSize;
        }
    }
}

TEST(XmlReader, TextThatIsDroppedIsScannedNotStored) {
    // About 18 MiB that must leave no trace in the tree: 8 MiB of plain blanks, then 6 MiB of
    // blanks mixed with references, then 4 MiB inside a DOCTYPE. Collecting one of these runs in
    // memory before dropping it would need a block far above the limit checked below.
    std::string input = "<r>" + std::string(8 << 20, ' ') + "<a/>";
    // Each "&#9;" decodes to a tab, so the run has to be recognised as blank through its
    // references as well, a million times over.
    for (int i = 0; i < 1 << 20; ++i)
        input += "&#9;\r\n";
    input += "</r><!DOCTYPE r [" + std::string(4 << 20, 'x') + "]>";
    // Made before the watch, so that its copy of the input is not part of the measurement. One
    // stream is enough, since only one turn of the loop reads from it.
    TXmlStringStream stream(input);
    for (bool fromStream : {false, true}) {
        XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
        auto& object = static_cast<TXmlDocument&>(*ToNode(doc.Get()));
        // Starts after the input and the document have been made, leaving the source and the
        // reading itself to be measured.
        AnsiXmlTest::TAllocationWatch watch;
        if (fromStream) {
            TXmlStmSource source(stream, 65536);
            ReadXmlText(source, object, false);
        } else {
            TXmlStrSource source(input);
            ReadXmlText(source, object, false);
        }
        // Must be asked before DumpTree runs, whose own strings would otherwise be counted.
        EXPECT_LE(watch.Largest(), 65536u) << fromStream;  // the stream's buffer at most
        EXPECT_EQ(DumpTree(*doc), "#document\n  E r\n    E a\n") << fromStream;
    }
}

TEST(XmlReader, FailureCarriesTheOffsetWhereReadingStopped) {
    struct Case {
        std::string Input;
        int64_t Offset;
    };
    // Offsets count bytes from 0. In "<a></b>" reading stops at the "b" that differs from the
    // expected name, byte 5; in the second input at the unquoted 1, byte 12, with the line break
    // counted as two bytes; "<a" stops at its end, byte 2; the unknown entity is refused once its
    // semicolon has been read, byte 9.
    const Case cases[] = {{"<a></b>", 5}, {"<r>\r\n  <x a=1/></r>", 12}, {"<a", 2}, {"<r>&nbsp;</r>", 9}};
    for (const Case& c : cases) {
        // With buffers of 1 and 4 most of these places lie beyond the first window, so an offset
        // counted from the start of the window instead of the input would show.
        for (int32_t bufferSize : {0, 1, 4})
            EXPECT_EQ(Parse(c.Input, false, bufferSize).Offset, c.Offset) << c.Input;
    }
}

// Text with references is decoded straight into the free room of the
// arena's page, and collected apart when it outgrows that room: texts of
// every length around the inline limit, enough to fill several pages, one
// longer than a page and one at the end of the input come out whole from
// every source.
TEST(XmlReader, TextsWithReferencesComeOutWholeAcrossPagesAndWindows) {
    const std::pair<std::string, char> references[] = {
        {"&lt;", '<'}, {"&amp;", '&'}, {"&#65;", 'A'}, {"&#x42;", 'B'}, {"&#1025;", '\xA8'}};
    // A text of length bytes with a reference in every fifth place, as
    // written and as read.
    auto text = [&](size_t length, size_t seed) {
        // First is the text as written, second as read. Each turn adds one byte to second, so the
        // length counts decoded bytes. For length 7 and seed 0 the references fall on places 0 and
        // 5: "&lt;bcde&lt;g" is read as "<bcde<g".
        std::pair<std::string, std::string> written;
        for (size_t i = 0; written.second.size() < length; ++i) {
            if ((i + seed) % 5 == 0) {
                const auto& [reference, byte] = references[(i + seed) % std::size(references)];
                written.first += reference;
                written.second += byte;
            } else {
                written.first += static_cast<char>('a' + i % 26);
                written.second += static_cast<char>('a' + i % 26);
            }
        }
        return written;
    };
    std::string input = "<r>";
    std::string tree = "#document\n  E r\n";
    // Lengths run through 1 to 40 again and again, while the seed shifts the places of the
    // references from one text to the next.
    for (size_t i = 0; i < 3000; ++i) {
        const auto [raw, read] = text(1 + i % 40, i);
        input += "<t>" + raw + "</t>";
        tree += "    E t\n      T \"" + AnsiXmlTest::Visible(read) + "\"\n";
    }
    // Longer than the largest buffer below too, so this text is spread over several windows with
    // each of the stream sources.
    const auto [longRaw, longRead] = text(100000, 0);
    input += "<t>" + longRaw + "</t></r>";
    tree += "    E t\n      T \"" + AnsiXmlTest::Visible(longRead) + "\"\n";
    // Stands after the root, so it becomes a child of the document. With seed 1 its references
    // fall on places 4, 9, 14 and 19, which makes a reference the very last thing in the input.
    const auto [lastRaw, lastRead] = text(20, 1);
    input += lastRaw;
    tree += "  T \"" + AnsiXmlTest::Visible(lastRead) + "\"\n";
    for (int32_t bufferSize : {0, 7, 65536}) {
        const TParseResult result = Parse(input, false, bufferSize);
        EXPECT_EQ(result.Error, "") << bufferSize;
        EXPECT_TRUE(result.Dump == tree) << "a buffer of " << bufferSize;  // too long to print
    }
}

// A character reference up to 255 is the byte of that value; above it, the
// Unicode character, stored as its windows-1251 byte or refused.
TEST(XmlReader, CharacterReferencesAboveAByteAreUnicodeCharacters) {
    struct Case {
        std::string Reference;
        // Spelled as the dump shows it: "\\xA8" is the four visible characters, not the byte.
        std::string Byte;   // the byte it gives, or empty for a failure
        std::string Error;  // the failure's message
    };
    // Far more digits than a 32-bit or 64-bit number can hold; the message quotes only the first
    // of them, followed by dots.
    const std::string many(40, '9');
    // The rows sit on the borders of the rule. Leading zeros do not count towards the size of the
    // number. 152 gives byte 0x98 although windows-1251 assigns no character to it, since values
    // up to 255 bypass the code page; 256 is the first to be looked up there. 0xD800 is a
    // surrogate, 1114112 is 0x110000, one past the last Unicode character, and 4294967361 is 2^32
    // + 65.
    const Case cases[] = {
        {"&#65;", "A", ""},
        {"&#x41;", "A", ""},
        {"&#00000000000000000000065;", "A", ""},
        {"&#0065;", "A", ""},
        {"&#x0041;", "A", ""},
        {"&#xa8;", "\\xA8", ""},
        {"&#128;", "\\x80", ""},
        {"&#255;", "\\xFF", ""},
        {"&#152;", "\\x98", ""},
        {"&#xFF;", "\\xFF", ""},
        {"&#1025;", "\\xA8", ""},  // Ё
        {"&#1105;", "\\xB8", ""},  // ё
        {"&#1060;", "\\xD4", ""},  // Ф
        {"&#x424;", "\\xD4", ""},
        {"&#x044F;", "\\xFF", ""},  // я
        {"&#8470;", "\\xB9", ""},   // №
        {"&#x20AC;", "\\x88", ""},  // €
        {"&#256;", "", "Символ \"&#256;\" (U+0100) отсутствует в кодовой странице windows-1251"},
        {"&#x1F600;", "", "Символ \"&#x1F600;\" (U+1F600) отсутствует в кодовой странице windows-1251"},
        {"&#xD800;", "", "Ссылка \"&#xD800;\" не обозначает символ Юникода"},
        {"&#1114112;", "", "Ссылка \"&#1114112;\" не обозначает символ Юникода"},
        {"&#4294967295;", "", "Ссылка \"&#4294967295;\" не обозначает символ Юникода"},
        {"&#xFFFFFFFF;", "", "Ссылка \"&#xFFFFFFFF;\" не обозначает символ Юникода"},
        // Beyond 32 bits the number does not wrap round to "A".
        {"&#4294967361;", "", "Ссылка \"&#4294967361;\" не обозначает символ Юникода"},
        {"&#" + many + ";", "", "Ссылка \"&#999999999999999999999999...;\" не обозначает символ Юникода"},
    };
    for (const Case& c : cases) {
        // The same reference once in element text and once in an attribute value, since both must
        // decode and fail alike; inputs[i] belongs to trees[i].
        const std::string inputs[] = {"<r>" + c.Reference + "</r>", "<r a=\"" + c.Reference + "\"/>"};
        // After a refused reference the element r is still in the tree, but without the text or
        // the attribute.
        const std::string trees[] = {"#document\n  E r\n" + (c.Byte.empty() ? "" : "    T \"" + c.Byte + "\"\n"),
                                     "#document\n  E r" + (c.Byte.empty() ? "" : " [a=\"" + c.Byte + "\"]") + "\n"};
        for (int i = 0; i < 2; ++i) {
            TParseResult expected = Parse(inputs[i], false, 0);
            EXPECT_EQ(expected.Error, c.Error) << inputs[i];
            EXPECT_EQ(expected.Dump, trees[i]) << inputs[i];
            for (int32_t bufferSize : {1, 3, 65536})
                EXPECT_EQ(Parse(inputs[i], false, bufferSize), expected)
                    << inputs[i] << " with a buffer of " << bufferSize;
        }
    }
}

// n elements nested in one another.
std::string Nested(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<e>";
    for (int i = 0; i < n; ++i)
        s += "</e>";
    return s;
}

// Checks both sides of the border: a depth of exactly MaxNestingDepth is accepted and one more is
// refused. A million levels must end in the same ordinary error, with the reader giving up at the
// limit however much input follows.
TEST(XmlReader, NestingIsBoundedAtTheLimit) {
    const std::string depthFailure = "Превышена допустимая глубина вложенности элементов";
    // A buffer of 5 does not divide evenly into the tags of three and four bytes, so refills fall
    // inside them.
    for (int32_t bufferSize : {0, 5}) {
        EXPECT_EQ(Parse(Nested(MaxNestingDepth - 1), false, bufferSize).Error, "");
        EXPECT_EQ(Parse(Nested(MaxNestingDepth), false, bufferSize).Error, "");
        EXPECT_EQ(Parse(Nested(MaxNestingDepth + 1), false, bufferSize).Error, depthFailure);
        EXPECT_EQ(Parse(Nested(1000000), false, bufferSize).Error, depthFailure);
    }
}

// What the reader accepts at the limit, the writer must be able to write and the reader to take
// again, although the text has grown by line breaks and indentation. That is why the two written
// forms are compared with each other and not with the input.
TEST(XmlReader, DeepestAcceptedTreeWritesAndReadsBack) {
    XmlPtr<IXmlDocument> doc = CreateXmlDocument();
    doc->LoadFromString(Nested(MaxNestingDepth));
    std::string xml = doc->Xml();
    XmlPtr<IXmlDocument> again = CreateXmlDocument();
    again->LoadFromString(xml);
    EXPECT_EQ(again->Xml(), xml);
}

TEST(XmlReader, NamesAreInternedIntoTheDocumentsTable) {
    // A table of its own keeps the numbers below independent of names other documents have added.
    XmlPtr<IXmlDocument> doc = CreateXmlDocument("", "", "", CreateNameTable());
    doc->LoadFromString("<root id=\"1\"><child/></root>");
    XmlPtr<IXmlNameTable> names = doc->NameTable();
    // Names get consecutive numbers in the order they are met: the element, its attribute, then
    // the child. The first one read gets 5, so adding or removing a name that enters the table
    // before loading shifts all three expectations.
    EXPECT_EQ(names->IdToName(5), "root");
    EXPECT_EQ(names->IdToName(6), "id");
    EXPECT_EQ(names->IdToName(7), "child");
}

}  // namespace
