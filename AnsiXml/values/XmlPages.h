// The pages that documents keep their nodes in, shared by every thread, and
// the marks that tell AddressSanitizer which of their bytes are in use.
// Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "values/Sanitizers.h"

#ifdef ANSIXML_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace AnsiXml {

// ----------------------------------------------------------------------------
// Pages
// ----------------------------------------------------------------------------
//
// A page is XmlPageSize bytes at an address that is a multiple of
// XmlPageSize, so that whatever lies in it finds the page's head by masking
// its own address. Pages come from the system in regions of a few pages and
// are kept for the life of the process: a page given back, on any thread
// and whether or not the thread that took it still runs, is the next one
// that any thread takes. Under AddressSanitizer a region is one page, so
// that pages which nothing reaches any more are reported as leaks, and a
// page given back is cleared and marked unusable until it is taken again.

// The size and alignment of a page.
constexpr size_t XmlPageSize = 64 * 1024;

// A page, marked unusable under AddressSanitizer; std::bad_alloc when the
// system has no memory left.
void* TakeXmlPage();
// Gives back a page of TakeXmlPage: it is cleared of what it held for
// AddressSanitizer and becomes the next page taken.
void GiveBackXmlPage(void* page) noexcept;

// The pages taken from the system so far, and those taken by the library
// and not given back: counters for the tests of memory across threads.
size_t XmlPagesMade() noexcept;
size_t XmlPagesInUse() noexcept;

// The page an address lies in.
inline void* XmlPageOf(const void* address) noexcept {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(uintptr_t{XmlPageSize} - 1));
}

// ----------------------------------------------------------------------------
// Marks for AddressSanitizer
// ----------------------------------------------------------------------------

// Marks bytes that nothing may use (given back, or not handed out yet);
// without AddressSanitizer nothing happens.
inline void MarkUnusable(const void* bytes, size_t size) noexcept {
#ifdef ANSIXML_ASAN
    ASAN_POISON_MEMORY_REGION(bytes, size);
#else
    (void)bytes;
    (void)size;
#endif
}

// Marks bytes as handed out.
inline void MarkUsable(const void* bytes, size_t size) noexcept {
#ifdef ANSIXML_ASAN
    ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#else
    (void)bytes;
    (void)size;
#endif
}

}  // namespace AnsiXml
