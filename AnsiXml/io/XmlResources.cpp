// Resources of the program: the module's own resource section on Windows, and
// a registry of bytes that a program fills in wherever it has none.
#include "AnsiXml/XmlResources.h"

#include <map>
#include <string>
#include <utility>

#ifdef _WIN32
#include "AnsiXml/CodePage.h"
#include "WinApi.h"
#endif

namespace AnsiXml {

namespace {

// ---- Registry ----

using TResourceKey = std::pair<std::string, std::string>;  // type, name
using TResourceRegistry = std::map<TResourceKey, std::string>;

// The registered resources, made on first use so that registering works from
// any static initialiser. Unlocked: it is filled before other threads load
// from it.
TResourceRegistry& Registry() {
    static TResourceRegistry registry;
    return registry;
}

#ifdef _WIN32

// ---- Module resources (Windows) ----

// The bytes of a resource of the program's own module; false when it has
// none of that type and name, or an empty one.
bool FindModuleResource(std::string_view type, std::string_view name, std::string& bytes) {
    const HMODULE module = GetModuleHandleW(nullptr);
    const HRSRC info = FindResourceW(module, Utf8ToWide(name).c_str(), Utf8ToWide(type).c_str());
    if (info == nullptr) return false;
    const HGLOBAL loaded = LoadResource(module, info);
    const DWORD size = SizeofResource(module, info);
    if (loaded == nullptr || size == 0) return false;
    const void* data = LockResource(loaded);
    if (data == nullptr) return false;
    bytes.assign(static_cast<const char*>(data), size);
    return true;
}

#endif

}  // namespace

// ---- Lookup ----

void RegisterXmlResource(std::string_view type, std::string_view name, std::string_view bytes) {
    Registry().insert_or_assign(TResourceKey(type, name), std::string(bytes));
}

void ClearXmlResources() {
    Registry().clear();
}

bool FindXmlResource(std::string_view type, std::string_view name, std::string& bytes) {
#ifdef _WIN32
    if (FindModuleResource(type, name, bytes)) return true;
#endif
    const TResourceRegistry& registry = Registry();
    const auto found = registry.find(TResourceKey(type, name));
    if (found == registry.end() || found->second.empty()) return false;
    bytes = found->second;
    return true;
}

}  // namespace AnsiXml
