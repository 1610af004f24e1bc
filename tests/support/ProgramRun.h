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
};

// Runs program with the arguments through the shell; standard output and
// error are caught in files of a temporary folder.
TProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace AnsiXmlTest
