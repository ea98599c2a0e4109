#include "parsers/ParseCompiled.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>

#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

TCompiledImage CompiledImage;

namespace {

const char* const ParseFailure = "TKelParseCompiled: Error parsing compiled code.";

// Only "CODEGEN" is compared this way, and no byte outside ASCII upper-cases to an ASCII letter
// in the code page, so an ASCII conversion decides the same as the locale's.
std::string UpperCaseAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// A value list's label is a decimal register number as a whole: the platform's conversion would
// also take "0x10" and wrap "0xFFFFFFFB" to -5.
int32_t RegisterOfLabel(const std::string& label)
{
    if (!std::all_of(label.begin(), label.end(), TKelParse::IsDigit)) throw Exception(ParseFailure);
    return StrToInt(label);
}

}  // namespace

bool CompiledKeyLess::operator()(const std::string& a, const std::string& b) const noexcept
{
    // memcmp compares as unsigned char, so bytes 0x80 and above sort after ASCII.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? c < 0 : a.size() < b.size();
}

TKelParseCompiled::TKelParseCompiled(const std::string& fileName, TCompiledImage& target)
{
    bool loaded = false;
    try {
        Lines = LoadTextLines(fileName);
        loaded = true;
    } catch (const std::exception&) {
    }
    if (!loaded) Reject();
    ReadAll(target);
}

TKelParseCompiled::TKelParseCompiled(const std::vector<std::string>& lines, TCompiledImage& target)
{
    bool copied = false;
    try {
        Lines = lines;
        copied = true;
    } catch (const std::exception&) {
    }
    if (!copied) Reject();
    ReadAll(target);
}

TKelParseCompiled::~TKelParseCompiled()
{
    Values.clear();
}

void TKelParseCompiled::ReadAll(TCompiledImage& target)
{
    bool read = false;
    try {
        // Each line is handed to the scanner as it is: the lines are not needed afterwards.
        for (std::string& line : Lines) ParseLine(std::move(line));
        read = true;
    } catch (const std::exception&) {
    }
    // The whole file is rejected: the target keeps what it held.
    if (!read) Reject();
    target.swap(Values);
    Values.clear();
    Lines.clear();
}

// Lets go of everything read so far, then raises the reader's message: when memory ran out, the
// message can only be built once the partial work is freed.
void TKelParseCompiled::Reject()
{
    TCompiledImage().swap(Values);
    std::vector<std::string>().swap(Lines);
    std::string().swap(Source);
    std::string().swap(Token);
    throw Exception(ParseFailure);
}

void TKelParseCompiled::ParseLine(std::string&& line)
{
    StartText(std::move(line));
    NextChar();
    SkipWhite();
    const std::string label = GetToken(":");
    // Steps over what ended the label: normally the colon, a blank, or nothing at the end.
    NextChar();
    if (label.size() == 7 && UpperCaseAscii(label) == "CODEGEN") {
        SkipWhite();
        // Only checked, not kept.
        StrToInt(GetToken(""));
        return;
    }
    if (Current == '\0') return;
    if (label == "//") return;
    if (IsDigit(label[0])) {
        const int32_t first = RegisterOfLabel(label);
        StartRestOfLine();
        ParseValues(first);
        return;
    }
    if (IsLetter(label[0])) {
        StartRestOfLine();
        ParseNamed(label[0]);
        return;
    }
    throw Exception(ParseFailure);
}

// Starts the rest of the line from `Position` on, at most MaxValueText characters, as the
// scanner's text. Done in place: the line is not needed any more.
void TKelParseCompiled::StartRestOfLine()
{
    const size_t from = Position >= 1 && Position <= Length ? static_cast<size_t>(Position) - 1 : Source.size();
    Source.erase(0, from);
    if (Source.size() > static_cast<size_t>(MaxValueText)) Source.resize(MaxValueText);
    Position = 0;
    Length = static_cast<int32_t>(Source.size());
}

// One value per register, from `first` upward. Each value starts where the step over the
// previous value's delimiter left off, so scanning straight on through the text reads exactly
// what starting the rest of the text anew for every value would.
void TKelParseCompiled::ParseValues(int32_t first)
{
    NextChar();
    int64_t reg = first;
    for (;;) {
        // A register beyond the 32-bit range has no number of its own: reject rather than wrap.
        if (reg > std::numeric_limits<int32_t>::max()) throw Exception(ParseFailure);
        SkipWhite();
        std::string value = NextValue();
        NextChar();
        Store(IntToStr(reg), std::move(value));
        // The next value is read while text remains, a last value of one character included.
        if (Position > Length) break;
        ++reg;
    }
}

std::string TKelParseCompiled::NextValue()
{
    if (Current == '"') {
        NextChar();
        return GetUntil("\"");
    }
    return GetToken(",");
}

void TKelParseCompiled::ParseNamed(char letter)
{
    NextChar();
    SkipWhite();
    std::string value = "0";
    if (Current == '"') {
        NextChar();
        value = GetUntil("\"");
    }
    Store(std::string(1, letter), std::move(value));
}

// A later value for a key replaces the earlier one. Registers mostly come in ascending numbers,
// and the key of the next register then sorts right after the last one stored (in nine cases of
// ten; "10010" comes after "1001"): handing the tree that place as a hint spares it the search.
void TKelParseCompiled::Store(std::string key, std::string value)
{
    const auto hint = LastStored == Values.end() ? Values.end() : std::next(LastStored);
    LastStored = Values.insert_or_assign(hint, std::move(key), std::move(value));
}

}  // namespace ulmar
