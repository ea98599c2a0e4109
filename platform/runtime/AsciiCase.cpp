/*
 * Maps ASCII letters between cases one byte at a time and leaves every other byte as it is. The
 * whole-text functions and both comparisons are built on the two single-character mappings.
 */
#include "platform/runtime/AsciiCase.h"

namespace ulmar {

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string LowerCaseAscii(std::string text)
{
    for (char& c : text) c = LowerAscii(c);
    return text;
}

std::string UpperCaseAscii(std::string text)
{
    for (char& c : text) c = UpperAscii(c);
    return text;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

int CompareUpperAscii(std::string_view a, std::string_view b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Both sides are upper-cased and then compared as unsigned bytes, so '_' (0x5F) sorts
        // after "a" (which becomes 0x41), and any byte from 0x80 up sorts after every ASCII one.
        const auto x = static_cast<unsigned char>(UpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(UpperAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter comes first, so "AB" sorts before "abc".
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace ulmar
