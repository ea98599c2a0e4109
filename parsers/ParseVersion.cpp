#include "parsers/ParseVersion.h"

namespace ulmar {

TKelParseVersion::TKelParseVersion(const std::string& line)
{
    Version = ReadVersion(line);
}

std::string TKelParseVersion::ReadVersion(const std::string& line)
{
    StartText(line);
    NextChar();
    // Whatever stands before the first digit ("Symbols V") is not part of the version.
    while (!IsDigit(Current)) {
        if (Position > Length) return "";
        NextChar();
    }
    return GetToken("");
}

}  // namespace ulmar
