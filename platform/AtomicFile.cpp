#include "platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ulmar {

namespace {

int WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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

bool IsRefusal(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// A new, exclusive file beside the target. The mode 0666 lets the umask decide, as for any new file.
int CreateTemporary(const std::string& target, std::string& tempPath)
{
    static unsigned counter = 0;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".tmp";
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
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

int WriteThroughTemporary(const std::string& target, const std::string& bytes, const struct stat* old)
{
    std::string tempPath;
    const int fd = CreateTemporary(target, tempPath);
    if (fd < 0) return errno;
    int error = FillTemporary(fd, bytes, old);
    if (!error && ::rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tempPath.c_str());
        return error;
    }
    SyncFolder(FolderOf(target));
    return 0;
}

// The file itself, rewritten and cut to the new length, then flushed. Mode and owner stay as a
// matter of course.
int WriteInPlace(const std::string& target, const std::string& bytes)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = WriteAll(fd, bytes);
    if (!error && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace

int WriteWholeFile(const std::string& nativePath, const std::string& bytes)
{
    const std::string target = ResolveTarget(nativePath);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    if (exists && !MayWrite(target, old, W_OK)) return EACCES;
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
