// Parses the whole input, and then each of its lines, as a command sent to the meter. The parser
// must accept exactly the commands of the form white space, "S", digits, then R/r or W/w, and a
// rejection must leave the fields of the last accepted command untouched.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parsers/ParseCommands.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace {

using ulmar::TKelParse;
using ulmar::TKelParseCommand;

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

// The character that decides the command's kind, or NUL when the form is broken before it.
char KindOf(const std::string& command, size_t& at)
{
    size_t i = 0;
    while (i < command.size() && TKelParse::IsWhite(command[i])) ++i;
    if (i >= command.size() || command[i] != 'S') return '\0';
    ++i;
    while (i < command.size() && TKelParse::IsDigit(command[i])) ++i;
    at = i;
    return i < command.size() ? command[i] : '\0';
}

void ParseOne(TKelParseCommand& parser, const std::string& command)
{
    const std::string reg = parser.Register;
    const bool numeric = parser.NumericRegister;
    const bool read = parser.IsRead;
    size_t at = 0;
    const char kind = KindOf(command, at);
    try {
        parser.Parse(command);
    } catch (const ulmar::Exception& e) {
        Check(kind != 'R' && kind != 'r' && kind != 'W' && kind != 'w');
        Check(e.Message == "TKelParseCommand: Error parsing command " + command);
        Check(parser.Register == reg && parser.NumericRegister == numeric && parser.IsRead == read);
        return;
    }
    if (kind == 'W' || kind == 'w') {
        Check(!parser.IsRead && parser.Register == reg && parser.NumericRegister == numeric);
        return;
    }
    Check(kind == 'R' || kind == 'r');
    Check(parser.IsRead && !parser.Register.empty());
    const bool digitNext = at + 1 < command.size() && TKelParse::IsDigit(command[at + 1]);
    Check(parser.NumericRegister == digitNext);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    TKelParseCommand parser;
    ParseOne(parser, input);
    for (const std::string& line : ulmar::SplitTextLines(input)) ParseOne(parser, line);
    return 0;
}
