#include "platform/TextFile.h"

#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/runtime/CodePage.h"
#include "platform/runtime/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

size_t Utf8Length(char16_t u)
{
    return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

// Characters of the code page lie in the 16-bit range.
char* PutUtf8(char* to, char16_t u)
{
    if (u < 0x80) {
        *to++ = static_cast<char>(u);
    } else if (u < 0x800) {
        *to++ = static_cast<char>(0xC0 | (u >> 6));
        *to++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
        *to++ = static_cast<char>(0xE0 | (u >> 12));
        *to++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (u & 0x3F));
    }
    return to;
}

}  // namespace

// Two passes over the bytes, so that a big source is written once into a text of its exact size.
std::string Utf8TextOfLines(const std::string& bytes)
{
    size_t size = 0;
    size_t lines = 0;
    ForEachTextLine(bytes, NulByte::Keep, [&](const char* line, size_t length) {
        ++lines;
        size += length;
        for (size_t i = 0; i < length; ++i)
            if (static_cast<unsigned char>(line[i]) >= 0x80) size += Utf8Length(CodePageChar(static_cast<unsigned char>(line[i]))) - 1;
    });
    std::string text(size + (lines > 0 ? lines - 1 : 0), '\0');
    char* to = text.data();
    bool first = true;
    ForEachTextLine(bytes, NulByte::Keep, [&](const char* line, size_t length) {
        if (!first) *to++ = '\n';
        first = false;
        for (size_t i = 0; i < length; ++i) to = PutUtf8(to, CodePageChar(static_cast<unsigned char>(line[i])));
    });
    return text;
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
    // A big file is read into room of its size at once, not into room that keeps doubling.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0) bytes.reserve(static_cast<size_t>(status.st_size));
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
