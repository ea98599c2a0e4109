#pragma once
// The settings file's encodings. The registry's texts are UTF-8; a file holds them in UTF-16LE
// (as regedit exports version 5), in UTF-8 (as a text editor may save it), or in Windows-1252
// (as regedit exports REGEDIT4).

#include <string>

namespace ulmar::registry_detail {

// "Invalid registry file <file>, line <n>: <what>".
std::string InvalidFileMessage(const std::string& fileName, int line, const std::string& what);

// The lines of a text, as the parser counts them (CR LF, a lone CR or a lone LF end a line).
int CountLines(const std::string& text);

// The UTF-16LE code unit at byte `i` (and `i` + 1).
char16_t CodeUnitAt(const std::string& bytes, size_t i);

// UTF-16LE `bytes` (without a byte-order mark) as UTF-8, every character kept; raises
// ERegistryException, naming `fileName`, for an odd number of bytes.
std::string Utf16LeToUtf8(const std::string& bytes, const std::string& fileName);

// The file's text as UTF-8; raises ERegistryException for an encoding that is not read.
std::string DecodeFileText(const std::string& bytes, const std::string& fileName);

// The file's bytes for its text.
std::string EncodeFileText(const std::string& text);

}  // namespace ulmar::registry_detail
