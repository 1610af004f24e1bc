// Trimming of the text a user typed or a registry value holds.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace DolmenTweaks {

namespace Detail {

// The text less its leading and trailing characters 0 to 32.
template <class Char>
std::basic_string_view<Char> TrimmedView(std::basic_string_view<Char> text) {
    const auto isControl = [](Char c) { return static_cast<std::make_unsigned_t<Char>>(c) <= 32; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace Detail

// The text without its leading and trailing characters 0 to 32 (the space and
// the control characters): UTF-8 bytes, which leaves multibyte characters
// whole (their bytes are all above 32), or UTF-16 code units.
inline std::string TrimControls(std::string_view text) {
    return std::string(Detail::TrimmedView(text));
}
inline std::u16string TrimControls(std::u16string_view text) {
    return std::u16string(Detail::TrimmedView(text));
}

}  // namespace DolmenTweaks
