#include "platform/FileVersion.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "platform/runtime/AsciiCase.h"
#include "platform/runtime/SysUtils.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#ifndef ULMAR_VERSION
#define ULMAR_VERSION "0.0.0"
#endif

namespace ulmar {

const char* const kNoVersionInfo = "File does not contain version info";

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr size_t kFixedSize = 52;  // VS_FIXEDFILEINFO: 13 32-bit fields
constexpr size_t kHeaderSize = 6;  // wLength, wValueLength, wType

// ---- reading -------------------------------------------------------------------------------

uint16_t U16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

uint32_t U32(const std::string& b, size_t at)
{
    return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// Offsets inside a version resource are aligned to 32 bits from the resource's start.
size_t Align(size_t at, size_t origin)
{
    return origin + ((at - origin + 3) & ~size_t(3));
}

// UTF-16LE characters from `at` up to a NUL or `end`; `after` is the offset past the NUL.
std::u16string ReadWide(const std::string& b, size_t at, size_t end, size_t& after)
{
    std::u16string text;
    while (at + 2 <= end) {
        const char16_t c = U16(b, at);
        at += 2;
        if (c == 0) break;
        text += c;
    }
    after = at;
    return text;
}

struct Node {
    size_t end = 0;    // one past the node (bounded by its parent)
    size_t value = 0;  // where its value, or else its first child, begins
    std::u16string key;
};

bool ReadNode(const std::string& b, size_t at, size_t limit, size_t origin, Node& node)
{
    if (at + kHeaderSize > limit) return false;
    const size_t length = U16(b, at);
    if (length < kHeaderSize) return false;
    node.end = std::min(at + length, limit);
    size_t after = 0;
    node.key = ReadWide(b, at + kHeaderSize, node.end, after);
    node.value = Align(after, origin);
    return true;
}

bool SameKey(const std::u16string& a, const char* b)
{
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] > 0x7f || LowerAscii(static_cast<char>(a[i])) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string ToAnsi(const std::u16string& text)
{
    return FromQ(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

// Calls `visit` for every child of the span [first, end) until it returns true.
template <class Visit>
bool ForEachChild(const std::string& b, size_t first, size_t end, size_t origin, Visit visit)
{
    Node child;
    for (size_t at = first; ReadNode(b, at, end, origin, child); at = Align(child.end, origin)) {
        if (visit(child)) return true;
        if (child.end >= end) break;
    }
    return false;
}

bool FindFileVersion(const std::string& b, size_t first, size_t end, size_t origin, std::string& version)
{
    return ForEachChild(b, first, end, origin, [&](const Node& info) {
        if (!SameKey(info.key, "StringFileInfo")) return false;
        return ForEachChild(b, info.value, info.end, origin, [&](const Node& table) {
            return ForEachChild(b, table.value, table.end, origin, [&](const Node& entry) {
                if (!SameKey(entry.key, "FileVersion")) return false;
                size_t after = 0;
                version = ToAnsi(ReadWide(b, entry.value, entry.end, after));
                return true;
            });
        });
    });
}

std::string WideKey(const char* key)
{
    std::string bytes;
    for (const char* p = key; *p; ++p) {
        bytes += *p;
        bytes += '\0';
    }
    return bytes;
}

// The offset of the first VS_VERSION_INFO block with its fixed information, or npos.
size_t FindVersionBlock(const std::string& b)
{
    static const std::string key = WideKey("VS_VERSION_INFO") + std::string(2, '\0');
    for (size_t at = b.find(key); at != std::string::npos; at = b.find(key, at + 1)) {
        if (at < kHeaderSize) continue;
        const size_t start = at - kHeaderSize;
        const size_t fixed = Align(at + key.size(), start);
        if (fixed + kFixedSize <= b.size() && U32(b, fixed) == kFixedSignature) return start;
    }
    return std::string::npos;
}

}  // namespace

std::string FileVersionOfBytes(const std::string& bytes)
{
    const size_t start = FindVersionBlock(bytes);
    if (start == std::string::npos) throw ENoVersionInfo();
    const size_t fixed = Align(start + kHeaderSize + WideKey("VS_VERSION_INFO").size() + 2, start);
    const size_t children = Align(fixed + kFixedSize, start);
    // A block whose length field is damaged is read to the end of the file.
    const size_t declared = start + U16(bytes, start);
    const size_t end = declared < children ? bytes.size() : std::min(declared, bytes.size());
    std::string version;
    FindFileVersion(bytes, children, end, start, version);
    return version;
}

std::string ReadFileVersion(const std::string& path)
{
    std::string bytes;
    if (const int error = ReadFileBytes(path, bytes))
        throw Exception("Cannot open file \"" + path + "\". " + std::strerror(error));
    return FileVersionOfBytes(bytes);
}

std::string ProgramVersion()
{
    return ULMAR_VERSION;
}

std::string ProgramFileName()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

TStVersionInfo::TStVersionInfo() : FileName(PathText(ProgramFileName())) {}

std::string TStVersionInfo::FileVersion() const
{
    // This program is an executable of the host and carries its version from the build.
    std::error_code error;
    if (std::filesystem::equivalent(NativePath(FileName), ProgramFileName(), error)) return ProgramVersion();
    return ReadFileVersion(FileName);
}

}  // namespace ulmar
