#pragma once
// Reads a templates file: one template per line, a name, white space and a text in which "\n"
// ends a line of the template and "\r" gives a carriage return.

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/ParseBase.h"

namespace ulmar {

class TKelParseTemplates : public TKelParse {
public:
    // Reads the whole file. A file that cannot be opened or read raises Exception.
    explicit TKelParseTemplates(const std::string& fileName);

    // The same reading on a text already in memory, split into lines as a file's text is.
    static TKelParseTemplates FromText(const std::string& text);

    // The name or text of template index (from 0); "" for an index outside the list.
    std::string GetName(int32_t index) const;
    std::string GetBody(int32_t index) const;

    int32_t TemplateCount = 0;
    std::vector<std::string> Names;
    std::vector<std::string> Bodies;

private:
    struct TextTag {};
    TKelParseTemplates(TextTag, const std::string& text);

    void ReadLines(const std::vector<std::string>& lines);
    void ReadLine(const std::string& line);
    std::string ReadText();
    static std::string Entry(const std::vector<std::string>& list, int32_t index);
};

}  // namespace ulmar
