#include "parsers/ParseTreeNodes.h"

#include <utility>

namespace ulmar {

namespace {

// The rest of a group path is kept in a short text of at most this many characters.
constexpr size_t MaxPathRest = 255;

// The scanner's delimiter sets, made once rather than for every token.
const std::string NoDelimiters;
const std::string Underscore = "_";
const std::string GroupStart = "[";
const std::string GroupEnd = ".]";

}  // namespace

const char* const TKelParseTreeNodes::UserVariablesPath = "[User.UserVariables]";

std::string TKelParseTreeNodes::ReadRegister(const char* line, size_t length)
{
    StartText(line, length);
    NextChar();
    return GetToken(NoDelimiters);
}

TKelParseTreeNodes::FormatField TKelParseTreeNodes::ReadFormatField()
{
    FormatField field;
    field.Format = GetToken(Underscore);
    // Steps over the "_" that ended the format, or over the white space when the "_" is missing:
    // the next word then becomes the attribute and every later field shifts by one.
    NextChar();
    field.Attribute = GetToken(Underscore);
    if (Current == '_') {
        NextChar();
        field.SubAttribute = GetToken(NoDelimiters);
    }
    return field;
}

void TKelParseTreeNodes::ReadGroupPaths(std::vector<std::string>& groups)
{
    // A path ends at white space or at the next "[", so "[A][B.D]" is two paths.
    for (;;) {
        SkipWhite();
        if (Current != '[') return;
        groups.push_back(GetToken(GroupStart));
    }
}

std::string TKelParseTreeNodes::RestOfLine() const
{
    if (Position < 1 || Position > Length) return "";
    return Source.substr(static_cast<size_t>(Position) - 1);
}

// The record of a line read up to its description, which is the rest of the line.
std::unique_ptr<TKelNodeData> TKelParseTreeNodes::MakeRecord(std::string&& reg, FormatField&& field,
                                                              std::string&& label,
                                                              const std::vector<std::string>& groups) const
{
    return std::make_unique<TKelNodeData>(std::move(reg), std::move(field.Format), std::move(field.Attribute),
                                          std::move(label), std::move(field.SubAttribute), -1, RestOfLine(),
                                          static_cast<int32_t>(groups.size()));
}

std::unique_ptr<TKelNodeData> TKelParseTreeNodes::ParseSymbol(const std::string& line,
                                                               std::vector<std::string>& groups)
{
    return ParseSymbol(line.data(), line.size(), groups);
}

std::unique_ptr<TKelNodeData> TKelParseTreeNodes::ParseSymbol(const char* line, size_t length,
                                                               std::vector<std::string>& groups)
{
    std::string reg = ReadRegister(line, length);
    FormatField field = ReadFormatField();
    SkipWhite();
    std::string label = GetToken(NoDelimiters);
    ReadGroupPaths(groups);
    return MakeRecord(std::move(reg), std::move(field), std::move(label), groups);
}

std::unique_ptr<TKelNodeData> TKelParseTreeNodes::ParseUserSymbol(const std::string& line,
                                                                   std::vector<std::string>& groups)
{
    std::string reg = ReadRegister(line.data(), line.size());
    FormatField field = ReadFormatField();
    SkipWhite();
    // The compiler marks a user variable's kind by the first character of its name.
    if (Current == '%') field.Format = "V";
    else if (Current == '#') field.Format = "I";
    std::string label = GetToken(NoDelimiters);
    groups.push_back(UserVariablesPath);
    SkipWhite();
    return MakeRecord(std::move(reg), std::move(field), std::move(label), groups);
}

std::string TKelParseTreeNodes::NextGroup(std::string& path)
{
    // The path is copied under the scanner and then takes its rest: both keep the room they have,
    // so a walk through a path allocates nothing for it.
    StartText(path);
    // Moves onto the "[" or "." that opens the next component, then past it.
    do {
        NextChar();
    } while (Position <= Length && Current != '[' && Current != '.' && !IsWhite(Current));
    NextChar();
    std::string component = GetToken(GroupEnd);
    if (Position <= Length) path.assign(Source, static_cast<size_t>(Position) - 1, MaxPathRest);
    else path.clear();
    return component;
}

}  // namespace ulmar
