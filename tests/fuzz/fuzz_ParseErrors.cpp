// Feeds arbitrary bytes to both error readers: the whole input as an error report and as a
// message-pane line, then each of its text lines as a message-pane line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parsers/ParseErrors.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace {

void ReadReport(const std::string& text)
{
    try {
        const ulmar::TKelParseError reader(text);
        if (reader.Line < 0) __builtin_trap();
    } catch (const ulmar::Exception&) {
    }
}

void ReadPaneLine(const std::string& line)
{
    try {
        const ulmar::TKelParseErrorLine reader(line);
        if (reader.Line < 0) __builtin_trap();
    } catch (const ulmar::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadReport(text);
    ReadPaneLine(text);
    for (const std::string& line : ulmar::SplitTextLines(text)) ReadPaneLine(line);
    return 0;
}
