#include "platform/RegistryEncoding.h"

#include <cstring>

#include "platform/Registry.h"
#include "platform/runtime/Unicode.h"

namespace ulmar::registry_detail {

namespace {

std::string Utf16LeBytes(const std::string& text)
{
    std::string bytes;
    for (const char16_t u : Utf16FromUtf8(text)) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

bool StartsWith(const std::string& bytes, const char* prefix)
{
    return bytes.compare(0, std::strlen(prefix), prefix) == 0;
}

const char kUtf16LeMark[] = "\xFF\xFE";
const char kUtf16BeMark[] = "\xFE\xFF";
const char kUtf8Mark[] = "\xEF\xBB\xBF";

}  // namespace

std::string InvalidFileMessage(const std::string& fileName, int line, const std::string& what)
{
    return "Invalid registry file " + fileName + ", line " + std::to_string(line) + ": " + what;
}

int CountLines(const std::string& text)
{
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

char16_t CodeUnitAt(const std::string& bytes, size_t i)
{
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
}

std::string Utf16LeToUtf8(const std::string& bytes, const std::string& fileName)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) units.push_back(CodeUnitAt(bytes, i));
    std::string text = Utf8FromUtf16(units);
    if (bytes.size() % 2 != 0)
        throw ERegistryException(InvalidFileMessage(fileName, CountLines(text),
                                                    "the UTF-16 text ends in half a character"));
    return text;
}

// The file's text as UTF-8: UTF-16LE or UTF-8 after their byte-order marks; without a mark, UTF-8
// when the bytes are UTF-8 (as a text editor saves them), Windows-1252 otherwise.
std::string DecodeFileText(const std::string& bytes, const std::string& fileName)
{
    if (StartsWith(bytes, kUtf16LeMark)) return Utf16LeToUtf8(bytes.substr(2), fileName);
    if (StartsWith(bytes, kUtf8Mark)) return Utf8Normalized(bytes.substr(3));
    if (StartsWith(bytes, kUtf16BeMark))
        throw ERegistryException(InvalidFileMessage(
            fileName, 1, "the file is UTF-16 big-endian; settings files are read in UTF-16 little-endian, "
                         "UTF-8 or Windows-1252"));
    return IsUtf8(bytes) ? bytes : Utf8FromAnsi(bytes);
}

// The file's bytes for its text: Windows-1252 while every character has a byte there, as the
// files of the system are; UTF-16LE with its byte-order mark, as regedit writes, when a text
// holds a character outside it.
std::string EncodeFileText(const std::string& text)
{
    // Bytes that would read as UTF-8 would not read as what they were written for.
    std::string ansi;
    if (AnsiFromUtf8(text, ansi) && (ansi == text || !IsUtf8(ansi))) return ansi;
    return kUtf16LeMark + Utf16LeBytes(text);
}

}  // namespace ulmar::registry_detail
