/*
 * Counts the bytes held through the replaced global operator new and delete, and refuses
 * allocations past a ceiling while an AllocationLimit lives. Every form of operator new goes
 * through Allocate, which checks the ceiling before calling malloc and adds the block's usable
 * size to Held; every form of delete goes through Free, which subtracts that same usable size
 * before calling free. The nothrow forms turn a refusal into nullptr. The constructor of
 * AllocationLimit sets the ceiling from Held at its start, and its destructor only clears Limited,
 * so a second live limit would replace the first one's ceiling.
 */
#include "HeldMemory.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// Only one limit at a time, on the test's own thread; the counts are kept for every allocation.
bool Limited = false;
bool RefusedOne = false;
size_t Held = 0;     // bytes held through operator new
size_t Peak = 0;
size_t Ceiling = 0;  // while limited, no allocation takes Held beyond this

void* Allocate(size_t size)
{
    // A request for zero bytes still takes a real block, so each operator new call returns its own
    // non-null pointer.
    if (size == 0) size = 1;
    // Testing Held against Ceiling - size, after size > Ceiling has ruled out a wrap, avoids
    // overflowing Held + size; with Ceiling 100 and Held 90, a request of 20 fails because 90 >
    // 80.
    if (Limited && (size > Ceiling || Held > Ceiling - size)) {
        RefusedOne = true;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    // The usable size, not the requested one, is counted, because Free gets no size and must
    // subtract exactly what was added here.
    Held += malloc_usable_size(block);
    Peak = std::max(Peak, Held);
    return block;
}

// Used by the nothrow forms; a refusal here still sets RefusedOne before the null comes back.
void* AllocateOrNull(size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Free(void* block) noexcept
{
    if (block == nullptr) return;
    Held -= malloc_usable_size(block);
    std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }

namespace test {

size_t HeldBytes()
{
    return Held;
}

size_t PeakHeldBytes()
{
    return Peak;
}

void ResetPeak()
{
    // Later peaks are measured from what is held now, not from the first allocation.
    Peak = Held;
}

AllocationLimit::AllocationLimit(size_t bytes)
{
    RefusedOne = false;
    Ceiling = Held + bytes;
    Limited = true;
}

AllocationLimit::~AllocationLimit()
{
    Limited = false;
}

bool AllocationLimit::Refused() const
{
    return RefusedOne;
}

}  // namespace test
