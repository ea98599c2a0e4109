#pragma once
// Conversions between the encodings that settings texts come in: UTF-8 (the settings' own texts
// and Linux file names), UTF-16 (regedit's version 5 export) and Windows-1252 (REGEDIT4, the
// system's other texts).
//
// A UTF-8 text here may hold a lone UTF-16 surrogate, written like any other character of three
// bytes, so that every UTF-16 text converts to UTF-8 and back unchanged.

#include <string>

namespace ulmar {

std::string Utf8FromUtf16(const std::u16string& units);

// A byte that starts no character of UTF-8 stands for itself as a Windows-1252 character.
std::u16string Utf16FromUtf8(const std::string& text);

// Whether the bytes are UTF-8 as it is written (no lone surrogate, no overlong form).
bool IsUtf8(const std::string& bytes);

// The text with every byte that starts no UTF-8 character replaced by its Windows-1252
// character: what it reads as after a trip through UTF-16.
std::string Utf8Normalized(const std::string& text);

std::string Utf8FromAnsi(const std::string& bytes);

// The Windows-1252 bytes of a UTF-8 text; false when a character has none.
bool AnsiFromUtf8(const std::string& text, std::string& bytes);

// The Windows-1252 bytes of a UTF-8 text, "?" for each character the code page lacks.
std::string AnsiText(const std::string& text);

}  // namespace ulmar
