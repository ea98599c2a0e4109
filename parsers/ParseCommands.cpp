#include "parsers/ParseCommands.h"

#include <exception>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

std::unique_ptr<TKelParseCommand> CommandParser;

namespace {

struct RejectedCommand {};

}  // namespace

void TKelParseCommand::Parse(const std::string& command)
{
    try {
        ParseOrThrow(command);
    } catch (const RejectedCommand&) {
        throw Exception("TKelParseCommand: Error parsing command " + command);
    } catch (const std::exception&) {
        throw Exception("TKelParseCommand: Error parsing command " + command);
    }
}

void TKelParseCommand::ParseOrThrow(const std::string& command)
{
    StartText(command);
    NextChar();
    SkipWhite();
    if (Current != 'S') throw RejectedCommand();
    NextChar();
    // The node address the link puts after the S.
    while (IsDigit(Current)) NextChar();
    if (Current == 'R' || Current == 'r') {
        NextChar();
        // Tested before GetToken skips white space: "SR 12*" names a register, not a number.
        const bool numeric = IsDigit(Current);
        std::string reg = GetToken("*");
        // Committed only once the whole read command was taken apart.
        Register.swap(reg);
        NumericRegister = numeric;
        IsRead = true;
    } else if (Current == 'W' || Current == 'w') {
        // A write names no register of its own: the fields of the last read stay as they are.
        IsRead = false;
    } else {
        throw RejectedCommand();
    }
}

}  // namespace ulmar
