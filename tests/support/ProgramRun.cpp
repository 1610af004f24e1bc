// Runs a built program of the project and catches what it writes.
#include "support/ProgramRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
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
    // Within single quotes the shell takes everything literally except the quote itself, so each
    // one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

// The lines of a text, each without its line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Only text ended by a line feed counts as a line: "a\r\nb" gives just "a".
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const size_t length = end - start;
        // A Windows program writes its text-mode output with CR LF.
        lines.push_back(text.substr(start, length > 0 && text[end - 1] == '\r' ? length - 1 : length));
    }
    return lines;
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
    // Without a line feed, find_last_of gives npos, and adding 1 wraps to 0, so the whole text is
    // returned. Unlike Lines, this keeps an unterminated last line.
    return text.substr(text.find_last_of('\n') + 1);
}

std::vector<std::string> TProgramResult::OutLines() const {
    return Lines(Out);
}

std::vector<std::string> TProgramResult::ErrLines() const {
    return Lines(Err);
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
    // Here std::system gives a wait status that must be decoded; -1 stands for a shell that did
    // not exit normally.
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    // Both files must be read before their folder is removed.
    result.Out = ReadAll(out);
    result.Err = ReadAll(err);
    fs::remove_all(dir);
    return result;
}

#ifndef _WIN32

// ---- Runs under faults (POSIX) ----

std::string ShellQuoted(const std::string& argument) {
    return Quoted(argument);
}

TProgramResult RunShell(const std::string& script) {
    return RunProgram("/bin/sh", {"-c", script});
}

bool CanMountTmpfs() {
    // The static initializer runs the probe once per process; later calls reuse its answer.
    static const bool can = [] {
        const fs::path probe = fs::temp_directory_path() / ("tmpfs-probe-" + std::to_string(std::random_device{}()));
        fs::create_directories(probe);
        // The path is quoted for the inner sh, then the whole command again for the outer one.
        // Exit code 0 needs both unshare and mount to succeed.
        const TProgramResult result =
            RunShell("unshare -r -m sh -c " + Quoted("mount -t tmpfs -o size=64k tmpfs " + Quoted(probe.string())));
        fs::remove_all(probe);
        return result.ExitCode == 0;
    }();
    return can;
}

std::string OnFullDisk(const std::string& folder, const std::string& setup, const std::string& script) {
    // With set -e, a failed mount ends the run before anything is filled. dd is expected to fail
    // once the space runs out, hence || true, and set +e lets script carry on past failing
    // commands and report them.
    const std::string inner = "set -e; mount -t tmpfs -o size=1m tmpfs " + Quoted(folder) + "; " + setup +
                              "; dd if=/dev/zero of=" + Quoted(folder + "/.fill") +
                              " bs=4k 2>/dev/null || true; set +e; " + script;
    return "unshare -r -m sh -c " + Quoted(inner);
}

bool KillAfter(const std::string& program, const std::vector<std::string>& arguments, int delayMicroseconds) {
    // The pointers refer to the caller's strings, which outlive the call, and execv needs the
    // closing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit ends the child without running the exit handlers or
        // flushing the stream buffers copied from the parent.
        _exit(127);
    }
    usleep(static_cast<useconds_t>(delayMicroseconds));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that finished before the kill stays unreaped until waitpid, so its process id is not
    // reused; its status then shows a normal exit and the result is false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

#endif

}  // namespace AnsiXmlTest
