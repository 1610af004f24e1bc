// The tweaks as people see them.
#include "fMain/TweakNames.h"

namespace DolmenTweaks {

// Rows follow the screen, not the run order of TweakDefs: Inventory comes first here, Tremble
// there. Find a row by its Tweak field, as LabelOf does, and not by using the enum value as an
// index.
const TTweakLabel TweakLabels[TweakCount] = {
    {TTweak::Inventory, "inventory", "растягивающаяся котомка"},
    {TTweak::Tremble, "tremble", "убрать тряску экрана при касте \"Тряски\" и \"Землятрясения\""},
    {TTweak::DayOnly, "dayonly", "всегда день"},
    {TTweak::FullEnemyInfo, "fullenemyinfo", "отображение полного названия клана в лупе"},
    {TTweak::EarthArrow, "eartharrow", "стрела света вместо каменной стрелы"},
    {TTweak::Autoreplay, "autoreplay", "автоответ"},
    {TTweak::ClanChar, "clanchar", "кнопка привата в клановом"},
    {TTweak::SolidChat, "solidchat", "отключение кликов сквозь чат"},
};

const TTweakLabel& LabelOf(TTweak tweak) {
    for (const TTweakLabel& label : TweakLabels) {
        if (label.Tweak == tweak) return label;
    }
    return TweakLabels[0];  // unreachable: every tweak has a label
}

std::optional<TTweak> TweakByName(std::string_view name) {
    for (const TTweakLabel& label : TweakLabels) {
        // Compares characters exactly, so "dayonly" finds DayOnly while "DayOnly" or an empty name
        // falls through to nullopt.
        if (name == label.Name) return label.Tweak;
    }
    return std::nullopt;
}

}  // namespace DolmenTweaks
