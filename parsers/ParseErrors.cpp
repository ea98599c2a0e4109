#include "parsers/ParseErrors.h"

#include <exception>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

TKelParseError::TKelParseError(const std::string& text)
{
    try {
        FindLine(text);
    } catch (const std::exception&) {
        throw Exception("TKelParseError: Error parsing error message " + text);
    }
}

void TKelParseError::FindLine(const std::string& text)
{
    Line = 0;
    StartText(text);
    const size_t found = text.find("Error");
    if (found == std::string::npos) return;
    // The scan starts on the "E", so the first NextChar lands on the "r" after it.
    Position = static_cast<int32_t>(found) + 1;
    NextChar();
    while (!IsDigit(Current) && Position < Length) NextChar();
    if (IsDigit(Current)) Line = StrToInt(GetNumber());
}

TKelParseErrorLine::TKelParseErrorLine(const std::string& text)
{
    try {
        FindLine(text);
    } catch (const std::exception&) {
        throw Exception("TKelParseError: Error parsing compiler error information.");
    }
}

void TKelParseErrorLine::FindLine(const std::string& text)
{
    Line = 0;
    StartText(text);
    // Current is still NUL from the constructor, so the scan begins at the first character.
    while (!IsDigit(Current) && Position <= Length) NextChar();
    if (IsDigit(Current)) Line = StrToInt(GetNumber());
}

}  // namespace ulmar
