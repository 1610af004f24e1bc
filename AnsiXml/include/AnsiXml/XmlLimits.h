// The limits of the readers, stated once.
#pragma once

#include <cstdint>

namespace AnsiXml {

// Deepest element nesting that the text and binary readers accept. Reading,
// writing, copying and releasing any accepted tree stay well inside a 1 MiB
// stack; the client's own files nest fewer than 20 levels.
constexpr int32_t MaxNestingDepth = 256;

// Largest binary XML input, in bytes: the binary readers count the bytes
// left in a signed 32-bit number.
constexpr int64_t MaxInputSize = INT32_MAX;

// Most hash buckets that a binary name table may declare: this many, or as
// many as it holds names when that is more, so that a small file cannot make
// a huge table.
constexpr int32_t MaxBinaryBuckets = 4096;

// The most memory that one load of XML text or binary XML takes at its peak,
// whatever the input holds: LoadMemoryPerInputByte bytes for each byte of
// input, plus LoadMemoryFixed. The densest input, binary XML made of
// two-byte comment records, comes to about 53 bytes per byte; counts stored
// in binary XML reserve room only as far as the bytes left can back them,
// and text that the reader drops is scanned, not stored.
constexpr int64_t LoadMemoryPerInputByte = 64;
constexpr int64_t LoadMemoryFixed = 16 << 20;

}  // namespace AnsiXml
