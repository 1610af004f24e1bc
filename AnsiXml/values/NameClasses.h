// The name rule as one table, for the text reader's scanning loops. Internal
// to the library.
#pragma once

#include <array>

namespace AnsiXml {

// The classes of a byte under the name rule (AnsiXml/XmlNames.h), as bits.
enum : unsigned char { NameStart = 1, NamePart = 2 };

// Per byte: may it begin a name (NameStart), may it continue one (NamePart).
using TNameClasses = std::array<unsigned char, 256>;

// The table of every byte's classes.
const TNameClasses& NameClasses() noexcept;

}  // namespace AnsiXml
