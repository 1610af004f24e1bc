// Resources of the program's own module, for LoadFromResource.
#pragma once

#include <string>
#include <string_view>

#include "AnsiXml/AnsiXmlExport.h"

namespace AnsiXml {

// Registers a copy of bytes as the resource of that type and name, replacing
// one registered before: for programs without a resource section (off
// Windows; on Windows the module's own resources are looked up first). The
// registry is one for the process and not locked: fill it before other
// threads load from it.
ANSIXML_EXPORT void RegisterXmlResource(std::string_view type, std::string_view name, std::string_view bytes);
// Removes every registered resource.
ANSIXML_EXPORT void ClearXmlResources();
// Finds a resource of the program by type and name; false when there is none
// or it is empty.
ANSIXML_EXPORT bool FindXmlResource(std::string_view type, std::string_view name, std::string& bytes);

}  // namespace AnsiXml
