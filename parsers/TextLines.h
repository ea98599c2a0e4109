#pragma once
// The one text-file line reader of every reader: lines split at CR LF, at a lone CR or at a lone
// LF; a NUL byte ends the text; every other byte passes through unchanged.

#include <string>
#include <vector>

namespace ulmar {

// What a NUL byte means in a text file.
enum class NulByte {
    Keep,      // an ordinary character (the source editor)
    EndsText,  // the text ends before the first NUL (the readers' line-by-line loads)
};

// Splits a whole text into its lines. A line break at the very end adds no empty last line.
std::vector<std::string> SplitTextLines(const std::string& text, NulByte nul = NulByte::EndsText);

// Reads a file's bytes. Raises Exception when the file cannot be opened or read.
std::string LoadFileBytes(const std::string& path);

// LoadFileBytes then SplitTextLines.
std::vector<std::string> LoadTextLines(const std::string& path);

}  // namespace ulmar
