#pragma once
// Finds the source line in the compiler's error report and in one line of the message pane.

#include <cstdint>
#include <string>

#include "parsers/ParseBase.h"

namespace ulmar {

// The whole error report: Line is the first decimal number after the first "Error" (exact case),
// 0 when there is none. A number too large for Line raises Exception
// "TKelParseError: Error parsing error message " followed by the text.
class TKelParseError : public TKelParse {
public:
    explicit TKelParseError(const std::string& text);

    int32_t Line = 0;

private:
    void FindLine(const std::string& text);
};

// One line of the message pane: Line is its first decimal number, 0 when it has none. A number
// too large for Line raises Exception "TKelParseError: Error parsing compiler error information.".
class TKelParseErrorLine : public TKelParse {
public:
    explicit TKelParseErrorLine(const std::string& text);

    int32_t Line = 0;

private:
    void FindLine(const std::string& text);
};

}  // namespace ulmar
