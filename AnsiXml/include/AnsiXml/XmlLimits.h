// The limits of the readers, stated once.
#pragma once

#include <cstdint>

namespace AnsiXml {

// Deepest element nesting that the text and binary readers accept. Reading,
// writing, copying and releasing any accepted tree stay well inside a 1 MiB
// stack; the client's own files nest fewer than 20 levels.
constexpr int32_t MaxNestingDepth = 256;

// Largest input, in bytes, that the readers accept (binary XML counts its
// bytes in a signed 32-bit number).
constexpr int64_t MaxInputSize = INT32_MAX;

}  // namespace AnsiXml
