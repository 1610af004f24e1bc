// Runs a built program of the project and catches what it writes.
#include "support/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace AnsiXmlTest {

namespace fs = std::filesystem;

namespace {

// The argument quoted for the shell.
std::string Quoted(const std::string& argument) {
#ifdef _WIN32
    return "\"" + argument + "\"";
#else
    std::string quoted = "'";
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::string TProgramResult::LastErrorLine() const {
    std::string text = Err;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text.substr(text.find_last_of('\n') + 1);
}

std::vector<std::string> TProgramResult::OutLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = Out.find('\n', start)) != std::string::npos; start = end + 1) {
        const size_t length = end - start;
        // A Windows program writes its text-mode output with CR LF.
        lines.push_back(Out.substr(start, length > 0 && Out[end - 1] == '\r' ? length - 1 : length));
    }
    return lines;
}

TProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    const fs::path dir = fs::temp_directory_path() / ("run-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const fs::path out = dir / "out.txt";
    const fs::path err = dir / "err.txt";
    std::string command = Quoted(program);
    for (const std::string& argument : arguments)
        command += " " + Quoted(argument);
    command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
#ifdef _WIN32
    command = "\"" + command + "\"";  // cmd.exe strips one pair of quotes around the whole line
#endif
    const int status = std::system(command.c_str());
    TProgramResult result;
#ifdef _WIN32
    result.ExitCode = status;
#else
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.Out = ReadAll(out);
    result.Err = ReadAll(err);
    fs::remove_all(dir);
    return result;
}

}  // namespace AnsiXmlTest
