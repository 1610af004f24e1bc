// The small-block pool: pages of one size class each, owned by a thread,
// with a free list per page; pages are kept for the life of the process.
#include "values/XmlPool.h"

#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ANSIXML_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ANSIXML_POOL_OFF 1
#endif
#endif

namespace AnsiXml {

#ifdef ANSIXML_POOL_OFF

// ---- Sanitizer builds: every block on its own ----------------------------------

void* PoolAllocate(size_t size) {
    return ::operator new(size == 0 ? 1 : size);
}

void PoolFree(void* block, size_t) noexcept {
    ::operator delete(block);
}

#else

namespace {

// ---- Pages ------------------------------------------------------------------------
//
// A page is PageSize bytes at an address that is a multiple of PageSize, so the
// page of a block is found by masking its address. It holds blocks of one size
// class only, and its free blocks are listed in the page itself: the blocks
// that one thread takes one after another lie close together, and so do the
// nodes of a document that it reads, whatever was freed before. A single
// free list across all pages would instead hand out blocks scattered over
// the whole heap once documents have come and gone, and walking a tree made
// of them would wait on memory at every node.
//
// A page belongs to the thread that made it; only that thread touches its
// free list. A block that another thread frees goes to that thread's list of
// foreign blocks of the class, which it uses before its own pages.
//
// Pages are cut from regions of RegionSize bytes that a thread takes from
// operator new (aligned to PageSize) one at a time, so that few allocations
// of the system carry the slack of the alignment.

constexpr size_t ClassCount = PoolMaxBlock / PoolGranule;
constexpr size_t PageSize = 16 * 1024;
constexpr size_t RegionSize = 16 * PageSize;

struct TThreadPool;

// A free block, linked through its first bytes.
struct TFreeBlock {
    TFreeBlock* Next;
};

// The head of a page; its blocks follow.
struct alignas(16) TPage {
    TThreadPool* Owner;  // the thread's pool that made it
    TFreeBlock* Free;    // its free blocks (owner only)
    char* Rest;          // its never used part, from here to the end
    TPage* NextPartial;  // the link of the owner's list of pages with free blocks
    bool Partial;        // on that list
};

// One thread's pages: per class, the page it takes blocks from, the other
// pages that have free blocks, and the foreign blocks. Plain data, so the
// thread-local needs no construction guard.
struct TThreadPool {
    TPage* Current[ClassCount];
    TPage* Partial[ClassCount];
    TFreeBlock* Foreign[ClassCount];
    char* RegionRest;  // the pages of the current region not yet used
    char* RegionEnd;
};

thread_local TThreadPool Local{};

// One region, in the list of every region ever taken, which keeps them
// reachable (and never a leak in the eyes of a leak checker) after the thread
// that took one has ended.
struct TRegion {
    void* Memory;
    TRegion* Next;
};
std::mutex RegionsLock;
TRegion* Regions = nullptr;

size_t ClassOf(size_t size) noexcept {
    return size == 0 ? 0 : (size - 1) / PoolGranule;
}

TPage* PageOf(void* block) noexcept {
    return reinterpret_cast<TPage*>(reinterpret_cast<uintptr_t>(block) & ~(uintptr_t{PageSize} - 1));
}

// A new page of the thread's, from its current region or a new one.
TPage* NewPage(TThreadPool& pool) {
    if (pool.RegionRest == pool.RegionEnd) {
        auto* region = new TRegion{nullptr, nullptr};
        try {
            region->Memory = ::operator new (RegionSize, std::align_val_t{PageSize});
        } catch (...) {
            delete region;  // nothing was taken: the failure goes on to the caller
            throw;
        }
        {
            std::lock_guard<std::mutex> lock(RegionsLock);
            region->Next = Regions;
            Regions = region;
        }
        pool.RegionRest = static_cast<char*>(region->Memory);
        pool.RegionEnd = pool.RegionRest + RegionSize;
    }
    auto* page = new (pool.RegionRest) TPage{&pool, nullptr, nullptr, nullptr, false};
    pool.RegionRest += PageSize;
    page->Rest = reinterpret_cast<char*>(page + 1);
    return page;
}

// A block of the page, or null when it is full.
void* TakeFrom(TPage& page, size_t bytes) noexcept {
    if (TFreeBlock* block = page.Free) {
        page.Free = block->Next;
        return block;
    }
    if (static_cast<size_t>(reinterpret_cast<char*>(&page) + PageSize - page.Rest) < bytes) return nullptr;
    void* block = page.Rest;
    page.Rest += bytes;
    return block;
}

}  // namespace

// ---- Blocks ---------------------------------------------------------------------

void* PoolAllocate(size_t size) {
    if (size > PoolMaxBlock) return ::operator new(size);
    const size_t sizeClass = ClassOf(size);
    const size_t bytes = (sizeClass + 1) * PoolGranule;
    TThreadPool& pool = Local;
    if (TFreeBlock* block = pool.Foreign[sizeClass]) {
        pool.Foreign[sizeClass] = block->Next;
        return block;
    }
    if (TPage* page = pool.Current[sizeClass]) {
        if (void* block = TakeFrom(*page, bytes)) return block;
    }
    // The current page is full: the next page with free blocks, or a new one.
    TPage* page = pool.Partial[sizeClass];
    if (page != nullptr) {
        pool.Partial[sizeClass] = page->NextPartial;
        page->Partial = false;
    } else {
        page = NewPage(pool);
    }
    pool.Current[sizeClass] = page;
    return TakeFrom(*page, bytes);  // a page off the list has a free block; a new one room
}

void PoolFree(void* block, size_t size) noexcept {
    if (block == nullptr) return;
    if (size > PoolMaxBlock) {
        ::operator delete(block);
        return;
    }
    const size_t sizeClass = ClassOf(size);
    TThreadPool& pool = Local;
    auto* freed = static_cast<TFreeBlock*>(block);
    TPage* page = PageOf(block);
    if (page->Owner != &pool) {
        freed->Next = pool.Foreign[sizeClass];
        pool.Foreign[sizeClass] = freed;
        return;
    }
    freed->Next = page->Free;
    page->Free = freed;
    if (page != pool.Current[sizeClass] && !page->Partial) {
        page->Partial = true;
        page->NextPartial = pool.Partial[sizeClass];
        pool.Partial[sizeClass] = page;
    }
}

#endif

}  // namespace AnsiXml
