#include "parsers/ParseBase.h"

#include <algorithm>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

namespace {

// The white-space characters as bits of the first 64 byte values, where all of them lie.
constexpr uint64_t WhiteBits()
{
    uint64_t bits = 0;
    for (int c = 0; c < 64; ++c)
        if (TKelParse::IsWhite(static_cast<char>(c))) bits |= uint64_t{1} << c;
    return bits;
}
constexpr uint64_t White = WhiteBits();

// The characters that end a token, one bit per byte value: a token's characters are then tested
// with one look-up each instead of a pass over the delimiters.
class StopSet {
public:
    StopSet(bool white, const std::string& delimiters)
    {
        Add('\0');
        if (white) Bits[0] |= White;
        for (const char c : delimiters) Add(c);
    }
    bool operator()(char c) const
    {
        const auto u = static_cast<unsigned char>(c);
        return (Bits[u >> 6] >> (u & 63) & 1) != 0;
    }

private:
    void Add(char c)
    {
        const auto u = static_cast<unsigned char>(c);
        Bits[u >> 6] |= uint64_t{1} << (u & 63);
    }

    uint64_t Bits[4] = {};
};

}  // namespace

void TKelParse::StartText(const std::string& text)
{
    Source = text;
    Position = 0;
    Length = static_cast<int32_t>(text.size());
}

void TKelParse::StartText(std::string&& text)
{
    Source = std::move(text);
    Position = 0;
    Length = static_cast<int32_t>(Source.size());
}

void TKelParse::StartText(const char* text, size_t length)
{
    Source.assign(text, length);
    Position = 0;
    Length = static_cast<int32_t>(Source.size());
}

// The token loops take the current character, then run over the text to the first stopping
// character and append that stretch at once; Position and Current end exactly where stepping
// with NextChar one character at a time would leave them.
template <typename Stops>
void TKelParse::CollectToken(const Stops& stops)
{
    size_t index = Position < 0 ? 0 : static_cast<size_t>(Position);  // 0-based index of the next character
    const size_t length = Length < 0 ? 0 : static_cast<size_t>(Length);
    const size_t start = std::min(index, length);
    while (index < length && !stops(Source[index])) ++index;
    // The current character mostly stands in the text right before the stretch: one copy then.
    if (Position >= 1 && Position <= Length && Source[start - 1] == Current) {
        Token.assign(Source, start - 1, index - start + 1);
    } else {
        Token.assign(1, Current);
        if (index > start) Token.append(Source, start, index - start);
    }
    if (index < length) {
        Position = static_cast<int32_t>(index) + 1;
        Current = Source[index];
    } else {
        // Past the end: the step that found NUL leaves Position one beyond the last character.
        Position = std::max(Position, Length) + 1;
        Current = '\0';
    }
}

const std::string& TKelParse::GetToken(const std::string& delimiters)
{
    SkipWhite();
    // The first character is always taken, even a delimiter or the NUL past the end.
    // Passed by reference: a copy of the freshly written bits would wait on those writes.
    CollectToken(StopSet(true, delimiters));
    return Token;
}

const std::string& TKelParse::GetUntil(const std::string& delimiters)
{
    CollectToken(StopSet(false, delimiters));
    return Token;
}

const std::string& TKelParse::GetNumber()
{
    SkipWhite();
    CollectToken([](char c) { return !IsDigit(c); });
    return Token;
}

void TKelParse::TranslateEscape()
{
    NextChar();
    if (Current == 'n') Current = '\n';
    else if (Current == 'r') Current = '\r';
    else Current = '\0';
}

std::string TKelParse::GetEscapedLine()
{
    SkipWhite();
    std::string piece;
    do {
        if (Current == '\\') TranslateEscape();
        piece += Current;
        // An escaped line break ends the piece; the next call's SkipWhite steps over it.
        if (Current == '\n') return piece;
        NextChar();
    } while (Current != '\0');
    return piece;
}

bool TKelParse::IsNumber(const std::string& text)
{
    StartText(text);
    bool ok = false;
    do {
        NextChar();
        ok = IsDigit(Current);
    } while (ok && Position < Length);
    return ok;
}

std::string TKelParse::ToBase(const std::string& text, int base)
{
    const int32_t n = StrToInt(text);
    if (n < base) return IntToStr(n);
    return ToBase(IntToStr(n / base), base) + static_cast<char>('0' + n % base);
}

std::string TKelParse::ToBinary(const std::string& text)
{
    return ToBase(text, 2);
}

std::string TKelParse::ToOctal(const std::string& text)
{
    return ToBase(text, 8);
}

}  // namespace ulmar
