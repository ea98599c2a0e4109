#pragma once
// Memory that runs out, for the tests of what a reader does then. This test program replaces the
// global operator new and delete; while an AllocationLimit lives, an allocation that would take
// the bytes held beyond what they were at its start plus its limit throws std::bad_alloc, and
// what is freed makes room again, as on a machine whose memory is used up.

#include <cstddef>

namespace test {

class AllocationLimit {
public:
    explicit AllocationLimit(size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // Whether an allocation was refused while the limit lived.
    bool Refused() const;
};

}  // namespace test
