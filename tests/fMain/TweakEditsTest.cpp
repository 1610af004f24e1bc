// The XML tweaks on small documents: what each edit selects, sets and keeps.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "AnsiXml/XmlError.h"
#include "TweakTestKit.h"
#include "fMain/TweakEdits.h"
#include "fMain/TweakError.h"
#include "support/Growth.h"

namespace {

using namespace DolmenTweaks;
using namespace DolmenTweaksTest;

// An edit of a whole document, as the run calls it.
using TDocumentEdit = std::function<void(const XmlPtr<IXmlDocument>&, std::string_view)>;

// One document before and after an edit.
struct TEditCase {
    const char* Name;
    const char* Input;
    const char* Expected;  // the flattened document element afterwards
};

// Runs the edit on each case's input and compares the result.
void ExpectEdits(const TDocumentEdit& edit, std::initializer_list<TEditCase> cases) {
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Parsed anew for each case, as the edit changes the document in place.
        const XmlPtr<IXmlDocument> document = Parse(c.Input);
        // No file of this name is opened: the document is already in memory, and the name is there
        // for the text of a failure.
        edit(document, "f.xml");
        EXPECT_EQ(Flat(document), c.Expected);
    }
}

// ---- Step 1: no screen shake ----

TEST(TrembleEdit, RemovesTrembleFromTheRootsEffectsOnly) {
    // The edit looks at direct children of the root named effect and drops the attribute whatever
    // its value. In the second case effect 71 keeps it for its depth, camera for its name, and the
    // root because it is no child.
    ExpectEdits(
        EditTremble,
        {
            {"root effects lose it, whatever their other attributes",
             R"(<e><effect id="4" tremble="3" scale="2"/><effect id="6"/><effect tremble='1'/></e>)",
             R"(<e><effect id="4" scale="2"/><effect id="6"/><effect/></e>)"},
            {"nested effects, other elements and the root keep it",
             R"(<e tremble="1"><effect id="70"><effect id="71" tremble="1"/></effect><camera tremble="8"/></e>)",
             R"(<e tremble="1"><effect id="70"><effect id="71" tremble="1"/></effect><camera tremble="8"/></e>)"},
            {"names are case-sensitive", R"(<e><Effect tremble="1"/><effect Tremble="1"/></e>)",
             R"(<e><Effect tremble="1"/><effect Tremble="1"/></e>)"},
        });
}

// ---- Step 2: stretchable bag ----

TEST(InventoryEdit, SetsResizeOfTheFirstStyle) {
    // A present attribute keeps its place among the others and a missing one goes to the end. The
    // second style with resize 0 shows that the edit stops after the first.
    ExpectEdits(EditInventory,
                {
                    {"replaced in place", R"(<i><style id="a" resize="0" w="1"/><style resize="0"/></i>)",
                     R"(<i><style id="a" resize="1" w="1"/><style resize="0"/></i>)"},
                    {"added after the others", R"(<i><panel/><style id="a"/></i>)",
                     R"(<i><panel/><style id="a" resize="1"/></i>)"},
                });
}

// ---- Step 3: always day ----

TEST(DayOnlyEdit, KeepsTheDayAndAppendsItsThreeCopies) {
    // Entries of the first Sky whose id is not exactly day are removed, then copies of a day entry
    // are appended as morning, evening and night, in that order. With two day entries both remain
    // and the last is the source, so the copies carry n="2"; Day with a capital is removed like
    // any other. The new id replaces the old one in place, which keeps it behind n.
    ExpectEdits(
        EditDayOnly,
        {
            {"others and entries without id go; comment and other children stay",
             R"(<env><Sky r="1"><!--c--><type id="night" t="n"/><clouds/><type id="day" t="d"><sun y="1"/></type>)"
             R"(<type t="x"/><type id="dusk"/></Sky><type id="rain"/></env>)",
             R"(<env><Sky r="1"><!--c--><clouds/><type id="day" t="d"><sun y="1"/></type>)"
             R"(<type id="morning" t="d"><sun y="1"/></type><type id="evening" t="d"><sun y="1"/></type>)"
             R"(<type id="night" t="d"><sun y="1"/></type></Sky><type id="rain"/></env>)"},
            {"two day entries stay and the second is copied",
             R"(<env><Sky><type id="day" n="1"/><type id="Day"/><type n="2" id="day"/></Sky></env>)",
             R"(<env><Sky><type id="day" n="1"/><type n="2" id="day"/><type n="2" id="morning"/>)"
             R"(<type n="2" id="evening"/><type n="2" id="night"/></Sky></env>)"},
            {"only the first Sky", R"(<env><Sky><type id="day"/></Sky><Sky><type id="night"/></Sky></env>)",
             R"(<env><Sky><type id="day"/><type id="morning"/><type id="evening"/><type id="night"/></Sky>)"
             R"(<Sky><type id="night"/></Sky></env>)"},
        });
}

// The first call removes evening and leaves day plus three copies. The second call removes those
// copies as entries that are not day and makes them again from the same source, so the text must
// not change or grow.
TEST(DayOnlyEdit, AppliedToItsOwnResultGivesTheSameResult) {
    const XmlPtr<IXmlDocument> document = Parse(R"(<env><Sky><type id="evening"/><type id="day" a="1"/></Sky></env>)");
    EditDayOnly(document, "f.xml");
    const std::string once = document->Xml();
    EditDayOnly(document, "f.xml");
    EXPECT_EQ(document->Xml(), once);
}

// A client with 200,000 entries took seconds when each was removed on its own.
TEST(DayOnlyEdit, TakesLinearTimeInTheNumberOfEntries) {
    // Returns the work for a given n. The input is built before the inner lambda and captured by
    // value, so a run of that lambda covers parsing and editing but not the building of the
    // string, and the string outlives this call.
    const auto edit = [](int64_t n) {
        std::string input = "<env><Sky>";
        // The cloud elements stay, so the entries to be removed never lie side by side; a removal
        // that walks past the remaining siblings each time would show up as faster than linear
        // growth.
        for (int64_t i = 0; i < n; ++i)
            input += "<type id=\"t" + std::to_string(i) + "\"/><cloud/>";
        // The day entry is required, as the edit throws without one. At the end of the list it is
        // found only after the other n entries have been passed.
        input += "<type id=\"day\"/></Sky></env>";
        return [input] {
            const XmlPtr<IXmlDocument> document = Parse(input);
            EditDayOnly(document, "environment.xml");
        };
    };
    // A growth ratio is compared instead of seconds, so the outcome does not hang on how fast the
    // machine is.
    EXPECT_LT(AnsiXmlTest::GrowthRatio(edit, 4000), AnsiXmlTest::LinearGrowthLimit);
}

TEST(DayOnlyEdit, AppendCopyAppendsAnIndependentDeepCopy) {
    const XmlPtr<IXmlDocument> document = Parse(R"(<r><a x="1"><b/></a><p/></r>)");
    const XmlPtr<IXmlNode> parent = document->DocumentElement()->SelectSingleNode("p");
    const XmlPtr<IXmlNode> source = document->DocumentElement()->SelectSingleNode("a");
    // The return value is the new node inside the parent, not the source, so a caller can go on to
    // change the copy, as the two lines below do.
    const XmlPtr<IXmlNode> copy = AppendCopy(parent, source);
    copy->SetAttribute("x", "2");
    copy->SelectSingleNode("b")->SetAttribute("y", "3");
    // The source still has x="1" and a bare b. A shallow copy would have no b to select, and a
    // shared child would show y="3" in both places.
    EXPECT_EQ(Flat(document), R"(<r><a x="1"><b/></a><p><a x="2"><b y="3"/></a></p></r>)");
    EXPECT_TRUE(copy->ParentNode() == parent);
}

// ---- Step 4: full clan name in the target panel ----

TEST(FullEnemyInfoEdit, MovesTheFirstEightEditLinesAsTheTableSays) {
    std::string input = R"(<i><panel id="InfoPanel">)";
    for (int i = 0; i < 10; ++i) {
        input += i == 7 ? R"(<editline n="7" color="c"/>)"
                        : R"(<editline n=")" + std::to_string(i) + R"(" x="1" y="2" color="c"/>)";
    }
    input += R"(<hypertext height="9"/></panel></i>)";
    const char* const expected =
        R"(<i><panel id="InfoPanel">)"
        R"(<editline n="0" x="1" y="110" color="c"/><editline n="1" x="1" y="110" color="c"/>)"
        R"(<editline n="2" x="1" y="110" color="ff3333"/><editline n="3" x="1" y="122" color="c"/>)"
        R"(<editline n="4" x="1" y="122" color="c"/><editline n="5" x="1" y="134" color="c"/>)"
        R"(<editline n="6" x="1" y="134" color="c"/><editline n="7" color="c" x="150" y="90" width="125"/>)"
        R"(<editline n="8" x="1" y="2" color="c"/><editline n="9" x="1" y="2" color="c"/>)"
        R"(<hypertext height="50"/></panel></i>)";
    // Edit lines are counted among themselves, not among all children: in the second case the
    // hypertext stands between them, and the line after it is still number 2 and gets the color.
    // Fewer than eight lines are no failure, whereas a missing hypertext is one.
    ExpectEdits(EditFullEnemyInfo,
                {
                    {"ten lines", input.c_str(), expected},
                    {"three lines: the first three only; attributes added at the end",
                     R"(<i><panel id="InfoPanel"><editline/><editline a="1"/><hypertext/><editline/></panel></i>)",
                     R"(<i><panel id="InfoPanel"><editline y="110"/><editline a="1" y="110"/><hypertext height="50"/>)"
                     R"(<editline y="110" color="ff3333"/></panel></i>)"},
                });
}

// In each panel directly inside target_Stat the first progressbar is examined, and healthmode
// becomes 0 if its id is pk or honor. So honor behind pk stays as it was, honor on its own gets
// the attribute, and hp keeps its 1. The statistic panel gets y 148 as a direct child, but not
// inside panel x. The panels with other ids in the second case have no hypertext and would make
// the edit fail if they were taken for an InfoPanel.
TEST(FullEnemyInfoEdit, EditsTheStatPanelsOfEveryInfoPanelOnly) {
    ExpectEdits(
        EditFullEnemyInfo,
        {
            {"target_Stat bars pk and honor, statistic, other panels left",
             R"(<i><panel id="InfoPanel"><hypertext/><panel id="target_Stat">)"
             R"(<panel><progressbar id="pk" healthmode="1" w="7"/><progressbar id="honor"/></panel>)"
             R"(<panel><progressbar id="honor"/></panel><panel><progressbar id="hp" healthmode="1"/></panel>)"
             R"(<editline/></panel><panel id="statistic" y="1" x="2"/><panel id="buffs" y="1"/>)"
             R"(<panel id="x"><panel id="statistic" y="1"/></panel></panel></i>)",
             R"(<i><panel id="InfoPanel"><hypertext height="50"/><panel id="target_Stat">)"
             R"(<panel><progressbar id="pk" healthmode="0" w="7"/><progressbar id="honor"/></panel>)"
             R"(<panel><progressbar id="honor" healthmode="0"/></panel><panel><progressbar id="hp" healthmode="1"/></panel>)"
             R"(<editline/></panel><panel id="statistic" y="148" x="2"/><panel id="buffs" y="1"/>)"
             R"(<panel id="x"><panel id="statistic" y="1"/></panel></panel></i>)"},
            {"ids compared exactly; a second InfoPanel is edited too",
             R"(<i><panel id="infopanel"><editline/></panel><panel id="InfoPanel "><editline/></panel>)"
             R"(<panel><editline/></panel><panel id="InfoPanel"><hypertext/></panel></i>)",
             R"(<i><panel id="infopanel"><editline/></panel><panel id="InfoPanel "><editline/></panel>)"
             R"(<panel><editline/></panel><panel id="InfoPanel"><hypertext height="50"/></panel></i>)"},
        });
}

// ---- Step 5: light arrow ----

TEST(EarthArrowEdit, ReplacesTheEffectOfIds67And68) {
    // The attribute effect is replaced in place on 67 and added at the end on 68, which had none.
    // The effect without an id is passed over, not treated as an error, and neither the nested
    // effect 67 nor the shot with id 68 is touched.
    ExpectEdits(
        EditEarthArrow,
        {
            {"67 in place, 68 appended; 66, 69, none and nested stay",
             R"(<e><effect id="66"/><effect id="67" effect="stone_arrow" d="5"/><effect id="68" d="3"/>)"
             R"(<effect id="69"/><effect effect="x"/><effect id="1"><effect id="67"/></effect><shot id="68"/></e>)",
             R"(<e><effect id="66"/><effect id="67" effect="light_arrow" d="5"/><effect id="68" d="3" effect="light_arrow"/>)"
             R"(<effect id="69"/><effect effect="x"/><effect id="1"><effect id="67"/></effect><shot id="68"/></e>)"},
        });
}

// The id is read as a number, so text in it raises the error of the XML library, not ETweakError.
// The bad entry stands behind a matching one, which shows that the edit goes on past its first
// hit.
TEST(EarthArrowEdit, AnIdThatIsNoNumberFails) {
    const XmlPtr<IXmlDocument> document = Parse(R"(<e><effect id="67"/><effect id="arrow"/></e>)");
    EXPECT_THROW(EditEarthArrow(document, "f.xml"), AnsiXml::EXmlError);
}

// ---- Step 6: auto-reply file ----

TEST(AutoreplayDocument, IsTheDeclarationAndTheGreetingInWindows1251) {
    // Xml returns the text in the encoding that the declaration names, one byte per letter, hence
    // the escapes. A line break follows the declaration, but none follows the root element.
    EXPECT_EQ(CreateAutoreplayDocument()->Xml(),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>"
              "\xC7\xE4\xF0\xE0\xE2\xF1\xF2\xE2\xF3\xE9, %name%!</root>");
}

// ---- Step 7: private-message button ----

// The button as the edit writes it.
const std::string PrivateButton =
    R"(<button id="groupprivate" x="155" y="26" height="36" width="36" texture="./new2/fb_speak_normal.png" )"
    R"(pressedtexture="./new2/fb_speak_pressed.png" disabledtexture="./new2/fb_speak_dis.png" )"
    R"(mouseovertexture="./new2/fb_speak_over.png" action="clan_private" description=")" +
    Cp1251("Приват с выбранным персонажем") + R"("/>)";

// The new button becomes the last child of the first panel in style, and the second panel stays
// empty. GroupPrivate does not count as present, because ids are compared with their letter case.
TEST(ClanCharEdit, AppendsThePrivateButtonOnce) {
    const XmlPtr<IXmlDocument> document =
        Parse(R"(<i><style><panel id="chat"><button id="GroupPrivate"/><label/></panel><panel/></style></i>)");
    // The result tells whether the document was changed: true here, and false below, where the
    // button from this call is found.
    EXPECT_TRUE(EditClanChar(document, "f.xml"));
    const std::string expected = R"(<i><style><panel id="chat"><button id="GroupPrivate"/><label/>)" + PrivateButton +
                                 "</panel><panel/></style></i>";
    EXPECT_EQ(Flat(document), expected);

    EXPECT_FALSE(EditClanChar(document, "f.xml"));
    EXPECT_EQ(Flat(document), expected);
}

// The match is neither the first button nor has id as its first attribute, so a check of the first
// button alone would add a second one.
TEST(ClanCharEdit, AButtonGroupprivateAnywhereInThePanelCounts) {
    const XmlPtr<IXmlDocument> document =
        Parse(R"(<i><style><panel><button id="a"/><button x="1" id="groupprivate"/></panel></style></i>)");
    // Xml is compared rather than the flattened form, so that a false result goes with a document
    // whose whole text is unchanged.
    const std::string before = document->Xml();
    EXPECT_FALSE(EditClanChar(document, "f.xml"));
    EXPECT_EQ(document->Xml(), before);
}

// ---- Missing elements ----

TEST(TweakEdits, AMissingElementFailsNamingItAndTheFile) {
    struct TCase {
        const char* Name;
        TDocumentEdit Edit;
        const char* Input;
        const char* Missing;  // "" for the document element
    };
    const auto clanChar = [](const XmlPtr<IXmlDocument>& d, std::string_view f) { EditClanChar(d, f); };
    // Near misses are built into the inputs: Style and sky differ in letter case, and a style or
    // hypertext one level too deep does not count either. The expected name is the path from the
    // root's children down to the missing element, with the id in brackets where one was asked
    // for.
    const TCase cases[] = {
        {"no root, step 1", EditTremble, "<!-- empty -->", ""},
        {"no root, step 7", clanChar, "<?xml version=\"1.0\"?>", ""},
        {"no style", EditInventory, "<i><Style/><panel><style/></panel></i>", "style"},
        {"no Sky", EditDayOnly, "<env><sky><type id=\"day\"/></sky></env>", "Sky"},
        {"no day", EditDayOnly, "<env><Sky><type id=\"night\"/><type id=\"Day\"/></Sky></env>", "Sky/type[id=day]"},
        {"no hypertext", EditFullEnemyInfo, "<i><panel id=\"InfoPanel\"><panel><hypertext/></panel></panel></i>",
         "panel[id=InfoPanel]/hypertext"},
        {"no progressbar", EditFullEnemyInfo,
         "<i><panel id=\"InfoPanel\"><hypertext/><panel id=\"target_Stat\"><panel/></panel></panel></i>",
         "panel[id=InfoPanel]/panel[id=target_Stat]/panel/progressbar"},
        {"no style in politics", clanChar, "<i><panel/></i>", "style"},
        {"no panel in politics", clanChar, "<i><style><button/></style></i>", "style/panel"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const XmlPtr<IXmlDocument> document = Parse(c.Input);
        // An empty Missing selects the message about the document element, which has no name to
        // quote.
        const std::string expected =
            *c.Missing ? "В файле \"C:\\d\\f.xml\" не найден элемент \"" + std::string(c.Missing) + "\""
                       : std::string("В файле \"C:\\d\\f.xml\" не найден корневой элемент");
        // The whole text is compared, so the file name must appear just as it was passed in,
        // backslashes included.
        EXPECT_EQ(FailureOf([&] { c.Edit(document, "C:\\d\\f.xml"); }), expected);
    }
}

// With a day entry present, both of these entries would be removed. The edit therefore has to find
// its source before the first removal, or a failure would leave the caller with a half-emptied
// Sky.
TEST(DayOnlyEdit, WithoutADayEntryRemovesNothing) {
    const XmlPtr<IXmlDocument> document = Parse(R"(<env><Sky><type id="night"/><type/></Sky></env>)");
    const std::string before = document->Xml();
    EXPECT_THROW(EditDayOnly(document, "f.xml"), ETweakError);
    EXPECT_EQ(document->Xml(), before);
}

}  // namespace
