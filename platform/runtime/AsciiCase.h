#pragma once
// Letter case of ASCII only, byte by byte: the names the installation, the settings and the
// compiler's files compare without regard to case are ASCII, and a byte outside ASCII keeps its
// value whatever the code page says of it.

#include <string>
#include <string_view>

namespace ulmar {

char LowerAscii(char c);
char UpperAscii(char c);
std::string LowerCaseAscii(std::string text);
std::string UpperCaseAscii(std::string text);

// Equal but for the case of ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b);

// The order of the ASCII upper case, byte by byte (bytes unsigned): below zero when `a` comes
// first, zero when the two are the same text but for case.
int CompareUpperAscii(std::string_view a, std::string_view b);

}  // namespace ulmar
