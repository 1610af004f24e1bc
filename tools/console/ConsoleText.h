// Console input and output of the command-line tools: UTF-8 arguments and
// text on every platform, raw bytes on standard output when asked.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ConsoleText {

// The program's arguments as UTF-8 (on Windows from the wide command line).
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Writes UTF-8 text to stdout or stderr; a Windows console gets UTF-16.
void Write(std::FILE* stream, std::string_view utf8);
// Writes bytes unchanged to standard output (binary mode on Windows).
void WriteBytes(std::string_view bytes);

}  // namespace ConsoleText
