/*
 * Replaces the file write calls, for a test's lifetime, with a table that fails on purpose for
 * files under one folder and passes everything else to the system calls. The constructor resolves
 * the folder, resets the fault state and installs the table; the destructor removes it. The state
 * lives in globals, so a second instance overwrites the first's settings. Faults are bit flags
 * that can be combined.
 */
#include "FailingDisk.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace ulmar::test {

namespace {

std::string gFolder;
unsigned gFaults = 0;
bool gIoErrorMet = false;
bool gFaultMet = false;
// The flushes that succeed before the one that fails; -1 once it has failed.
int gFlushesBeforeFault = 0;
int gFlushError = EIO;

bool OnTheDisk(const std::string& path)
{
    // This is a prefix match against the resolved folder, which ends in "/", so a sibling folder
    // whose name merely starts the same does not match.
    return path.compare(0, gFolder.size(), gFolder) == 0;
}

bool OnTheDisk(int fd)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink gives the descriptor's path without a terminator, and one byte is kept back.
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 && OnTheDisk(std::string(path, static_cast<size_t>(n)));
}

// The bytes a file's blocks hold: its size rounded up to whole blocks.
off_t Allocated(int fd)
{
    struct stat info {};
    ::fstat(fd, &info);
    // If kBlock were 4096, a 5000-byte file would hold 8192 bytes, and Full lets writes fill that
    // much.
    return (info.st_size + FailingDisk::kBlock - 1) / FailingDisk::kBlock * FailingDisk::kBlock;
}

int Reserve(int fd, off_t offset, off_t length)
{
    if ((gFaults & FailingDisk::Full) && OnTheDisk(fd) && offset + length > Allocated(fd)) return ENOSPC;
    return SystemFileWriteCalls().Reserve(fd, offset, length);
}

// Writes what the disk takes; the rest fails with the fault's error, as the kernel reports a short
// write first and the error at the next call.
ssize_t WriteAt(int fd, const void* data, size_t size, off_t offset)
{
    off_t limit = -1;
    int error = 0;
    if (OnTheDisk(fd) && (gFaults & FailingDisk::Full)) {
        limit = Allocated(fd);
        error = ENOSPC;
    }
    if (OnTheDisk(fd) && (gFaults & FailingDisk::IoError) && !gIoErrorMet &&
        offset + static_cast<off_t>(size) > FailingDisk::kBytesBeforeError) {
        limit = FailingDisk::kBytesBeforeError;
        error = EIO;
        // The fault counts as met only when a write starting at or past the limit is refused. A
        // write that straddles the limit is cut short first.
        gIoErrorMet = offset >= limit;
    }
    if (OnTheDisk(fd) && (gFaults & FailingDisk::NothingAfterAFault) && gFaultMet) {
        errno = EIO;
        return -1;
    }
    // A write ending past the limit is shortened to end at it. One that starts at or past the
    // limit fails and records that a fault was met.
    if (limit >= 0 && offset + static_cast<off_t>(size) > limit) {
        if (offset >= limit) {
            gFaultMet = true;
            errno = error;
            return -1;
        }
        size = static_cast<size_t>(limit - offset);
    }
    return SystemFileWriteCalls().WriteAt(fd, data, size, offset);
}

int Rename(const char* from, const char* to)
{
    struct stat info {};
    char resolved[PATH_MAX];
    // Replacing a file that already exists under the folder is refused with EBUSY.
    if ((gFaults & FailingDisk::FilesMountedAlone) && ::realpath(to, resolved) && OnTheDisk(resolved) &&
        ::stat(to, &info) == 0) {
        errno = EBUSY;
        return -1;
    }
    return SystemFileWriteCalls().Rename(from, to);
}

int Flush(int fd)
{
    if (OnTheDisk(fd) && (gFaults & FailingDisk::NothingAfterAFault) && gFaultMet) {
        errno = EIO;
        return -1;
    }
    if (OnTheDisk(fd) && (gFaults & FailingDisk::FlushFails) && gFlushesBeforeFault >= 0 &&
        gFlushesBeforeFault-- == 0) {
        gFaultMet = true;
        errno = gFlushError;
        return -1;
    }
    return SystemFileWriteCalls().Flush(fd);
}

const FileWriteCalls kFailingCalls{Reserve, WriteAt, Rename, Flush};

}  // namespace

FailingDisk::FailingDisk(const std::string& folder, unsigned faults, int flushError, int flushesBeforeFault)
{
    char resolved[PATH_MAX];
    // realpath makes this match the resolved paths read from /proc/self/fd. The trailing slash
    // limits the prefix to whole folder names.
    gFolder = std::string(::realpath(folder.c_str(), resolved) ? resolved : folder.c_str()) + "/";
    gFaults = faults;
    gIoErrorMet = false;
    gFaultMet = false;
    gFlushesBeforeFault = flushesBeforeFault;
    gFlushError = flushError;
    SetFileWriteCalls(&kFailingCalls);
}

FailingDisk::~FailingDisk()
{
    SetFileWriteCalls(nullptr);
    gFolder.clear();
    gFaults = 0;
}

}  // namespace ulmar::test
