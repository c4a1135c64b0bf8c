/*
 * Replaces the global operator new and delete so that every allocation adds, and every release
 * subtracts, the allocator's usable size in a process-wide atomic counter that HeldBytes reads.
 */
#include "tests/support/heldbytes.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> gHeld{0};

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    // The usable size is counted rather than n, because delete never learns n and must subtract
    // exactly what was added.
    gHeld += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    gHeld -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace testsupport {

long long HeldBytes() {
    return gHeld;
}

}  // namespace testsupport
