// A compact, readable dump of a node tree for comparing parse results.
#pragma once

#include <string>

#include "AnsiXml/XmlInterfaces.h"

namespace AnsiXmlTest {

// One line per node, indented by depth: kind, name, attributes, value.
// E a [x="1" y="2"] / T "text" / C "comment" / D "cdata" / P xml [..] "data".
std::string DumpTree(AnsiXml::IXmlNode& node);

// The dump of a node list (each node at depth 0).
std::string DumpList(AnsiXml::IXmlNodeList& list);

// Makes control bytes and bytes from 0x80 visible as \xNN.
std::string Visible(std::string_view bytes);

}  // namespace AnsiXmlTest
