// The program's file name and the standard failure report.
#include "fMain/win32/Application.h"

#include <vector>

#include "AnsiXml/CodePage.h"

namespace DolmenTweaks::Win32 {

// ---- Program file ----

std::string ProgramFileNameOf(std::wstring_view modulePath) {
    const size_t slash = modulePath.find_last_of(L"\\/");
    return AnsiXml::WideToUtf8(slash == std::wstring_view::npos ? modulePath : modulePath.substr(slash + 1));
}

std::string ProgramFileName() {
    // Long paths can pass MAX_PATH; the buffer grows until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    constexpr size_t MaxPathLength = 32768;
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size() || path.size() >= MaxPathLength) return ProgramFileNameOf({path.data(), length});
        path.resize(path.size() * 2);
    }
}

// ---- Failure report ----

void ShowFailureReport(TWin32Platform& platform, HWND owner, const std::exception& failure) {
    ShowModelMessage(platform, owner, FailureReport(failure, ProgramFileName()));
}

void ShowModelMessage(TWin32Platform& platform, HWND owner, const TMessage& message) {
    platform.ShowMessage(owner, AnsiXml::Utf8ToWide(message.Text), AnsiXml::Utf8ToWide(message.Caption),
                         MB_OK | MB_ICONERROR);
}

}  // namespace DolmenTweaks::Win32
