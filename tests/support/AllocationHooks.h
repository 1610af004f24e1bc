// Watches and fails the test program's allocations: the largest one asked
// for, and a failure at the n-th one.
#pragma once

#include <cstddef>

namespace AnsiXmlTest {

// While alive on a thread, records the allocations made by operator new and
// by the library's own allocation calls on it, and can make the n-th fail.
class TAllocationWatch {
public:
    // Watches; failAt > 0 makes the failAt-th allocation throw bad_alloc.
    explicit TAllocationWatch(size_t failAt = 0);
    // Stops watching.
    ~TAllocationWatch();
    TAllocationWatch(const TAllocationWatch&) = delete;
    TAllocationWatch& operator=(const TAllocationWatch&) = delete;

    // The largest single allocation asked for, in bytes.
    size_t Largest() const;
    // The number of allocations asked for.
    size_t Count() const;
    // The bytes of all allocations asked for, together.
    size_t Total() const;
    // True when the planned failure happened.
    bool Failed() const;
};

}  // namespace AnsiXmlTest
