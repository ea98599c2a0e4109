#include "parsers/ParseCompiled.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "parsers/TextLines.h"
#include "platform/runtime/AsciiCase.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

TCompiledImage CompiledImage;

namespace {

const char* const ParseFailure = "TKelParseCompiled: Error parsing compiled code.";

// The scanner's delimiter sets, made once rather than for every value.
const std::string Colon = ":";
const std::string Comma = ",";
const std::string Quote = "\"";
const std::string NoDelimiters;
// A named record without a quoted text.
const std::string NoText = "0";

}  // namespace

static_assert(TKelParseCompiled::MaxValueText <= TCompiledValues::MaxValue, "a value is never cut twice");

TKelParseCompiled::TKelParseCompiled(const std::string& fileName, TCompiledImage& target)
{
    Read(target, [this, &fileName] {
        Text = LoadFileBytes(fileName);
        Values.Reserve(Text.size());
        ForEachTextLine(Text, NulByte::EndsText, [this](const char* line, size_t length) { ParseLine(line, length); });
    });
}

TKelParseCompiled::TKelParseCompiled(const std::vector<std::string>& lines, TCompiledImage& target)
{
    Read(target, [this, &lines] {
        for (const std::string& line : lines) ParseLine(line.data(), line.size());
    });
}

TKelParseCompiled::~TKelParseCompiled()
{
    Values.clear();
}

// Reads every line, then puts the values in key order at once; only a whole file that was read
// to its end replaces the target.
template <typename ReadLines>
void TKelParseCompiled::Read(TCompiledImage& target, ReadLines readLines)
{
    TCompiledImage image;
    bool read = false;
    try {
        readLines();
        // The text is not needed any more: its room goes to the image.
        std::string().swap(Text);
        image = Values.TakeImage();
        read = true;
    } catch (const std::exception&) {
    }
    if (!read) Reject();
    target.swap(image);
}

// Lets go of everything read so far, then raises the reader's message: when memory ran out, the
// message can only be built once the partial work is freed.
void TKelParseCompiled::Reject()
{
    Values.clear();
    std::string().swap(Text);
    std::string().swap(Source);
    std::string().swap(Token);
    throw Exception(ParseFailure);
}

void TKelParseCompiled::ParseLine(const char* line, size_t length)
{
    StartText(line, length);
    NextChar();
    SkipWhite();
    const std::string label = GetToken(Colon);
    // Steps over what ended the label: normally the colon, a blank, or nothing at the end.
    NextChar();
    // No byte outside ASCII upper-cases to an ASCII letter in the code page, so an ASCII
    // comparison decides the same as the locale's.
    if (SameTextAscii(label, "CODEGEN")) {
        SkipWhite();
        // Only checked, not kept.
        StrToInt(GetToken(NoDelimiters));
        return;
    }
    if (Current == '\0') return;
    if (label == "//") return;
    if (IsDigit(label[0])) {
        // A decimal register number as a whole: the general conversion would also take "0x10".
        const int32_t first = DecimalStrToInt(label);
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
        NextValue();
        NextChar();
        Values.AddRegister(static_cast<int32_t>(reg), Token);
        // The next value is read while text remains, a last value of one character included.
        if (Position > Length) break;
        ++reg;
    }
}

// Collects the next value into Token.
void TKelParseCompiled::NextValue()
{
    if (Current == '"') {
        NextChar();
        GetUntil(Quote);
    } else {
        GetToken(Comma);
    }
}

void TKelParseCompiled::ParseNamed(char letter)
{
    NextChar();
    SkipWhite();
    if (Current == '"') {
        NextChar();
        GetUntil(Quote);
        Values.AddNamed(letter, Token);
    } else {
        Values.AddNamed(letter, NoText);
    }
}

}  // namespace ulmar
