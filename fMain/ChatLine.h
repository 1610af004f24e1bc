// The chat panel's transparency, edited as a line of plain text.
#pragma once

#include <string_view>

#include "fMain/ClientFiles.h"

namespace DolmenTweaks {

// Clears the transparency on the third line of the file at path (UTF-8) and
// writes the lines back, each ended by CR LF, replacing the file safely; the
// file is read and written through files. Gives true when it wrote the file,
// false when the line lacks "transparent=" (the file stays untouched). Fails,
// leaving the file untouched, when anything but NUL bytes follows its first
// NUL byte, and with "List index out of bounds (2)" when it has fewer than
// three lines; also with the file layer's failures.
bool EditChatLine(std::string_view path, TClientFiles& files = DiskFiles());

}  // namespace DolmenTweaks
