// The tweak table: one row per tweak in the order of the run, with the names,
// captions, check boxes, files and edits that everything else reads from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fMain/ChatLine.h"
#include "fMain/TweakEdits.h"
#include "fMain/TweakTable.h"

namespace {

using namespace DolmenTweaks;

// Which of its three forms a tweak's edit takes.
enum class TForm { Document, NewDocument, Text };

// The expected rows are matched to TweakDefs by position, so moving a row fails here even when its
// content is unchanged.
TEST(TweakTable, HoldsEveryTweakInTheOrderOfTheRun) {
    struct TExpected {
        TTweak Tweak;
        const char* Name;
        const char* Caption;
        const char* CheckBox;
        const char* File;
        TForm Form;
    };
    // clang-format off
    const TExpected expected[] = {
        {TTweak::Tremble,       "tremble",       "убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\"", "chbTremble",       "data\\xml\\effects.xml",                TForm::Document},
        {TTweak::Inventory,     "inventory",     "растягивающаяся котомка",                   "chbInventory",     "data\\interface\\new\\inventory.xml",   TForm::Document},
        {TTweak::DayOnly,       "dayonly",       "всегда день",                               "chbDayOnly",       "data\\xml\\location_1\\environment.xml", TForm::Document},
        {TTweak::FullEnemyInfo, "fullenemyinfo", "отображение полного названия клана в лупе", "chbFullEnemyInfo", "data\\interface\\new\\enemy_info.xml",  TForm::Document},
        {TTweak::EarthArrow,    "eartharrow",    "стрела света вместо каменной стрелы",       "chbEarthArrow",    "data\\xml\\effects.xml",                TForm::Document},
        {TTweak::Autoreplay,    "autoreplay",    "автоответ",                                 "chbAutoreplay",    "Data\\autoreplay.xml",                  TForm::NewDocument},
        {TTweak::ClanChar,      "clanchar",      "кнопка привата в клановом",                 "chbClanChar",      "data\\interface\\new\\politics.xml",    TForm::Document},
        {TTweak::SolidChat,     "solidchat",     "отключение кликов сквозь чат",              "chbSolidChat",     "data\\interface\\new\\chat.xml",        TForm::Text},
    };
    // clang-format on
    static_assert(std::size(expected) == TweakCount);
    // The static_assert above ties the length of expected to TweakCount, so one index serves both
    // tables.
    for (int i = 0; i < TweakCount; ++i) {
        const TExpected& e = expected[i];
        const TTweakDef& def = TweakDefs[i];
        SCOPED_TRACE(e.Name);
        EXPECT_EQ(def.Tweak, e.Tweak);
        EXPECT_EQ(static_cast<int>(def.Tweak), i);  // indexed by TTweak
        // Compares addresses, not contents: TweakDefOf has to return the table's own row, and a
        // copy with equal fields would fail.
        EXPECT_EQ(&TweakDefOf(def.Tweak), &def);
        EXPECT_STREQ(def.Name, e.Name);
        EXPECT_STREQ(def.Caption, e.Caption);
        EXPECT_STREQ(def.CheckBox, e.CheckBox);
        // The comparison is case-sensitive, so the capital D in the path of autoreplay.xml is
        // pinned, as is the lower-case "data" of the other rows.
        EXPECT_STREQ(def.File, e.File);
        // Together the three checks require exactly one edit pointer per row. For autoreplay,
        // NewDocument must be set while Document and Text must be null.
        EXPECT_EQ(def.Edit.Document != nullptr, e.Form == TForm::Document);
        EXPECT_EQ(def.Edit.NewDocument != nullptr, e.Form == TForm::NewDocument);
        EXPECT_EQ(def.Edit.Text != nullptr, e.Form == TForm::Text);
    }
    // The loop sees only whether a pointer is set; these lines check which function it points to,
    // once for each form.
    EXPECT_EQ(TweakDefOf(TTweak::Autoreplay).Edit.NewDocument, &CreateAutoreplayDocument);
    EXPECT_EQ(TweakDefOf(TTweak::SolidChat).Edit.Text, &EditChatLine);
    EXPECT_EQ(TweakDefOf(TTweak::ClanChar).Edit.Document, &EditClanChar);
}

TEST(TweakTable, NamesFindTheirTweaksExactly) {
    std::set<std::string> names;
    for (const TTweakDef& def : TweakDefs) {
        EXPECT_EQ(TweakByName(def.Name), def.Tweak) << def.Name;
        names.insert(def.Name);
    }
    // A set drops duplicates, so two rows sharing a name would leave fewer than TweakCount
    // entries.
    EXPECT_EQ(names.size(), static_cast<size_t>(TweakCount));
    // Near misses must find nothing: no text, another letter case, a trailing blank, a mere
    // prefix, and a word that is no tweak's name. The match is therefore on the whole name, byte
    // for byte.
    for (const char* name : {"", "Tremble", "tremble ", "trem", "all"})
        EXPECT_EQ(TweakByName(name), std::nullopt) << '"' << name << '"';
}

}  // namespace
