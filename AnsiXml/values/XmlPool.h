// The small-block pool behind library objects, attribute and child arrays and
// value payloads. Internal to the library.
#pragma once

#include <cstddef>

namespace AnsiXml {

// ----------------------------------------------------------------------------
// Small-block pool
// ----------------------------------------------------------------------------
//
// Blocks of up to PoolMaxBlock bytes, in size classes of PoolGranule bytes,
// come from 16 KiB pages of one class each (cut from regions of 256 KiB),
// owned by the thread that made them and kept for the life of the process;
// each page lists its own free blocks, so the blocks a thread takes one after
// another lie close together. A block may be freed on any thread (an object
// may be released anywhere): one that a thread frees into another's page is
// kept for the freeing thread's own next blocks.
// Larger blocks go to operator new and delete. Under AddressSanitizer every
// block goes to operator new, so the sanitizer still sees each one. Memory
// that the pool has taken is reused, never given back to the system.

// The size classes' step and the largest pooled block, in bytes.
constexpr size_t PoolGranule = 8;
constexpr size_t PoolMaxBlock = 256;

// A block of size bytes (aligned to 8), or std::bad_alloc.
void* PoolAllocate(size_t size);
// Gives back a block of PoolAllocate with the size it was asked for.
void PoolFree(void* block, size_t size) noexcept;

}  // namespace AnsiXml
