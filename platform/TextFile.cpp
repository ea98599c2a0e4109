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

// The UTF-8 form of each byte's character (the code page's characters lie in the 16-bit range).
struct Utf8Table {
    unsigned char length[256];
    char bytes[256][3];
    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const char16_t u = CodePageChar(static_cast<unsigned char>(b));
            char* to = bytes[b];
            if (u < 0x80) {
                to[0] = static_cast<char>(u);
                length[b] = 1;
            } else if (u < 0x800) {
                to[0] = static_cast<char>(0xC0 | (u >> 6));
                to[1] = static_cast<char>(0x80 | (u & 0x3F));
                length[b] = 2;
            } else {
                to[0] = static_cast<char>(0xE0 | (u >> 12));
                to[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                to[2] = static_cast<char>(0x80 | (u & 0x3F));
                length[b] = 3;
            }
        }
    }
};

}  // namespace

// Each line break becomes one LF, and the last one goes when the text ends with it: the lines of
// SplitTextLines joined by LF. One pass measures, one writes, so that a big source is written once
// into a text of its exact size, byte by byte, without a list of its lines.
std::string Utf8TextOfLines(const std::string& bytes)
{
    static const Utf8Table table;
    const auto* const from = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t count = bytes.size();
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        if (from[i] == '\r' && i + 1 < count && from[i + 1] == '\n') ++i;
        size += table.length[from[i]];
    }
    const bool endsWithBreak = count > 0 && (from[count - 1] == '\r' || from[count - 1] == '\n');
    std::string text(size, '\0');
    char* to = text.data();
    for (size_t i = 0; i < count; ++i) {
        const unsigned char c = from[i];
        if (c < 0x80 && c != '\r') {
            *to++ = static_cast<char>(c);
        } else if (c == '\r') {
            *to++ = '\n';
            if (i + 1 < count && from[i + 1] == '\n') ++i;
        } else {
            for (unsigned k = 0; k < table.length[c]; ++k) *to++ = table.bytes[c][k];
        }
    }
    if (endsWithBreak) text.pop_back();
    return text;
}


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

namespace {

// The box names the file as the user knows it: the native path, with all its letters.
EUnicodeException FileError(const char* prefix, const std::string& path, int error)
{
    const std::string suffix = "\". " + WriteErrorText(error);
    return EUnicodeException(prefix + path + suffix, QString::fromLatin1(prefix) + PathToQ(path) + ToQ(suffix));
}

}  // namespace

std::string LoadTextBytes(const std::string& path)
{
    std::string bytes;
    if (const int error = ReadFileBytes(path, bytes)) throw FileError("Cannot open file \"", path, error);
    return bytes;
}

std::vector<std::string> LoadTextFile(const std::string& path, NulByte nul)
{
    return SplitTextLines(LoadTextBytes(path), nul);
}

void SaveTextFile(const std::string& path, const std::vector<std::string>& lines)
{
    const int error = WriteFileAtomically(path, JoinTextLines(lines));
    if (error) throw FileError("Cannot create file \"", path, error);
}

}  // namespace ulmar
