// Console input and output of the command-line tools.
#include "ConsoleText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "AnsiXml/CodePage.h"
#include "AnsiXml/XmlError.h"
#include "AnsiXml/XmlStream.h"

#ifdef _WIN32
// clang-format off
#include "WinApi.h"
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
// clang-format on
#endif

namespace ConsoleText {

namespace {

// ---- Failures of the C library ----

// The system's words for the errno of a failed stdio call, or "" when it set none.
std::string ErrnoText(int code) {
    // Code 0 is kept apart because the system has words for it too, and they would read as success
    // in a failure report.
    return code != 0 ? std::generic_category().message(code) : std::string();
}

// Writes bytes to a stdio stream and flushes them; false with errno set when
// not all of them went out.
bool PutAll(std::FILE* stream, std::string_view bytes) {
    // Successful calls do not reset errno, so a stale value could be reported as the reason. The
    // flush belongs to the check: buffered bytes may fail only when they are really written.
    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
    return std::fflush(stream) == 0;
}

#ifdef _WIN32
// Writes UTF-8 text to a Windows console as UTF-16; false when the stream is
// no console (the caller then writes bytes).
bool PutConsole(std::FILE* stream, std::string_view utf8, bool& failed) {
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which sends redirected output to the byte path in
    // the callers. The flag failed is set only when this function returns true.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
    // WriteConsoleW bypasses the stdio buffer, so text still waiting there has to go out first to
    // keep its order.
    std::fflush(stream);
    const std::wstring wide = AnsiXml::Utf8ToWide(utf8);
    DWORD written = 0;
    failed =
        !wide.empty() && (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ||
                          written != wide.size());
    return true;
}
#endif

}  // namespace

// ---- Arguments ----------------------------------------------------------------

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    std::vector<std::string> arguments;
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // The array comes as one block, so a single LocalFree releases it with its strings. If the
    // split fails, the result is empty, without even the program's name.
    if (wide != nullptr) {
        for (int i = 0; i < count; ++i) {
            arguments.push_back(AnsiXml::WideToUtf8(wide[i]));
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

void WriteOut(std::string_view utf8) {
#ifdef _WIN32
    bool failed = false;
    if (PutConsole(stdout, utf8, failed)) {
        if (failed) throw EOutputError(AnsiXml::LastSystemErrorText());
        return;
    }
#endif
    if (!PutAll(stdout, utf8)) throw EOutputError(ErrnoText(errno));
}

void WriteBytes(std::string_view bytes) {
#ifdef _WIN32
    // Text already buffered goes out under the old mode before the switch. Without binary mode
    // each LF would become CR LF. The mode is not set back, so later writes to stdout are binary
    // too.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (!PutAll(stdout, bytes)) throw EOutputError(ErrnoText(errno));
}

void CloseOutput() {
    errno = 0;
    if (std::fclose(stdout) != 0) throw EOutputError(ErrnoText(errno));
}

void WriteError(std::string_view utf8) {
#ifdef _WIN32
    bool failed = false;
    if (PutConsole(stderr, utf8, failed)) return;
#endif
    PutAll(stderr, utf8);
}

// ---- Failure reports ------------------------------------------------------------

std::string PositionInFile(const std::string& path, int64_t offset) {
    std::string bytes;
    try {
        AnsiXml::TXmlFileStream file(path, AnsiXml::TXmlFileStream::Mode::OpenReadShared);
        // Only the bytes before the offset are read, or the whole file if it has become shorter.
        // The offset must not be negative, which ReportFailure checks before calling.
        bytes.resize(static_cast<size_t>(std::min<int64_t>(file.Size(), offset)));
        file.ReadBuffer(bytes.data(), bytes.size());
    } catch (const AnsiXml::EXmlError&) {
        return "byte " + std::to_string(offset + 1);  // the file went away since
    }
    int64_t line = 1, column = 1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (bytes[i] != '\r') {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void ReportFailure(std::string_view program, std::string_view file, const std::string& path,
                   const std::exception& failure) {
    std::string detail;
    if (const auto* error = dynamic_cast<const AnsiXml::EXmlError*>(&failure)) {
        if (error->Offset() >= 0 && !path.empty()) detail = PositionInFile(path, error->Offset());
        if (!error->SystemReason().empty()) detail += (detail.empty() ? "" : ": ") + error->SystemReason();
    } else if (const auto* output = dynamic_cast<const EOutputError*>(&failure)) {
        detail = output->Reason();
    }
    std::string text;
    if (!file.empty()) {
        text = std::string(program) + ": " + std::string(file);
        if (!detail.empty()) text += ": " + detail;
        text += "\n";
    }
    text += failure.what();
    text += "\n";
    // The report goes out in one call, as a whole.
    WriteError(text);
}

// ---- Usage errors ---------------------------------------------------------------

int ReportUsageError(std::string_view program, const EUsageError& error, std::string_view usage) {
    // The usage text is written as given, so it has to bring its own final line end.
    WriteError(std::string(program) + ": " + error.what() + "\n" + std::string(usage));
    return ExitUsage;
}

}  // namespace ConsoleText
