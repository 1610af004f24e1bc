// The tweaks as people see them: their names on the command line and the
// captions of their check boxes.
#pragma once

#include <optional>
#include <string_view>

#include "fMain/TweakRun.h"

namespace DolmenTweaks {

// How one tweak is named and captioned.
struct TTweakLabel {
    TTweak Tweak;
    const char* Name;     // command-line name, lower-case ASCII
    const char* Caption;  // the check box's caption, UTF-8
};

// The tweaks in the order of their check boxes on the screen, top to bottom.
extern const TTweakLabel TweakLabels[TweakCount];

// The label of a tweak.
const TTweakLabel& LabelOf(TTweak tweak);

// The tweak with the command-line name, or none.
std::optional<TTweak> TweakByName(std::string_view name);

}  // namespace DolmenTweaks
