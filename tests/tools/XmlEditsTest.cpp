// The paths, values and scripts of ansixml's edits, and the edits on
// documents: what they take, what they refuse and with which words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnsiXml/AnsiXml.h"
#include "ElementPath.h"
#include "XmlEdits.h"
#include "support/Failures.h"

namespace {

using namespace AnsiXmlTool;
using AnsiXml::XmlPtr;

// The message of the EEditError that action raises, or "".
template <class Action>
std::string Problem(Action&& action) {
    // An expected text of "" therefore asserts that the action went through, which the encoding
    // test at the end relies on.
    return AnsiXmlTest::FailureOf<EEditError>(action);
}

// The path's steps written back: name[attr=value]... joined by "/", UTF-8.
std::string Steps(const TElementPath& path) {
    // The leading slash lives in FromDocument and not in an empty first step: "/environment/Sky"
    // has two steps and comes back with one slash in front.
    std::string text = path.FromDocument ? "/" : "";
    for (size_t i = 0; i < path.Steps.size(); ++i) {
        if (i > 0) text += "/";
        // Parsed names and values are held in windows-1251, so they go back to UTF-8 before they
        // are compared with the literals.
        text += AnsiXml::Cp1251ToUtf8(path.Steps[i].Name);
        // Quotes are not written back, so a quoted value shows up bare: [caption="a]b"] becomes
        // [caption=a]b].
        for (const auto& [attribute, value] : path.Steps[i].Conditions)
            text += "[" + AnsiXml::Cp1251ToUtf8(attribute) + "=" + AnsiXml::Cp1251ToUtf8(value) + "]";
    }
    return text;
}

TEST(ElementPath, ParsesNamesAndConditions) {
    struct TCase {
        const char* Text;
        const char* Steps;
    };
    // Quotes let a value hold "]" or the other kind of quote, and an empty value is valid, unlike
    // the empty attribute name refused below.
    const TCase cases[] = {
        {"effect", "effect"},
        {"Sky/type[id=day]", "Sky/type[id=day]"},
        {"/environment/Sky", "/environment/Sky"},
        {"panel[id=InfoPanel][x=300]/editline", "panel[id=InfoPanel][x=300]/editline"},
        {"button[texture=./new2/a.png]", "button[texture=./new2/a.png]"},  // "/" inside brackets
        {"style[caption=\"a]b\"]", "style[caption=a]b]"},
        {"style[caption='a \"b\"']", "style[caption=a \"b\"]"},
        {"effect[name=]", "effect[name=]"},
        {"Небо[имя=Ночь]", "Небо[имя=Ночь]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Steps(ParsePath(c.Text)), c.Steps);
    }
}

TEST(ElementPath, RefusesWhatIsNoPath) {
    struct TCase {
        const char* Text;
        const char* Problem;
    };
    // The messages quote the whole path, except the one for a character without a windows-1251
    // code, which names the value. "/" has an empty step because nothing follows the slash, while
    // "a/" has a good step and is told about its ending. The bytes E2 98 83 give 2, 18 and 03 in
    // hex, put together as U+2603.
    const TCase cases[] = {
        {"", "the path is empty"},
        {"/", "the path \"/\" has an empty step"},
        {"a//b", "the path \"a//b\" has an empty step"},
        {"a/", "the path \"a/\" ends with \"/\""},
        {"a b", "the path \"a b\" names \"a b\", which is no XML name"},
        {"a[id=1", "the path \"a[id=1\" lacks the \"]\" that closes \"[\""},
        {"a[id]", "the path \"a[id]\" lacks \"=\" after the attribute name in brackets"},
        {"a[=1]", "the path \"a[=1]\" has an empty attribute name"},
        {"a[id=\"1]", "the path \"a[id=\"1]\" has a quoted value without its closing quote"},
        {"a[id=\"1\"x]", "the path \"a[id=\"1\"x]\" lacks \"]\" after a quoted value"},
        {"a[id=1]b", "the path \"a[id=1]b\" has \"b\" after \"]\""},
        {"a[id=\xE2\x98\x83]", "the value \"\xE2\x98\x83\" holds \"\xE2\x98\x83\" (U+2603), which windows-1251 lacks"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Problem([&] { ParsePath(c.Text); }), c.Problem);
    }
}

TEST(ElementPath, ValuesGoToWindows1251OrAreRefused) {
    // The digit after № is written \x31 because a plain 1 there would be read as a further hex
    // digit of \xB9.
    EXPECT_EQ(ToCp1251("Ёлка №1 — «да»", "v"), "\xA8\xEB\xEA\xE0 \xB9\x31 \x97 \xAB\xE4\xE0\xBB");
    // The second argument is the subject the message starts with. Four UTF-8 bytes are reported as
    // one code point, and the "a" before them is not mentioned.
    EXPECT_EQ(Problem([] { ToCp1251("a\xF0\x9F\x98\x80", "the value"); }),
              "the value holds \"\xF0\x9F\x98\x80\" (U+1F600), which windows-1251 lacks");
    // The byte FF cannot occur in UTF-8, so there is no character to name and the message speaks
    // of the whole text.
    EXPECT_EQ(Problem([] { ToCp1251("a\xFF", "the value"); }), "the value is not valid UTF-8");
}

TEST(ElementPath, SelectsStepByStepWithExactValues) {
    const XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
    // The e elements are numbered through the whole document, so a result shows which ones matched
    // and in what order. The x element and the comment are there to be passed over.
    doc->LoadFromString(
        "<r><p id='a'><e n='1'/><e n='2'/><x/></p><p id='A'><e n='3'/></p><p id='a'><e n='4'/><!--c--></p>"
        "<q><e n='5'/></q></r>");
    // Writes a match as its n attribute followed by its name, so <e n='1'/> adds "1e"; no match at
    // all leaves "".
    const auto found = [&](const char* text) {
        std::string names;
        for (const auto& element : SelectPath(doc, ParsePath(text)))
            names += element->GetAttribute("n", "") + element->NodeName();
        return names;
    };
    // The second step looks under all three p elements, and the matches come in document order.
    EXPECT_EQ(found("p/e"), "1e2e3e4e");
    EXPECT_EQ(found("p[id=a]/e"), "1e2e4e");  // letter case counts
    EXPECT_EQ(found("p[id=a]/e[n=2]"), "2e");
    EXPECT_EQ(found("e"), "");  // no grandchildren
    // A path with a leading slash starts with the document element itself, so /r matches and /p
    // does not. Without the slash, the first step looks among the children of r.
    EXPECT_EQ(found("/r/q/e"), "5e");
    EXPECT_EQ(found("/p"), "");
    EXPECT_EQ(found("p[id=b]/e"), "");
}

// ---- Scripts ----

TEST(EditScript, SplitsWordsAsAShellWould) {
    struct TCase {
        const char* Line;
        std::vector<std::string> Words;
    };
    // Inside double quotes a backslash is dropped before a quote or another backslash, but \n
    // stays two characters. Quoted pieces that touch make one word ('it''s' gives its), and "" is
    // a word of its own, so an empty value can be set. A # inside a word, as in a#b, is an
    // ordinary character.
    const TCase cases[] = {
        {"set a x 1", {"set", "a", "x", "1"}},
        {"  \tset  a\tx 1  ", {"set", "a", "x", "1"}},
        {"set a x \"two words\"", {"set", "a", "x", "two words"}},
        {"set a x \"say \\\"hi\\\" \\\\ \\n\"", {"set", "a", "x", "say \"hi\" \\ \\n"}},
        {"set a x 'it''s'", {"set", "a", "x", "its"}},
        {"set 'a[n=x y]' x \"\"", {"set", "a[n=x y]", "x", ""}},
        {"set a x ff3333 # a comment", {"set", "a", "x", "ff3333"}},
        {"set a color #ff3333", {"set", "a", "color"}},  // # begins a comment
        {"set a color \"#ff3333\"", {"set", "a", "color", "#ff3333"}},
        {"set a x a#b", {"set", "a", "x", "a#b"}},
        {"# only a comment", {}},
        {"", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(ScriptWords(c.Line), c.Words);
    }
    // The end of the line does not close a quote. The message shows which of the two kinds was
    // left open.
    EXPECT_EQ(Problem([] { ScriptWords("set a x \"open"); }), "a \" without its closing \"");
    EXPECT_EQ(Problem([] { ScriptWords("set a x 'open"); }), "a ' without its closing '");
}

TEST(EditScript, NamesTheFirstLineThatIsNoEdit) {
    const std::vector<TScriptEdit> edits = ParseScript("\xEF\xBB\xBF# mod\r\nset a x 1\r\n\r\nremove b\nremove c y");
    // Stops the test here, since the lines below index three elements.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].Line, 2);
    EXPECT_EQ(edits[1].Line, 4);
    EXPECT_EQ(edits[2].Line, 5);
    EXPECT_EQ(edits[2].Edit.Attribute, "y");
    struct TCase {
        const char* Script;
        int Line;
        const char* Problem;
    };
    const TCase cases[] = {
        {"set a x 1\nfrob a\n", 2, "unknown edit frob (set or remove)"},
        {"set a x\n", 1, "set takes PATH ATTR VALUE"},
        {"\n\nremove a b c\n", 3, "remove takes PATH [ATTR]"},
        {"set a 'x y' 1", 1, "the attribute name \"x y\" is no XML name"},
        {"set a x \"1", 1, "a \" without its closing \""},
        {"set a[ x 1", 1, "the path \"a[\" has an empty attribute name"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        // Caught by hand because Problem gives only the text, and the line number has to be
        // checked too. ADD_FAILURE is reached only when the script was accepted.
        try {
            ParseScript(c.Script);
            ADD_FAILURE() << "no failure";
        } catch (const EScriptError& error) {
            EXPECT_EQ(error.Line(), c.Line);
            EXPECT_EQ(std::string(error.what()), c.Problem);
        }
    }
}

// ---- Edits on a document ----

TEST(XmlEdit, SetsRemovesAndSaysWhetherItChangedAnything) {
    const XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
    // With whitespace kept, the line breaks and tabs of the source appear in Xml() below, which
    // shows what became of a removed element's line.
    doc->SetKeepWhitespace(true);
    doc->LoadFromString("<r>\r\n\t<e a='1'/>\r\n\t<e a='2' b='x'/>\r\n\t<f/>\r\n</r>");
    const auto apply = [&](std::vector<std::string> words) { return ApplyEdit(doc, ParseEdit(words)); };
    // One set reaches both e elements, whose values were 1 and 2; the result is true as soon as
    // something changed.
    EXPECT_TRUE(apply({"set", "e", "a", "5"}));
    EXPECT_FALSE(apply({"set", "e", "a", "5"}));  // already so
    // Only the second e has a b attribute, and that is enough for true.
    EXPECT_TRUE(apply({"remove", "e", "b"}));
    EXPECT_FALSE(apply({"remove", "e", "b"}));
    EXPECT_FALSE(apply({"remove", "g"}));  // nothing there, nothing to do
    EXPECT_TRUE(apply({"remove", "f"}));   // with its line's indentation
    // The line break and tab before f went with it, so no blank line is left. Attributes are
    // written in double quotes, whichever kind the source had.
    EXPECT_EQ(doc->Xml(), "<r>\r\n\t<e a=\"5\"/>\r\n\t<e a=\"5\"/>\r\n</r>");
    // A set without a match is an error, while the remove of the same path above was a plain
    // false.
    EXPECT_EQ(Problem([&] { apply({"set", "g", "a", "1"}); }), "no element matches \"g\"");
    EXPECT_EQ(Problem([&] { apply({"remove", "/r"}); }), "\"/r\" is the document element, which remove keeps");
    EXPECT_TRUE(apply({"set", "/r", "n", "Имя"}));
    // The UTF-8 word was converted on the way in: the document holds one windows-1251 byte for
    // each of the three letters.
    EXPECT_EQ(doc->DocumentElement()->GetAttribute("n", ""), "\xC8\xEC\xFF");
}

TEST(XmlEdit, PutsLettersBeyondAsciiOnlyIntoWindows1251Files) {
    struct TCase {
        const char* Declaration;
        bool Refused;
    };
    // A file that declares no encoding is treated like one that declares windows-1251.
    const TCase cases[] = {
        {"", false},
        {"<?xml version=\"1.0\"?>", false},
        {"<?xml version=\"1.0\" encoding=\"Windows-1251\"?>", false},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Declaration);
        const XmlPtr<AnsiXml::IXmlDocument> doc = AnsiXml::CreateXmlDocument();
        doc->LoadFromString(std::string(c.Declaration) + "<r/>");
        const auto apply = [&](std::vector<std::string> words) { return ApplyEdit(doc, ParseEdit(words)); };
        // ASCII has the same bytes in UTF-8 and windows-1251, so it is accepted whatever the file
        // declares.
        EXPECT_TRUE(apply({"set", "/r", "ascii", "plain"}));
        const std::string refusal =
            c.Refused ? "the file declares the encoding \"UTF-8\", which windows-1251 text beyond ASCII cannot go into"
                      : "";
        EXPECT_EQ(Problem([&] { apply({"set", "/r", "n", "Имя"}); }), refusal);  // a value
        // An attribute name is put into the file just as a value is, so it meets the same refusal
        // even though the value here is ASCII.
        EXPECT_EQ(Problem([&] { apply({"set", "/r", "Имя", "1"}); }), refusal);  // a name
        if (c.Refused) {
            // Both refusals came before the document was touched: the ASCII attribute is the only
            // one. Xml() puts a line break between the declaration and the document element.
            EXPECT_EQ(doc->Xml(), std::string(c.Declaration) + "\r\n<r ascii=\"plain\"/>");  // nothing else set
        }
    }
}

}  // namespace
