// Builds the version resource that the file-version reader looks for, so that tests can give
// their stand-in programs a version.
#include "VersionResource.h"

#include <QChar>

#include <cstdint>
#include <vector>

#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar::test {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr uint16_t kFixedSize = 52;  // VS_FIXEDFILEINFO: 13 32-bit fields
constexpr size_t kHeaderSize = 6;    // wLength, wValueLength, wType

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

// Converts through QString to UTF-16 low byte first, then adds a two-byte terminator. "1.0"
// becomes 8 bytes.
std::string Wide(const std::string& ansi)
{
    std::string bytes;
    for (const QChar c : ToQ(ansi)) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes + std::string(2, '\0');
}

// The six header bytes start as zeros and are filled once the size is known. The key, value and
// each child start on a 4-byte boundary. wLength covers the whole node with its children but no
// padding after the last part.
std::string MakeNode(const char* key, uint16_t type, const std::string& value, uint16_t valueLength,
                     const std::vector<std::string>& children)
{
    std::string node(kHeaderSize, '\0');
    node += Wide(key);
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

// The version parts are packed two per 32-bit field, high part first.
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

// All parts are zeroed first, so missing trailing parts stay 0: "2.1" gives 2, 1, 0, 0. Each part
// must be one or more digits, at most 65535. An empty part as in "1..2" throws.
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
    // Reached only when a dot follows the fourth part, as in "1.2.3.4.5" or "1.2.3.4.".
    throw EConvertError("'" + version + "' is not a valid version");
}

}  // namespace

// The resource is built from the innermost node outward, because each node's length includes its
// children.
std::string BuildVersionResource(const std::string& version)
{
    uint32_t part[4];
    ParseVersion(version, part);
    const std::string text = Wide(version);
    const std::string entry = MakeNode("FileVersion", 1, text, static_cast<uint16_t>(text.size() / 2), {});
    const std::string table = MakeNode("040904B0", 1, "", 0, {entry});
    const std::string strings = MakeNode("StringFileInfo", 1, "", 0, {table});
    // Type 0 marks binary data, whose length of 4 is counted in bytes.
    const std::string translation = MakeNode("Translation", 0, std::string("\x09\x04\xB0\x04", 4), 4, {});
    const std::string vars = MakeNode("VarFileInfo", 1, "", 0, {translation});
    return MakeNode("VS_VERSION_INFO", 0, MakeFixedInfo(part), kFixedSize, {strings, vars});
}

}  // namespace ulmar::test
