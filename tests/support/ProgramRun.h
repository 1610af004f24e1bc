// Runs a built program of the project and catches what it writes.
#pragma once

#include <string>
#include <vector>

namespace AnsiXmlTest {

// What one run of a program gave.
struct TProgramResult {
    int ExitCode = -1;
    std::string Out, Err;

    // The last line written to standard error.
    std::string LastErrorLine() const;
    // The lines written to standard output.
    std::vector<std::string> OutLines() const;
    // The lines written to standard error.
    std::vector<std::string> ErrLines() const;
};

// Runs program with the arguments through the shell; standard output and
// error are caught in files of a temporary folder.
TProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

#ifndef _WIN32
// ---- Runs under faults (POSIX) ----

// The argument quoted for the POSIX shell.
std::string ShellQuoted(const std::string& argument);

// Runs a POSIX shell script; its standard output and error are caught.
TProgramResult RunShell(const std::string& script);

// True when this process may mount a file system of its own (a tmpfs in new
// user and mount namespaces), for runs on a disk that is really full.
bool CanMountTmpfs();

// A script that, in namespaces of its own, mounts a small tmpfs on folder
// (which must exist), runs setup, fills the tmpfs up and runs script; the
// tmpfs is gone afterwards, so script reports what it finds.
std::string OnFullDisk(const std::string& folder, const std::string& setup, const std::string& script);

// Starts program with the arguments, its output dropped, and kills it
// (SIGKILL) after delay microseconds; gives true when it was still running.
bool KillAfter(const std::string& program, const std::vector<std::string>& arguments, int delayMicroseconds);
#endif

}  // namespace AnsiXmlTest
