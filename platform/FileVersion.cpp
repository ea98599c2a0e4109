#include "platform/FileVersion.h"

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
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
        const char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
        if (x != static_cast<char16_t>(y)) return false;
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

// ---- building ------------------------------------------------------------------------------

void PutU16(std::string& b, size_t at, uint16_t v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

void AddU32(std::string& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PadTo32(std::string& b)
{
    while (b.size() % 4) b += '\0';
}

std::string Wide(const std::string& ansi)
{
    std::string bytes;
    for (const QChar c : ToQ(ansi)) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes + std::string(2, '\0');
}

std::string MakeNode(const char* key, uint16_t type, const std::string& value, uint16_t valueLength,
                     const std::vector<std::string>& children)
{
    std::string node(kHeaderSize, '\0');
    node += WideKey(key) + std::string(2, '\0');
    PadTo32(node);
    node += value;
    for (const std::string& child : children) {
        PadTo32(node);
        node += child;
    }
    PutU16(node, 0, static_cast<uint16_t>(node.size()));
    PutU16(node, 2, valueLength);
    PutU16(node, 4, type);
    return node;
}

std::string MakeFixedInfo(const uint32_t part[4])
{
    std::string fixed;
    AddU32(fixed, kFixedSignature);
    AddU32(fixed, 0x00010000u);                  // structure version
    for (int twice = 0; twice < 2; ++twice) {   // file version, then product version
        AddU32(fixed, part[0] << 16 | part[1]);
        AddU32(fixed, part[2] << 16 | part[3]);
    }
    AddU32(fixed, 0x3F);                         // flags mask
    AddU32(fixed, 0);                            // flags
    AddU32(fixed, 0x00040004u);                  // VOS_NT_WINDOWS32
    AddU32(fixed, 1);                            // VFT_APP
    for (int rest = 0; rest < 3; ++rest) AddU32(fixed, 0);  // subtype, date
    return fixed;
}

void ParseVersion(const std::string& version, uint32_t part[4])
{
    size_t start = 0;
    for (int i = 0; i < 4; ++i) part[i] = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t dot = version.find('.', start);
        const std::string text = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        int32_t value = 0;
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (!digits || !TryStrToInt(text, value) || value > 0xFFFF)
            throw EConvertError("'" + version + "' is not a valid version");
        part[i] = static_cast<uint32_t>(value);
        if (dot == std::string::npos) return;
        start = dot + 1;
    }
    throw EConvertError("'" + version + "' is not a valid version");
}

}  // namespace

std::string FileVersionOfBytes(const std::string& bytes)
{
    const size_t start = FindVersionBlock(bytes);
    if (start == std::string::npos) throw Exception(kNoVersionInfo);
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

std::string BuildVersionResource(const std::string& version)
{
    uint32_t part[4];
    ParseVersion(version, part);
    const std::string text = Wide(version);
    const std::string entry = MakeNode("FileVersion", 1, text, static_cast<uint16_t>(text.size() / 2), {});
    const std::string table = MakeNode("040904B0", 1, "", 0, {entry});
    const std::string strings = MakeNode("StringFileInfo", 1, "", 0, {table});
    const std::string translation = MakeNode("Translation", 0, std::string("\x09\x04\xB0\x04", 4), 4, {});
    const std::string vars = MakeNode("VarFileInfo", 1, "", 0, {translation});
    return MakeNode("VS_VERSION_INFO", 0, MakeFixedInfo(part), kFixedSize, {strings, vars});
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
