#pragma once
// Reads the version of a symbols file from its first line.

#include <string>

#include "parsers/ParseBase.h"

namespace ulmar {

class TKelParseVersion : public TKelParse {
public:
    // Reads the version of the given first line into Version.
    explicit TKelParseVersion(const std::string& line);

    // The text from the line's first decimal digit up to the next white space or the end;
    // "" when the line holds no digit.
    std::string ReadVersion(const std::string& line);

    std::string Version;
};

}  // namespace ulmar
