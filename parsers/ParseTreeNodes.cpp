#include "parsers/ParseTreeNodes.h"

namespace ulmar {

namespace {

// The rest of a group path is kept in a short text of at most this many characters.
constexpr size_t MaxPathRest = 255;

}  // namespace

const char* const TKelParseTreeNodes::UserVariablesPath = "[User.UserVariables]";

std::string TKelParseTreeNodes::ReadRegister(const std::string& line)
{
    StartText(line);
    NextChar();
    return GetToken("");
}

TKelParseTreeNodes::FormatField TKelParseTreeNodes::ReadFormatField()
{
    FormatField field;
    field.Format = GetToken("_");
    // Steps over the "_" that ended the format, or over the white space when the "_" is missing:
    // the next word then becomes the attribute and every later field shifts by one.
    NextChar();
    field.Attribute = GetToken("_");
    if (Current == '_') {
        NextChar();
        field.SubAttribute = GetToken("");
    }
    return field;
}

void TKelParseTreeNodes::ReadGroupPaths(std::vector<std::string>& groups)
{
    // A path ends at white space or at the next "[", so "[A][B.D]" is two paths.
    for (;;) {
        SkipWhite();
        if (Current != '[') return;
        groups.push_back(GetToken("["));
    }
}

std::string TKelParseTreeNodes::RestOfLine() const
{
    if (Position < 1 || Position > Length) return "";
    return Source.substr(static_cast<size_t>(Position) - 1);
}

std::unique_ptr<TKelNodeData> TKelParseTreeNodes::ParseSymbol(const std::string& line,
                                                               std::vector<std::string>& groups)
{
    const std::string reg = ReadRegister(line);
    const FormatField field = ReadFormatField();
    SkipWhite();
    const std::string label = GetToken("");
    ReadGroupPaths(groups);
    const std::string description = RestOfLine();
    return std::make_unique<TKelNodeData>(reg, field.Format, field.Attribute, label, field.SubAttribute, -1,
                                          description, static_cast<int32_t>(groups.size()));
}

std::unique_ptr<TKelNodeData> TKelParseTreeNodes::ParseUserSymbol(const std::string& line,
                                                                   std::vector<std::string>& groups)
{
    const std::string reg = ReadRegister(line);
    FormatField field = ReadFormatField();
    SkipWhite();
    // The compiler marks a user variable's kind by the first character of its name.
    if (Current == '%') field.Format = "V";
    else if (Current == '#') field.Format = "I";
    const std::string label = GetToken("");
    groups.push_back(UserVariablesPath);
    SkipWhite();
    const std::string description = RestOfLine();
    return std::make_unique<TKelNodeData>(reg, field.Format, field.Attribute, label, field.SubAttribute, -1,
                                          description, static_cast<int32_t>(groups.size()));
}

std::string TKelParseTreeNodes::NextGroup(std::string& path)
{
    StartText(path);
    // Moves onto the "[" or "." that opens the next component, then past it.
    do {
        NextChar();
    } while (Position <= Length && Current != '[' && Current != '.' && !IsWhite(Current));
    NextChar();
    const std::string component = GetToken(".]");
    path = Position <= Length ? Source.substr(static_cast<size_t>(Position) - 1, MaxPathRest) : std::string();
    return component;
}

}  // namespace ulmar
