// The XML name rule over the letters of windows-1251: what the text reader
// takes as a name, and what selections accept.
#pragma once

#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// ----------------------------------------------------------------------------
// Name rules
// ----------------------------------------------------------------------------

// True when the byte may begin a name ("_" or a letter of windows-1251,
// IsCharAlpha1251), when it may continue one ("-", ".", ":", "_", a letter or
// a decimal digit), and when name is a non-empty name of such bytes.
ANSIXML_EXPORT bool IsNameStartChar(unsigned char c) noexcept;
ANSIXML_EXPORT bool IsNameChar(unsigned char c) noexcept;
ANSIXML_EXPORT bool IsXmlName(std::string_view name) noexcept;

}  // namespace AnsiXml
