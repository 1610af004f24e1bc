// The page cache: regions of pages from the system, and the pages given
// back, which any thread takes next.
#include "values/XmlPages.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace AnsiXml {

namespace {

// ---- The cache ----------------------------------------------------------------
//
// One cache for the process, behind a lock: a document takes a page for
// every 64 KiB it holds and gives all of them back when it goes, so the lock
// is taken rarely, and a page that one thread gives back is at once the
// next one that any thread takes, whether or not the thread that first took
// it still runs. The free pages are listed in an array whose room is made
// before a region is taken, so giving a page back never allocates.

// An aligned region costs the heap about one page more than it holds, so a
// region holds many.
#ifdef ANSIXML_ASAN
constexpr size_t RegionPages = 1;
#else
constexpr size_t RegionPages = 16;
#endif

struct TPageCache {
    std::mutex Lock;
    std::vector<void*> Free;  // the pages given back; the last one is taken first
    size_t Made = 0;          // pages taken from the system
    size_t InUse = 0;         // pages handed out and not given back
};

// Made at first use and never destroyed: documents that static objects hold
// may give their pages back while the program ends.
TPageCache& Cache() {
    static auto* cache = new TPageCache;
    return *cache;
}

}  // namespace

// ---- Pages --------------------------------------------------------------------

void* TakeXmlPage() {
    TPageCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    if (cache.Free.empty()) {
        cache.Free.reserve(cache.Made + RegionPages);  // room for every page to come back
        auto* region = static_cast<char*>(::operator new (RegionPages* XmlPageSize, std::align_val_t{XmlPageSize}));
        MarkUnusable(region, RegionPages * XmlPageSize);
        for (size_t i = RegionPages; i-- > 0;)
            cache.Free.push_back(region + i * XmlPageSize);
        cache.Made += RegionPages;
    }
    void* page = cache.Free.back();
    cache.Free.pop_back();
    ++cache.InUse;
    return page;
}

void GiveBackXmlPage(void* page) noexcept {
#ifdef ANSIXML_ASAN
    // What the page held must not keep other memory reachable in the eyes of
    // the leak checker, nor be read again.
    MarkUsable(page, XmlPageSize);
    std::memset(page, 0, XmlPageSize);
    MarkUnusable(page, XmlPageSize);
#endif
    TPageCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    cache.Free.push_back(page);  // within the room made for it
    --cache.InUse;
}

size_t XmlPagesMade() noexcept {
    TPageCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    return cache.Made;
}

size_t XmlPagesInUse() noexcept {
    TPageCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Lock);
    return cache.InUse;
}

}  // namespace AnsiXml
