// Pieces of the XML text writer, shared with the tests.
#pragma once

#include <string>
#include <string_view>

namespace AnsiXml {

// The text with " & < > written as entity references.
std::string EscapeXmlText(std::string_view s);
// The text as one or more CDATA sections, split so none holds "]]>".
std::string CDataXml(std::string_view s);

}  // namespace AnsiXml
