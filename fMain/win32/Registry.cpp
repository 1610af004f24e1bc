// The install folder from the client's uninstall entry in the registry.
#include "fMain/win32/Registry.h"

#include <vector>

#include "AnsiXml/CodePage.h"
#include "fMain/InstallFolder.h"

namespace DolmenTweaks::Win32 {

namespace {

// ---- Keys ----

// Closes a key when it goes.
class TKey {
public:
    TKey() = default;
    ~TKey() {
        if (Handle_ != nullptr) RegCloseKey(Handle_);
    }
    TKey(const TKey&) = delete;
    TKey& operator=(const TKey&) = delete;

    HKEY* Receive() { return &Handle_; }
    HKEY Get() const { return Handle_; }

private:
    HKEY Handle_ = nullptr;
};

// The rights asked for in turn: full reading, then less, as the key's
// security may refuse the wider ones.
constexpr REGSAM ReadAccesses[] = {
    KEY_READ,
    READ_CONTROL | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
    KEY_QUERY_VALUE,
};

// Opens the key for reading in the view; false when no access is granted.
bool OpenForReading(HKEY root, const std::wstring& keyPath, REGSAM view, TKey& key) {
    for (const REGSAM access : ReadAccesses) {
        if (RegOpenKeyExW(root, keyPath.c_str(), 0, access | view, key.Receive()) == ERROR_SUCCESS) return true;
    }
    return false;
}

// ---- Values ----

// The registry views in the order they are asked: the game's installer is
// 32-bit, so its entry stands in the 32-bit view on 64-bit Windows.
constexpr REGSAM Views[] = {KEY_WOW64_32KEY, KEY_WOW64_64KEY};

// Attempts at reading a value that changes size between the two queries.
constexpr int MaxReadAttempts = 3;

// The string value of an open key, or the empty text (see ReadRegistryString).
std::wstring ReadString(HKEY key, const std::wstring& valueName) {
    for (int attempt = 0; attempt < MaxReadAttempts; ++attempt) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
        if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
        if (size == 0 || size > MaxUninstallStringBytes) return {};

        // One character more than the value, so that a value stored without
        // its terminating NUL still ends in one.
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
        DWORD read = size;
        const LSTATUS status =
            RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read);
        if (status == ERROR_MORE_DATA) continue;  // it grew meanwhile: ask again
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
        const std::wstring_view value(buffer.data(), read / sizeof(wchar_t));
        return std::wstring(value.substr(0, value.find(L'\0')));
    }
    return {};
}

}  // namespace

// ---- Lookup ----

std::wstring ReadRegistryString(HKEY root, std::wstring_view keyPath, std::wstring_view valueName, REGSAM view) {
    TKey key;
    if (!OpenForReading(root, std::wstring(keyPath), view, key)) return {};
    return ReadString(key.Get(), std::wstring(valueName));
}

std::wstring InstallFolderAt(HKEY root, std::wstring_view keyPath) {
    for (const REGSAM view : Views) {
        const std::wstring value = ReadRegistryString(root, keyPath, AnsiXml::Utf16ToWide(UninstallValueName), view);
        std::u16string folder = InstallFolderFromUninstallString(AnsiXml::WideToUtf16(value));
        if (!folder.empty()) return AnsiXml::Utf16ToWide(folder);
    }
    return {};
}

std::wstring GetInstallFolder() {
    return InstallFolderAt(HKEY_LOCAL_MACHINE, AnsiXml::Utf16ToWide(UninstallKeyPath));
}

}  // namespace DolmenTweaks::Win32
