// Console input and output of the command-line tools.
#include "ConsoleText.h"

#include "AnsiXml/CodePage.h"

#ifdef _WIN32
// clang-format off
#include "WinApi.h"
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
// clang-format on
#endif

namespace ConsoleText {

// ---- Arguments ----------------------------------------------------------------

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) {
            std::wstring_view arg(wide[i]);
            arguments.push_back(
                AnsiXml::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(arg.data()), arg.size())));
        }
        LocalFree(wide);
    }
#else
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i]);
#endif
    return arguments;
}

// ---- Output -------------------------------------------------------------------

void Write(std::FILE* stream, std::string_view utf8) {
#ifdef _WIN32
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        std::u16string wide = AnsiXml::Utf8ToUtf16(utf8);
        DWORD written;
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void WriteBytes(std::string_view bytes) {
#ifdef _WIN32
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

}  // namespace ConsoleText
