// The application's title and its standard failure report.
#include "fMain/win32/Application.h"

#include <vector>

#include "fMain/win32/WideText.h"

namespace DolmenTweaks::Win32 {

// ---- Title ----

std::wstring TitleOfModule(std::wstring_view modulePath) {
    const size_t slash = modulePath.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? modulePath : modulePath.substr(slash + 1);
    name = name.substr(0, name.find(L'.'));
    std::wstring title(name);
    if (title.size() > 1) CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

std::wstring ApplicationTitle() {
    // Long paths can pass MAX_PATH; the buffer grows until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    constexpr size_t MaxPathLength = 32768;
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size() || path.size() >= MaxPathLength) return TitleOfModule({path.data(), length});
        path.resize(path.size() * 2);
    }
}

// ---- Failure report ----

std::wstring FailureReportText(std::wstring_view message) {
    std::wstring text(message);
    if (!text.empty() && text.back() > L'.') text += L'.';
    return text;
}

void ShowFailureReport(TWin32Platform& platform, HWND owner, const std::exception& failure) {
    platform.ShowMessage(owner, FailureReportText(WideOfUtf8(failure.what())), ApplicationTitle(),
                         MB_OK | MB_ICONERROR);
}

}  // namespace DolmenTweaks::Win32
