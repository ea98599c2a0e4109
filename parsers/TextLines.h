#pragma once
// The one text-file line reader of every reader: lines split at CR LF, at a lone CR or at a lone
// LF; a NUL byte ends the text; every other byte passes through unchanged.

#include <string>
#include <vector>

namespace ulmar {

// Splits a whole text into its lines. A line break at the very end adds no empty last line.
std::vector<std::string> SplitTextLines(const std::string& text);

// Reads a file's bytes. Raises Exception when the file cannot be opened or read.
std::string LoadFileBytes(const std::string& path);

// LoadFileBytes then SplitTextLines.
std::vector<std::string> LoadTextLines(const std::string& path);

}  // namespace ulmar
