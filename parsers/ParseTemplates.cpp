#include "parsers/ParseTemplates.h"

#include "parsers/TextLines.h"

namespace ulmar {

TKelParseTemplates::TKelParseTemplates(const std::string& fileName)
{
    ReadLines(LoadTextLines(fileName));
}

TKelParseTemplates::TKelParseTemplates(TextTag, const std::string& text)
{
    ReadLines(SplitTextLines(text));
}

TKelParseTemplates TKelParseTemplates::FromText(const std::string& text)
{
    return TKelParseTemplates(TextTag{}, text);
}

void TKelParseTemplates::ReadLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) ReadLine(line);
}

void TKelParseTemplates::ReadLine(const std::string& line)
{
    StartText(line);
    if (Length == 0) return;
    NextChar();
    const std::string name = GetToken("");
    const std::string text = ReadText();
    // A name without a text is no template.
    if (text.empty()) return;
    Names.push_back(name);
    Bodies.push_back(text);
    ++TemplateCount;
}

// Every piece of the escaped text, each followed by CR LF. A piece ends at an escaped line break
// and keeps its LF, so "\n" becomes LF CR LF in the stored text.
std::string TKelParseTemplates::ReadText()
{
    std::string text;
    for (;;) {
        // White space before a piece (after the name, or after an escaped line break) is dropped.
        // Testing only then keeps a one-character template, and an escaped line break followed
        // by nothing but blanks starts no further piece.
        SkipWhite();
        if (Position > Length) return text;
        text += GetEscapedLine();
        text += "\r\n";
    }
}

std::string TKelParseTemplates::Entry(const std::vector<std::string>& list, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return "";
    return list[static_cast<size_t>(index)];
}

std::string TKelParseTemplates::GetName(int32_t index) const
{
    return Entry(Names, index);
}

std::string TKelParseTemplates::GetBody(int32_t index) const
{
    return Entry(Bodies, index);
}

}  // namespace ulmar
