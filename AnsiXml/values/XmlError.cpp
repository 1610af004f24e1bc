// The library's failure: raising it and filling its message templates.
#include "AnsiXml/XmlError.h"

namespace AnsiXml {

// ---- Raising ----------------------------------------------------------------

void RaiseXmlError(std::string message) {
    throw EXmlError(std::move(message));
}

// ---- Message templates --------------------------------------------------------

std::string FillMessage(std::string_view templ, std::initializer_list<std::string_view> args) {
    std::string result;
    result.reserve(templ.size());
    const std::string_view* next = args.begin();
    size_t i = 0;
    while (i < templ.size()) {
        // A '%' opens a placeholder only before s, c or d, so one at the very end stays literal;
        // which letter follows makes no difference to the result.
        bool placeholder = templ[i] == '%' && i + 1 < templ.size() &&
                           (templ[i + 1] == 's' || templ[i + 1] == 'c' || templ[i + 1] == 'd');
        // Once the arguments run out, placeholders are copied as they stand: "%s=%d" with only "a"
        // gives "a=%d". Surplus arguments are ignored, and inserted text is not scanned again.
        if (placeholder && next != args.end()) {
            result += *next++;
            i += 2;
        } else {
            result += templ[i++];
        }
    }
    return result;
}

}  // namespace AnsiXml
