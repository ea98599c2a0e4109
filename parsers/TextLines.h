#pragma once
// The one text-file line reader of every reader: lines split at CR LF, at a lone CR or at a lone
// LF; a NUL byte ends the text; every other byte passes through unchanged.

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace ulmar {

// What a NUL byte means in a text file.
enum class NulByte {
    Keep,      // an ordinary character (the source editor)
    EndsText,  // the text ends before the first NUL (the readers' line-by-line loads)
};

// Calls line(first, length) for each line of a whole text, split as SplitTextLines splits it.
// A callback that returns bool stops the walk by returning false.
template <typename Line>
void ForEachTextLine(const std::string& text, NulByte nul, Line&& line)
{
    const auto take = [&line](const char* first, size_t length) {
        if constexpr (std::is_same_v<decltype(line(first, length)), bool>) return line(first, length);
        else return line(first, length), true;
    };
    const size_t end = nul == NulByte::EndsText ? std::min(text.find('\0'), text.size()) : text.size();
    const char* const data = text.data();
    size_t start = 0;
    size_t i = 0;
    while (i < end) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            if (!take(data + start, i - start)) return;
            i += (c == '\r' && i + 1 < end && data[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < end) take(data + start, end - start);
}

// Splits a whole text into its lines. A line break at the very end adds no empty last line.
std::vector<std::string> SplitTextLines(const std::string& text, NulByte nul = NulByte::EndsText);

// Reads a file's bytes. Raises Exception when the file cannot be opened or read.
std::string LoadFileBytes(const std::string& path);

// LoadFileBytes then SplitTextLines.
std::vector<std::string> LoadTextLines(const std::string& path);

}  // namespace ulmar
