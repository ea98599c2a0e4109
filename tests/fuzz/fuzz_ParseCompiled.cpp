// Reads the input as a compiled-code file. An accepted file must give keys that are decimal
// register numbers or single letters and values that are never empty and never longer than the
// window after a label; a rejected one must leave the target exactly as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "parsers/ParseCompiled.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace {

using ulmar::TCompiledImage;
using ulmar::TKelParse;

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

bool IsRegisterKey(const std::string& key)
{
    int32_t n = 0;
    return ulmar::TryStrToInt(key, n) && ulmar::IntToStr(n) == key;
}

void CheckImage(const TCompiledImage& image)
{
    std::string previous;
    bool first = true;
    for (const auto& [key, value] : image) {
        Check(IsRegisterKey(key) || (key.size() == 1 && TKelParse::IsLetter(key[0])));
        Check(!value.empty() && value.size() <= ulmar::TKelParseCompiled::MaxValueText);
        if (!first) Check(ulmar::CompiledKeyLess()(previous, key));
        previous = key;
        first = false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = ulmar::SplitTextLines(input);
    const TCompiledImage sentinel = {{"1", "old"}, {"Z", "old"}};
    TCompiledImage image = sentinel;
    try {
        ulmar::TKelParseCompiled reader(lines, image);
        Check(reader.Values.empty() && reader.Text.empty());
    } catch (const ulmar::Exception& e) {
        Check(e.Message == "TKelParseCompiled: Error parsing compiled code.");
        Check(image == sentinel);
        return 0;
    }
    CheckImage(image);
    return 0;
}
