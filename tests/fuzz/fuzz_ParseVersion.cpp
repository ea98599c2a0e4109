// Feeds arbitrary bytes to the version reader: the whole input as one line, then the first text
// line of the input as a symbols file's version line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parsers/ParseVersion.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace {

void ReadVersion(const std::string& line)
{
    const ulmar::TKelParseVersion reader(line);
    // The version is a piece of the line.
    if (reader.Version.size() > line.size() + 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        ReadVersion(text);
        const std::vector<std::string> lines = ulmar::SplitTextLines(text);
        if (!lines.empty()) ReadVersion(lines.front());
    } catch (const ulmar::Exception&) {
    }
    return 0;
}
