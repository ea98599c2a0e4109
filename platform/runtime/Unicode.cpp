/*
 * Converts between UTF-8, UTF-16 and Windows-1252, with DecodeAt as the one UTF-8 reader and
 * AppendUtf8 as the one writer. Lenient decoding accepts encoded surrogates, and a byte that
 * starts no sequence becomes its code-page character, so no input is rejected. IsUtf8 uses the
 * strict mode.
 */
#include "platform/runtime/Unicode.h"

#include "platform/runtime/CodePage.h"

namespace ulmar {

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The size of the value picks the form: up to 0x7F takes one byte, up to 0x7FF two, up to 0xFFFF
// three, and above that four; 0xE9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character of UTF-8 at `i` and its length; length 0 for a byte that starts none.
// `strict` refuses the surrogates that a strict reader refuses.
char32_t DecodeAt(const std::string& text, size_t i, size_t& length, bool strict)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char first = byte(i);
    length = 0;
    if (first < 0x80) {
        length = 1;
        return first;
    }
    size_t count;
    char32_t c;
    // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form, and 0xF4
    // is the last lead byte whose values can stay within 0x10FFFF.
    if (first >= 0xC2 && first <= 0xDF) count = 2, c = first & 0x1F;
    else if (first >= 0xE0 && first <= 0xEF) count = 3, c = first & 0x0F;
    else if (first >= 0xF0 && first <= 0xF4) count = 4, c = first & 0x07;
    else return 0;
    if (i + count > text.size()) return 0;
    for (size_t k = 1; k < count; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(i + k) & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The smallest value for each length rejects overlong forms: E0 80 80 decodes to 0, which is
    // below 0x800. Encoded surrogates fail only in strict mode.
    if (c < smallest[count] || c > 0x10FFFF || (strict && IsSurrogate(c))) return 0;
    length = count;
    return c;
}

}  // namespace

std::string Utf8FromUtf16(const std::u16string& units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // A high surrogate followed by a low one becomes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Any other surrogate is written alone as three bytes.
        const bool pair = u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
        if (pair) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const char32_t c = DecodeAt(text, i, length, false);
        // Only the failing lead byte is consumed, so a byte that looked like a continuation is
        // read afresh at the next position.
        if (length == 0) {
            out.push_back(CodePageChar(static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += length;
    }
    return out;
}

bool IsUtf8(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        size_t length = 0;
        DecodeAt(bytes, i, length, true);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string Utf8Normalized(const std::string& text)
{
    // A lone encoded surrogate fails strict IsUtf8 but comes back unchanged from the round trip.
    return IsUtf8(text) ? text : Utf8FromUtf16(Utf16FromUtf8(text));
}

std::string Utf8FromAnsi(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) AppendUtf8(out, CodePageChar(b));
    return out;
}

bool AnsiFromUtf8(const std::string& text, std::string& bytes)
{
    bytes.clear();
    bool all = true;
    const std::u16string units = Utf16FromUtf8(text);
    for (size_t i = 0; i < units.size(); ++i) {
        bool known = false;
        // The result turns false once any unit has no byte, but the scan goes on so that every
        // unknown character still gets its '?'.
        bytes.push_back(CodePageByte(units[i], &known));
        all = all && known;
        // A character beyond the 16-bit range is one character, so one "?".
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            ++i;
    }
    return all;
}

std::string AnsiText(const std::string& text)
{
    std::string bytes;
    // The success flag is dropped, since each unknown character is already a '?' in the bytes.
    AnsiFromUtf8(text, bytes);
    return bytes;
}

}  // namespace ulmar
