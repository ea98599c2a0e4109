#pragma once
// A disk that fails while the program's one writer saves onto it: the writer's system calls
// (AtomicFile.h) are replaced for the life of the object. The disk is a folder; only files below
// it meet the faults, every other file is written as usual.

#include <cerrno>
#include <string>

namespace ulmar::test {

class FailingDisk {
public:
    enum Fault : unsigned {
        // No free block: a file keeps the blocks it has, anything beyond them is refused (ENOSPC).
        Full = 1,
        // One I/O error: the first write that reaches beyond a file's first kBytesBeforeError bytes
        // stops there and fails (EIO); later writes succeed.
        IoError = 2,
        // Each file is mounted on its own: nothing can be renamed over it (EBUSY).
        FilesMountedAlone = 4,
        // The disk goes away at its first failed write or flush: every later write and flush fails
        // too (EIO), so nothing overwritten can be put back.
        NothingAfterAFault = 8,
        // One flush (fsync) on the disk fails with the flush error (EIO, or ENOSPC and EDQUOT as a
        // network file system reports them only at the flush): the first, or the one after
        // `flushesBeforeFault` flushes that succeed; later flushes succeed.
        FlushFails = 16,
    };
    static constexpr long kBlock = 4096;
    static constexpr long kBytesBeforeError = 64;

    FailingDisk(const std::string& folder, unsigned faults, int flushError = EIO, int flushesBeforeFault = 0);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;
};

}  // namespace ulmar::test
