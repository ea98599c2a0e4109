#include "platform/AtomicFile.h"

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ulmar {

namespace {

int SystemReserve(int fd, off_t offset, off_t length)
{
    return ::posix_fallocate(fd, offset, length);
}

const FileWriteCalls kSystemCalls{SystemReserve, ::pwrite, ::rename, ::fsync};
const FileWriteCalls* gCalls = &kSystemCalls;

// Writes `bytes` from the start of the file.
int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = gCalls->WriteAt(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string FolderOf(const std::string& native)
{
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

// A symbolic link is written through to the file it names, so the link survives the rename; a
// link to a file not yet there makes that file.
std::string ResolveTarget(const std::string& native)
{
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return native;
    char resolved[PATH_MAX];
    if (::realpath(native.c_str(), resolved)) return resolved;
    const ssize_t length = ::readlink(native.c_str(), resolved, sizeof resolved - 1);
    if (length <= 0) return native;
    const std::string target(resolved, static_cast<size_t>(length));
    return target[0] == '/' ? target : FolderOf(native) + "/" + target;
}

bool InOurGroups(gid_t gid)
{
    if (gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// The mode bits that apply to this user grant writing. A privileged user passes the system's
// check for every file; the bits still say what the file's owner wants.
bool ModeGrantsWrite(const struct stat& info)
{
    if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
    if (InOurGroups(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

bool MayWrite(const std::string& native, const struct stat& info, int access)
{
    return ModeGrantsWrite(info) && ::faccessat(AT_FDCWD, native.c_str(), access, AT_EACCESS) == 0;
}

bool FolderTakesNewFiles(const std::string& folder)
{
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && MayWrite(folder, info, W_OK | X_OK);
}

// The folder refuses a new file or the rename (EBUSY: the file is mounted on its own).
bool IsRefusal(int error)
{
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY;
}

// The temporary file's name: the target's name, shortened (never inside a UTF-8 letter) so that
// the whole fits the longest name the file system allows, whatever the target's own length.
std::string TemporaryName(const std::string& name, unsigned counter)
{
    const std::string tail = "." + std::to_string(::getpid()) + "." + std::to_string(counter) + ".tmp";
    const size_t room = NAME_MAX - 1 - tail.size();
    size_t keep = std::min(name.size(), room);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + name.substr(0, keep) + tail;
}

// A new, exclusive file beside the target. The mode 0666 lets the umask decide, as for any new file.
int CreateTemporary(const std::string& target, std::string& tempPath)
{
    static unsigned counter = 0;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + TemporaryName(name, ++counter);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The old file's mode, owner and group; only a privileged process can give a file away, and a
// user can hand it only to a group of their own, so what cannot be kept is let go.
void KeepOwnership(int fd, const struct stat& old)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // The contents matter more than the group.
    }
}

// Writes, flushes and closes the temporary file; keeps the old file's permissions and owner.
int FillTemporary(int fd, const std::string& bytes, const struct stat* old)
{
    int error = 0;
    if (old) {
        KeepOwnership(fd, *old);
        // After the owner: a change of owner may clear the set-id bits.
        if (::fchmod(fd, old->st_mode & 07777) != 0) error = errno;
    }
    if (!error) error = WriteAll(fd, bytes);
    if (!error && gCalls->Flush(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

int WriteThroughTemporary(const std::string& target, const std::string& bytes, const struct stat* old)
{
    std::string tempPath;
    const int fd = CreateTemporary(target, tempPath);
    if (fd < 0) return errno;
    int error = FillTemporary(fd, bytes, old);
    if (!error && gCalls->Rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tempPath.c_str());
        return error;
    }
    SyncFolder(FolderOf(target));
    return 0;
}

// What putting the old file back needs: its length and every one of its bytes, those the new
// contents overwrite and those past the new end that the cut removes.
struct OldFile {
    off_t size = 0;
    std::string bytes;
};

int KeepOldFile(int fd, OldFile& kept)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    kept.size = info.st_size;
    kept.bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < kept.bytes.size()) {
        const ssize_t n = ::pread(fd, kept.bytes.data() + done, kept.bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// After a failed write or flush (`error`): the whole old file again, flushed. The error tells too
// when it cannot be put back.
int PutBack(int fd, const OldFile& kept, int error)
{
    if (WriteAll(fd, kept.bytes) == 0 && ::ftruncate(fd, kept.size) == 0 && gCalls->Flush(fd) == 0) return error;
    return error | kOldBytesNotPutBack;
}

// The blocks beyond the old end, taken before the first byte is overwritten: a disk without them
// refuses the save while the file still holds all of its old bytes. A file system that cannot
// reserve leaves the write to find out (and the old bytes to be put back).
int ReserveGrowth(int fd, const OldFile& kept, size_t newSize)
{
    if (static_cast<off_t>(newSize) <= kept.size) return 0;
    const int error = gCalls->Reserve(fd, kept.size, static_cast<off_t>(newSize) - kept.size);
    if (error == EOPNOTSUPP || error == ENOSYS) return 0;
    // A reservation that failed half way may have lengthened the file.
    return error ? PutBack(fd, kept, error) : 0;
}

// The new contents over the old, flushed; only then are the old bytes past the new end cut off,
// and the cut is flushed in its turn. A flush can fail after every write went through (an I/O
// error, or a full disk or quota that a network file system reports only then): the whole old
// file is put back.
int Overwrite(int fd, const std::string& bytes, const OldFile& kept)
{
    int error = WriteAll(fd, bytes);
    if (!error && gCalls->Flush(fd) != 0) error = errno;
    if (!error && static_cast<off_t>(bytes.size()) < kept.size) {
        if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || gCalls->Flush(fd) != 0) error = errno;
    }
    return error ? PutBack(fd, kept, error) : 0;
}

// The file itself rewritten, for a file that cannot be replaced by another (its folder refuses
// new files, it has more names than one, or it is mounted on its own). Mode, owner and every
// name stay as a matter of course. Whatever fails, the file holds its old bytes afterwards.
int WriteInPlace(const std::string& target, const std::string& bytes)
{
    const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno;
    OldFile kept;
    int error = KeepOldFile(fd, kept);
    if (!error) error = ReserveGrowth(fd, kept, bytes.size());
    if (!error) error = Overwrite(fd, bytes, kept);
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace

bool LeftDamaged(int error)
{
    return (error & kOldBytesNotPutBack) != 0;
}

std::string WriteErrorText(int error)
{
    const std::string reason = std::strerror(error & ~kOldBytesNotPutBack);
    if (!LeftDamaged(error)) return reason;
    return reason + ". The old contents could not be put back: the file may be damaged.";
}

const FileWriteCalls& SystemFileWriteCalls()
{
    return kSystemCalls;
}

void SetFileWriteCalls(const FileWriteCalls* calls)
{
    gCalls = calls ? calls : &kSystemCalls;
}

int WriteWholeFile(const std::string& nativePath, const std::string& bytes)
{
    const std::string target = ResolveTarget(nativePath);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    if (exists && !MayWrite(target, old, W_OK)) return EACCES;
    // A second name would keep the old file if this name got a new one.
    if (exists && old.st_nlink > 1) return WriteInPlace(target, bytes);
    if (FolderTakesNewFiles(FolderOf(target))) {
        const int error = WriteThroughTemporary(target, bytes, exists ? &old : nullptr);
        if (!exists || !IsRefusal(error)) return error;
    } else if (!exists) {
        struct stat folder {};
        return ::stat(FolderOf(target).c_str(), &folder) == 0 ? EACCES : errno;
    }
    return WriteInPlace(target, bytes);
}

}  // namespace ulmar
