#include "platform/TextFile.h"

#include "platform/FileSystem.h"
#include "platform/runtime/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace ulmar {

std::string JoinTextLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    bytes.reserve(size);
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

namespace {

std::string Reason(int error)
{
    return std::strerror(error);
}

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

// A symbolic link is saved through to the file it names, so the link survives the rename.
std::string ResolveTarget(const std::string& native)
{
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return native;
    char resolved[PATH_MAX];
    return ::realpath(native.c_str(), resolved) ? std::string(resolved) : native;
}

std::string FolderOf(const std::string& native)
{
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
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
    return -1;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes, flushes and closes the temporary file; keeps the old file's permissions and owner.
int FillTemporary(int fd, const std::string& bytes, const struct stat* old)
{
    int error = 0;
    if (old) {
        if (::fchmod(fd, old->st_mode & 07777) != 0) error = errno;
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Only a privileged process can give a file away; the contents matter more.
        }
    }
    if (!error) error = WriteAll(fd, bytes);
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace

int ReadFileBytes(const std::string& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (error) bytes.clear();
    return error;
}

int WriteFileAtomically(const std::string& path, const std::string& bytes)
{
    const std::string target = ResolveTarget(NativePath(path));
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) return EISDIR;
    std::string tempPath;
    const int fd = CreateTemporary(target, tempPath);
    if (fd < 0) return errno ? errno : EEXIST;
    int error = FillTemporary(fd, bytes, exists ? &old : nullptr);
    if (!error && ::rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(tempPath.c_str());
        return error;
    }
    SyncFolder(FolderOf(target));
    return 0;
}

std::vector<std::string> LoadTextFile(const std::string& path, NulByte nul)
{
    std::string bytes;
    if (const int error = ReadFileBytes(path, bytes))
        throw Exception("Cannot open file \"" + path + "\". " + Reason(error));
    return SplitTextLines(bytes, nul);
}

void SaveTextFile(const std::string& path, const std::vector<std::string>& lines)
{
    if (const int error = WriteFileAtomically(path, JoinTextLines(lines)))
        throw Exception("Cannot create file \"" + path + "\". " + Reason(error));
}

}  // namespace ulmar
