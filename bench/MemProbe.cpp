// The memory probe: loads one file once with one library and reports what the
// loaded document costs.
//
//   mem-probe <AnsiXml|pugixml|tinyxml2|libxml2> <file>
//
// Method: the probe replaces malloc, calloc, realloc, free and the aligned
// allocators of the process (forwarding to glibc's own __libc_ functions), so
// every heap block of the library, C or C++, shared or static, is counted with
// its usable size (malloc_usable_size, the bytes the block really takes less
// the allocator's own header). It prints one JSON line:
// - peak: the most heap bytes live at once from just before the load until the
//   document is loaded (file buffers, parser state and the tree),
// - retained: heap bytes still live once the load has returned (the document),
// - rss: the process's peak resident size (getrusage) less its resident size
//   just before the load, in bytes: the same cost as the system sees it,
// beside size, the file's own size in bytes.
// Each library is probed in a process of its own, so none sees another's
// pages or allocator state.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "AnsiXml/AnsiXml.h"

// ---- Counting allocator ----

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

std::atomic<int64_t> LiveBytes{0};
std::atomic<int64_t> PeakBytes{0};

void Added(void* block) {
    if (block == nullptr) return;
    int64_t live = LiveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                   static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = PeakBytes.load();
    while (live > peak && !PeakBytes.compare_exchange_weak(peak, live)) {
    }
}

void Removed(void* block) {
    if (block != nullptr) LiveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    Added(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    Added(block);
    return block;
}

void* realloc(void* block, size_t size) {
    Removed(block);
    void* moved = __libc_realloc(block, size);
    if (moved != nullptr) {
        Added(moved);
    } else if (block != nullptr && size != 0) {
        Added(block);  // the old block stays when the call fails
    }
    return moved;
}

void free(void* block) {
    Removed(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    Added(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

}  // extern "C"

namespace {

// ---- Resident size ----

// The resident size of the process now, in bytes.
int64_t CurrentRss() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// The peak resident size of the process so far, in bytes.
int64_t PeakRss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// ---- Loads ----

// Holds whichever document was loaded until the figures are taken.
struct TLoaded {
    AnsiXml::XmlPtr<AnsiXml::IXmlDocument> Ansi;
    pugi::xml_document Pugi;
    tinyxml2::XMLDocument Tiny;
    xmlDocPtr LibXml = nullptr;
};

// Loads the file with the library; false when the library is unknown or the
// load fails.
bool Load(std::string_view library, const char* path, TLoaded& loaded) {
    if (library == "AnsiXml") {
        loaded.Ansi = AnsiXml::LoadXmlDocument(path);
        return static_cast<bool>(loaded.Ansi);
    }
    if (library == "pugixml")
        return static_cast<bool>(loaded.Pugi.load_file(path, pugi::parse_default, pugi::encoding_utf8));
    if (library == "tinyxml2") return loaded.Tiny.LoadFile(path) == tinyxml2::XML_SUCCESS;
    if (library == "libxml2") {
        loaded.LibXml = xmlReadFile(path, nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
        return loaded.LibXml != nullptr;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mem-probe <AnsiXml|pugixml|tinyxml2|libxml2> <file>\n");
        return 2;
    }
    const std::string_view library = argv[1];
    xmlInitParser();
    auto* loaded = new TLoaded;
    const int64_t baseRss = CurrentRss();
    const int64_t baseHeap = LiveBytes.load();
    PeakBytes.store(baseHeap);
    bool ok;
    try {
        ok = Load(library, argv[2], *loaded);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "mem-probe: %s\n", failure.what());
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "mem-probe: %s could not load %s\n", argv[1], argv[2]);
        return 1;
    }
    const int64_t peak = PeakBytes.load() - baseHeap;
    const int64_t retained = LiveBytes.load() - baseHeap;
    const int64_t rss = PeakRss() - baseRss;
    struct stat file {};
    stat(argv[2], &file);
    std::printf(
        "{\"library\": \"%s\", \"file\": \"%s\", \"size\": %lld, \"peak\": %lld, \"retained\": %lld, \"rss\": %lld}\n",
        argv[1], argv[2], static_cast<long long>(file.st_size), static_cast<long long>(peak),
        static_cast<long long>(retained), static_cast<long long>(rss));
    // The document is left to the end of the process: the figures are taken.
    return 0;
}
