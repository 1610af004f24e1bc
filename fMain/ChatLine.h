// The chat panel's transparency, edited as a line of plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fMain/ClientFiles.h"

namespace DolmenTweaks {

// The lines of a file's content: a line ends at CR, LF or CR LF; the content
// ends at the first NUL byte; a final line end starts no empty line.
std::vector<std::string> SplitTextLines(std::string_view content);

// Every "1" between the first and second double quote after the first
// "transparent=" becomes "0"; false, line unchanged, without "transparent=".
bool ClearTransparency(std::string& line);

// Clears the transparency on the third line of the file at path (UTF-8) and
// writes the lines back, each ended by CR LF, replacing the file safely; the
// file is read and written through files. Gives true when it wrote the file,
// false when the line lacks "transparent=" (the file stays untouched). Fails,
// leaving the file untouched, when anything but NUL bytes follows its first
// NUL byte, and with "List index out of bounds (2)" when it has fewer than
// three lines; also with the file layer's failures.
bool EditChatLine(std::string_view path, TClientFiles& files = DiskFiles());

}  // namespace DolmenTweaks
