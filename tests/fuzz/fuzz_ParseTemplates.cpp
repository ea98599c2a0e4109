// Feeds arbitrary bytes to the templates reader as the text of a templates file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parsers/ParseTemplates.h"
#include "platform/runtime/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto templates = ulmar::TKelParseTemplates::FromText(text);
        if (templates.TemplateCount < 0 || templates.Names.size() != templates.Bodies.size() ||
            templates.Names.size() != static_cast<size_t>(templates.TemplateCount)) {
            __builtin_trap();
        }
        for (int32_t i = -1; i <= templates.TemplateCount; ++i) {
            const std::string body = templates.GetBody(i);
            // Every stored text ends in CR LF.
            if (i >= 0 && i < templates.TemplateCount && (body.size() < 3 || body.compare(body.size() - 2, 2, "\r\n") != 0)) {
                __builtin_trap();
            }
            templates.GetName(i);
        }
    } catch (const ulmar::Exception&) {
    }
    return 0;
}
