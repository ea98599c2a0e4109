#pragma once
// The memory a program holds through operator new, counted by replacing the global operator new
// and delete in the program this file is part of: the peak a reader needs, and memory that runs
// out, for the tests of what a reader does then.

#include <cstddef>

namespace test {

// Bytes held now, and the most held since the last ResetPeak.
size_t HeldBytes();
size_t PeakHeldBytes();
void ResetPeak();

// While an AllocationLimit lives, an allocation that would take the bytes held beyond what they
// were at its start plus its limit throws std::bad_alloc, and what is freed makes room again, as
// on a machine whose memory is used up.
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
