// The XML text writer. Internal to the library.
#pragma once

#include <string>

namespace AnsiXml {

class TXmlNode;

// Appends node and its subtree written as XML text to out, in the layout of
// its owner document (indented, or compact when it keeps whitespace), or
// fails when elements nest deeper than MaxNestingDepth.
void WriteXmlText(TXmlNode& node, std::string& out);

}  // namespace AnsiXml
