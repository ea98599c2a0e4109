#pragma once
// Windows-1252, the code page of the system's texts: the character of a byte, and the byte of a
// character. Bytes 0x80..0x9F hold the code page's own characters (its five unassigned bytes
// stand for the C1 controls, as on Windows); the rest is Latin-1.

namespace ulmar {

inline constexpr char16_t kCodePageHighCharacters[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char16_t CodePageChar(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kCodePageHighCharacters[byte - 0x80] : static_cast<char16_t>(byte);
}

// The byte of a character; '?' with `known` false when the code page has none.
inline char CodePageByte(char16_t u, bool* known = nullptr)
{
    if (known) *known = true;
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (kCodePageHighCharacters[i] == u) return static_cast<char>(0x80 + i);
    if (known) *known = false;
    return '?';
}

}  // namespace ulmar
