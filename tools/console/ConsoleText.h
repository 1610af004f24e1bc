// Console input and output of the command-line tools: UTF-8 arguments and
// text on every platform, raw bytes on standard output when asked, every write
// checked to the end, the failure report that says which file and where, and
// the usage error with its exit status.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ConsoleText {

// ---- Arguments ----

// The program's arguments as UTF-8 (on Windows from the wide command line).
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// ---- Exit status ----

// What the programs exit with: done, failed (the failure reported on standard
// error), or a command line they cannot take.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitUsage = 2;

// ---- Output ----

// A write to standard output that failed: what() is "Stream write error", as
// for any failed write; Reason() gives the system's words.
class EOutputError : public std::runtime_error {
public:
    // A failure with the system's reason (may be empty).
    explicit EOutputError(std::string reason) : std::runtime_error("Stream write error"), Reason_(std::move(reason)) {}

    // The system's reason ("No space left on device").
    const std::string& Reason() const noexcept { return Reason_; }

private:
    std::string Reason_;
};

// The name by which failure reports call standard output.
inline constexpr std::string_view StandardOutputName = "standard output";

// Writes UTF-8 text to standard output (a Windows console gets UTF-16) and
// flushes it, or fails with EOutputError.
void WriteOut(std::string_view utf8);
// Writes bytes unchanged to standard output (binary mode on Windows) and
// flushes them, or fails with EOutputError.
void WriteBytes(std::string_view bytes);
// Closes standard output, so that the failure of the very last bytes is seen
// too, or fails with EOutputError. Nothing can be written to it afterwards.
void CloseOutput();
// Writes UTF-8 text to standard error. A failure there has nowhere left to be
// reported and is dropped.
void WriteError(std::string_view utf8);

// ---- Failure reports ----

// "line L, column C" (1-based; a line ends at LF, CR or CR LF) of a byte
// offset in the file at path, or "byte N" when the file cannot be read again.
std::string PositionInFile(const std::string& path, int64_t offset);

// Reports a failure on standard error: first "PROGRAM: FILE", followed by the
// position in the file for a reader failure (read from the file at path) or
// the system's reason for a file failure, then the failure's own message as
// the last line. Without a file the message stands alone.
void ReportFailure(std::string_view program, std::string_view file, const std::string& path,
                   const std::exception& failure);

// ---- Usage errors ----

// A command line that the program cannot take; what() says what is wrong with
// it, without the program's name.
class EUsageError : public std::runtime_error {
public:
    explicit EUsageError(const std::string& problem) : std::runtime_error(problem) {}
};

// Reports a usage error on standard error, "PROGRAM: PROBLEM" on a line of
// its own followed by the usage text; gives ExitUsage.
int ReportUsageError(std::string_view program, const EUsageError& error, std::string_view usage);

}  // namespace ConsoleText
