// The XML name rule over the letters of windows-1251: what the text reader
// takes as a name, and what selections accept.
#pragma once

#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// Name rules
// ----------------------------------------------------------------------------

// True for "_" and for a windows-1251 letter.
ANSIXML_EXPORT bool IsNameStartChar(unsigned char c) noexcept;
// True for "-", ".", ":", "_", a letter or a digit.
ANSIXML_EXPORT bool IsNameChar(unsigned char c) noexcept;
// True for a non-empty name that follows the two rules above.
ANSIXML_EXPORT bool IsXmlName(std::string_view name) noexcept;

}  // namespace AnsiXml
