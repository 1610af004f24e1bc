// The eight tweaks, one row each.
#include "fMain/TweakTable.h"

#include "fMain/ChatLine.h"
#include "fMain/TweakEdits.h"

namespace DolmenTweaks {

namespace {

// ---- Edits ----

// A document edit after which the file is always saved.
template <void (*Edit)(const XmlPtr<IXmlDocument>&, std::string_view)>
bool AlwaysSaved(const XmlPtr<IXmlDocument>& document, std::string_view fileName) {
    // The edit is a template argument, so each instantiation is a plain function whose pointer
    // fits TTweakEdit. If the edit throws, the return is not reached and RunStep does not save the
    // file.
    Edit(document, fileName);
    // RunStep saves only on true, so the file is rewritten even when the edit found nothing to
    // change.
    return true;
}

// An edit of the loaded document.
constexpr TTweakEdit DocumentEdit(bool (*edit)(const XmlPtr<IXmlDocument>&, std::string_view)) {
    // Only the first slot is filled. RunStep tests Text, then NewDocument, and otherwise calls
    // Document unchecked, so a row needs exactly one of the three set.
    return {edit, nullptr, nullptr};
}

}  // namespace

// ---- The table ----

const TTweakDef TweakDefs[TweakCount] = {
    {TTweak::Tremble, "tremble", "убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\"", "chbTremble",
     "data\\xml\\effects.xml", DocumentEdit(AlwaysSaved<EditTremble>)},
    {TTweak::Inventory, "inventory", "растягивающаяся котомка", "chbInventory", "data\\interface\\new\\inventory.xml",
     DocumentEdit(AlwaysSaved<EditInventory>)},
    {TTweak::DayOnly, "dayonly", "всегда день", "chbDayOnly", "data\\xml\\location_1\\environment.xml",
     DocumentEdit(AlwaysSaved<EditDayOnly>)},
    {TTweak::FullEnemyInfo, "fullenemyinfo", "отображение полного названия клана в лупе", "chbFullEnemyInfo",
     "data\\interface\\new\\enemy_info.xml", DocumentEdit(AlwaysSaved<EditFullEnemyInfo>)},
    {TTweak::EarthArrow, "eartharrow", "стрела света вместо каменной стрелы", "chbEarthArrow", "data\\xml\\effects.xml",
     DocumentEdit(AlwaysSaved<EditEarthArrow>)},
    {TTweak::Autoreplay,
     "autoreplay",
     "автоответ",
     "chbAutoreplay",
     "Data\\autoreplay.xml",
     {nullptr, CreateAutoreplayDocument, nullptr}},
    {TTweak::ClanChar, "clanchar", "кнопка привата в клановом", "chbClanChar", "data\\interface\\new\\politics.xml",
     DocumentEdit(EditClanChar), true},  // the button's description
    {TTweak::SolidChat,
     "solidchat",
     "отключение кликов сквозь чат",
     "chbSolidChat",
     "data\\interface\\new\\chat.xml",
     {nullptr, nullptr, EditChatLine}},
};

const TTweakDef& TweakDefOf(TTweak tweak) {
    // Indexes without a search or range check, so the rows must stay in the order of the enum
    // values. Moving a row would also change the order in which RunTweaks and RestoreBackups go
    // through the files.
    return TweakDefs[static_cast<int>(tweak)];
}

std::optional<TTweak> TweakByName(std::string_view name) {
    for (const TTweakDef& def : TweakDefs) {
        // The match is exact and case-sensitive, and the first row with the name wins.
        if (name == def.Name) return def.Tweak;
    }
    return std::nullopt;
}

}  // namespace DolmenTweaks
