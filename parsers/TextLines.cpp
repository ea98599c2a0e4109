#include "parsers/TextLines.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

std::vector<std::string> SplitTextLines(const std::string& text, NulByte nul)
{
    std::vector<std::string> lines;
    ForEachTextLine(text, nul, [&lines](const char* line, size_t length) { lines.emplace_back(line, length); });
    return lines;
}

std::string LoadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception("Cannot open file \"" + path + "\".");
    std::string bytes;
    try {
        // Read in large blocks: a byte-wise stream iterator costs more than the whole split.
        char block[65536];
        while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<size_t>(in.gcount()));
    } catch (const std::ios_base::failure&) {
        // The stream buffer throws on a read error (a folder, say) whatever the stream's mask.
        throw Exception("Cannot read file \"" + path + "\".");
    }
    if (in.bad()) throw Exception("Cannot read file \"" + path + "\".");
    return bytes;
}

std::vector<std::string> LoadTextLines(const std::string& path)
{
    return SplitTextLines(LoadFileBytes(path));
}

}  // namespace ulmar
