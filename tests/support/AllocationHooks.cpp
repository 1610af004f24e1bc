// Replaces the global operator new and delete of the test program to watch
// allocations.
#include "support/AllocationHooks.h"

#include <cstdlib>
#include <new>

namespace AnsiXmlTest {

namespace {

// Each replaced operator new passes its request to Allocate, which records it in a per-thread
// state before calling malloc, so threads do not disturb each other's counts. Creating a
// TAllocationWatch resets that state and turns recording on; its destructor only turns recording
// off. The deletes go straight to free, matching malloc.
struct TWatchState {
    bool Active = false;
    size_t FailAt = 0;
    size_t Count = 0;
    size_t Largest = 0;
    size_t Total = 0;
    bool Failed = false;
};

thread_local TWatchState State;

void* Allocate(size_t size, bool nothrow) {
    if (State.Active) {
        ++State.Count;
        if (size > State.Largest) State.Largest = size;
        State.Total += size;
        // Count already includes this request, so a FailAt of 3 lets two through and refuses the
        // third; the fourth is served again. A FailAt of 0 plans no failure.
        if (State.FailAt != 0 && State.Count == State.FailAt) {
            State.Failed = true;
            if (nothrow) return nullptr;
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which the next line would take for exhausted memory, so one byte
    // is requested instead.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr && !nothrow) throw std::bad_alloc();
    return p;
}

}  // namespace

TAllocationWatch::TAllocationWatch(size_t failAt) {
    State = {true, failAt, 0, 0, 0, false};
}
TAllocationWatch::~TAllocationWatch() {
    State.Active = false;
}
size_t TAllocationWatch::Largest() const {
    return State.Largest;
}
size_t TAllocationWatch::Count() const {
    return State.Count;
}
size_t TAllocationWatch::Total() const {
    return State.Total;
}
bool TAllocationWatch::Failed() const {
    return State.Failed;
}

}  // namespace AnsiXmlTest

void* operator new(size_t size) {
    return AnsiXmlTest::Allocate(size, false);
}
void* operator new[](size_t size) {
    return AnsiXmlTest::Allocate(size, false);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return AnsiXmlTest::Allocate(size, true);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return AnsiXmlTest::Allocate(size, true);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
