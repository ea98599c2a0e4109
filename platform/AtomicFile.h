#pragma once
// The one way the program writes a user's file (sources, the settings file, the syntax file).
//
// The rules, whoever calls:
// - a file the user may not write (its mode grants this user no write, or the system says no) is
//   refused and left as it was; the mode bits are honoured even for a privileged user, so a file
//   marked read-only, or another user's file, is never replaced behind its owner's back;
// - a symbolic link is written through: the link stays, the file it names gets the contents;
// - the contents go to a new temporary file beside the target, flushed to disk, which is renamed
//   over the target; the replaced file keeps its mode, and its owner and group where the system
//   allows; a failure removes the temporary file and leaves the target untouched;
// - the temporary file's name fits the file system's longest name, whatever the target's length;
// - a file that cannot be replaced by another is written in place: when the folder refuses a
//   temporary file, when the file has a second name (a hard link, which would keep the old
//   contents), or when the rename is refused because the file is mounted on its own (EBUSY). The
//   room beyond the old end is reserved before the first byte is overwritten, the whole old file
//   is kept, and the old bytes past the new end are cut off only once the new contents are
//   flushed: whatever fails (a full disk, a quota, an I/O error, at a write or at the flush), the
//   old file is put back and the error is returned. When putting it back fails too, the error
//   says so (kOldBytesNotPutBack): the file may then hold part of the new contents.

#include <string>
#include <sys/types.h>

namespace ulmar {

// Writes `bytes` as the whole file at the native path. Returns 0 or the operating system's error
// number (EACCES for a refused target), plus kOldBytesNotPutBack for a file left damaged; nothing
// is raised.
int WriteWholeFile(const std::string& nativePath, const std::string& bytes);

// Added to the error of a write in place whose old bytes could not be put back either. No error
// number reaches it.
constexpr int kOldBytesNotPutBack = 1 << 16;

bool LeftDamaged(int error);

// The reason of a failed write as the user is told it: the system's text for the error and, for
// a file left damaged, that it may be.
std::string WriteErrorText(int error);

// The system calls by which the writer changes files. Tests put their own in place to make a
// disk fill up or fail (a full disk, an I/O error, a flush that fails, a file mounted on its own) in
// the middle of a save; the program never changes them.
struct FileWriteCalls {
    // As posix_fallocate: 0 or the error number.
    int (*Reserve)(int fd, off_t offset, off_t length);
    // As pwrite.
    ssize_t (*WriteAt)(int fd, const void* data, size_t size, off_t offset);
    // As rename.
    int (*Rename)(const char* from, const char* to);
    // As fsync.
    int (*Flush)(int fd);
};

// The system's own calls.
const FileWriteCalls& SystemFileWriteCalls();

// Puts `calls` in place (nullptr: the system's own again) for every later write.
void SetFileWriteCalls(const FileWriteCalls* calls);

}  // namespace ulmar
