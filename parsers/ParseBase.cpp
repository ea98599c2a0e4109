#include "parsers/ParseBase.h"

#include "platform/runtime/SysUtils.h"

namespace ulmar {

void TKelParse::StartText(const std::string& text)
{
    Source = text;
    Position = 0;
    Length = static_cast<int32_t>(text.size());
}

void TKelParse::NextChar()
{
    ++Position;
    Current = Position <= Length ? Source[static_cast<size_t>(Position) - 1] : '\0';
}

void TKelParse::SkipWhite()
{
    while (IsWhite(Current)) NextChar();
}

bool TKelParse::IsDelimiter(char c, const std::string& delimiters)
{
    return delimiters.find(c) != std::string::npos;
}

std::string TKelParse::GetToken(const std::string& delimiters)
{
    SkipWhite();
    Token.clear();
    // The first character is always taken, even a delimiter or the NUL past the end.
    do {
        Token += Current;
        NextChar();
    } while (!IsWhite(Current) && !IsDelimiter(Current, delimiters) && Current != '\0');
    return Token;
}

std::string TKelParse::GetUntil(const std::string& delimiters)
{
    Token.clear();
    do {
        Token += Current;
        NextChar();
    } while (!IsDelimiter(Current, delimiters) && Current != '\0');
    return Token;
}

std::string TKelParse::GetNumber()
{
    SkipWhite();
    Token.clear();
    do {
        Token += Current;
        NextChar();
    } while (IsDigit(Current));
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
