// The eight tweaks, one row each: how the command line names a tweak, how the
// window shows it, which file it changes and how. The run, the command line,
// both windows and the tests read this one table.
#pragma once

#include <optional>
#include <string_view>

#include "AnsiXml/XmlInterfaces.h"
#include "fMain/ClientFiles.h"

namespace DolmenTweaks {

// The eight tweaks, in the order in which the run applies them.
enum class TTweak {
    Tremble,        // step 1: no screen shake of two spells
    Inventory,      // step 2: stretchable bag window
    DayOnly,        // step 3: always day
    FullEnemyInfo,  // step 4: full clan name in the target panel
    EarthArrow,     // step 5: light arrow instead of stone arrow
    Autoreplay,     // step 6: the auto-reply file
    ClanChar,       // step 7: private-message button in the clan chat
    SolidChat,      // step 8: no clicks through the chat
};

// Number of tweaks.
constexpr int TweakCount = 8;

// How a tweak changes its file: exactly one of the three is set.
struct TTweakEdit {
    // Edits the document loaded from the file (fileName names it in a
    // failure); true when the run is to save it back.
    bool (*Document)(const AnsiXml::XmlPtr<AnsiXml::IXmlDocument>& document, std::string_view fileName);
    // Makes the new document that the run saves over the file.
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> (*NewDocument)();
    // Edits the file at the full path as text, reading and writing it through
    // files; true when it wrote the file.
    bool (*Text)(std::string_view path, TClientFiles& files);
};

// One tweak.
struct TTweakDef {
    TTweak Tweak;
    const char* Name;      // command-line name, lower-case ASCII
    const char* Caption;   // the check box's caption, UTF-8
    const char* CheckBox;  // the check box's name in the window (chbTremble...)
    const char* File;      // the file relative to the base path, with backslashes
    TTweakEdit Edit;
    // The document edit puts text with bytes of 0x80 and up (windows-1251
    // letters) into the file it loaded.
    bool WritesCp1251Text = false;
};

// Every tweak, in the order of the run, indexed by TTweak. (The window's
// model places their check boxes, in an order of its own.)
extern const TTweakDef TweakDefs[TweakCount];

// The row of a tweak.
const TTweakDef& TweakDefOf(TTweak tweak);

// The tweak with the command-line name, or none.
std::optional<TTweak> TweakByName(std::string_view name);

}  // namespace DolmenTweaks
