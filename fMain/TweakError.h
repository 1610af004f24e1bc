// The tool's own failure type, shared by the run and the edits.
#pragma once

#include <stdexcept>
#include <string>

namespace DolmenTweaks {

// A failure worded by the tool itself (an element the edit needs is missing,
// a chat file under three lines, a file the run refuses to write); its
// message is UTF-8. Failures of loading, parsing and saving come from the
// library as AnsiXml::EXmlError. Both are std::exception, whose what() is the
// text to show.
class ETweakError : public std::runtime_error {
public:
    // A failure with the given UTF-8 message.
    explicit ETweakError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace DolmenTweaks
