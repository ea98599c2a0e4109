#pragma once
// Takes apart a meter command the link has sent. A reply names no register, so the link
// attributes each reply by parsing the command that caused it.

#include <memory>
#include <string>

#include "parsers/ParseBase.h"

namespace ulmar {

class TKelParseCommand : public TKelParse {
public:
    TKelParseCommand() = default;
    ~TKelParseCommand() override = default;

    // Accepts optional white space, "S", the node address digits, then R/r and the register or
    // W/w and anything. Raises Exception "TKelParseCommand: Error parsing command " + command
    // otherwise; the three fields below then keep the values of the last accepted command.
    void Parse(const std::string& command);

    // The register of the last read command: the token after R, up to "*", white space or the end.
    std::string Register;
    // The character right after the R of the last read command is a decimal digit.
    bool NumericRegister = false;
    // The last command parsed reads rather than writes.
    bool IsRead = false;

private:
    void ParseOrThrow(const std::string& command);
};

// The one command parser of the process; null until the main window creates it. It owns the
// parser: a later main window's parser replaces (and frees) the one before.
extern std::unique_ptr<TKelParseCommand> CommandParser;

}  // namespace ulmar
