// Feeds arbitrary bytes to the symbol-line readers: the whole input as one line, then each of its
// text lines as a symbols file and as debug-information lines, walking every group path and
// releasing every record share by share.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parsers/MapClasses.h"
#include "parsers/ParseTreeNodes.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace {

void WalkGroup(ulmar::TKelParseTreeNodes& reader, std::string path)
{
    // Each step shortens the path, so the walk must end well within its length.
    size_t steps = 0;
    const size_t limit = path.size() + 1;
    while (path != "]" && !path.empty()) {
        reader.NextGroup(path);
        if (++steps > limit) __builtin_trap();
    }
}

void Check(ulmar::TKelParseTreeNodes& reader, std::unique_ptr<ulmar::TKelNodeData> record,
           const std::vector<std::string>& groups)
{
    if (record->RefCount != static_cast<int32_t>(groups.size()) + 1) __builtin_trap();
    for (const std::string& path : groups) WalkGroup(reader, path);
    ulmar::TKelNodeData* shared = record.release();
    for (size_t i = 0; i < groups.size(); ++i) {
        if (ulmar::TKelNodeData::ReleaseShare(shared)) __builtin_trap();
    }
    if (!ulmar::TKelNodeData::ReleaseShare(shared)) __builtin_trap();
}

void ReadLine(ulmar::TKelParseTreeNodes& reader, const std::string& line)
{
    std::vector<std::string> groups;
    Check(reader, reader.ParseSymbol(line, groups), groups);
    groups.clear();
    Check(reader, reader.ParseUserSymbol(line, groups), groups);
    std::string path = line;
    WalkGroup(reader, path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ulmar::TKelParseTreeNodes reader;
        ReadLine(reader, text);
        for (const std::string& line : ulmar::SplitTextLines(text)) ReadLine(reader, line);
    } catch (const ulmar::Exception&) {
    }
    return 0;
}
