#include "platform/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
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
    return WriteWholeFile(NativePath(path), bytes);
}

std::string LoadTextBytes(const std::string& path)
{
    std::string bytes;
    if (const int error = ReadFileBytes(path, bytes))
        throw Exception("Cannot open file \"" + path + "\". " + Reason(error));
    return bytes;
}

std::vector<std::string> LoadTextFile(const std::string& path, NulByte nul)
{
    return SplitTextLines(LoadTextBytes(path), nul);
}

void SaveTextFile(const std::string& path, const std::vector<std::string>& lines)
{
    const int error = WriteFileAtomically(path, JoinTextLines(lines));
    if (!error) return;
    // The box names the file as the user knows it: the native path, with all its letters.
    const char* prefix = "Cannot create file \"";
    const std::string suffix = "\". " + Reason(error);
    throw EUnicodeException(prefix + path + suffix, QString::fromLatin1(prefix) + PathToQ(path) + ToQ(suffix));
}

}  // namespace ulmar
