// Drives the scanner with a program taken from the input: the first byte gives the number of
// operations, the next bytes choose them, the rest is the text. After every step the scanner's
// state must still agree with its text, and every token must hold at least one character.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "parsers/ParseBase.h"
#include "platform/runtime/SysUtils.h"

namespace {

using ulmar::TKelParse;

const char* const Delimiters[] = {"", ":", ",", "*", "_", "[", "[.", ".]", "\""};

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Current must be the character at Position, or NUL outside the text.
void CheckCurrent(const TKelParse& p)
{
    const bool inside = p.Position >= 1 && p.Position <= p.Length;
    Check(p.Current == (inside ? p.Source[static_cast<size_t>(p.Position) - 1] : '\0'));
    Check(p.Length == static_cast<int32_t>(p.Source.size()));
}

bool AllDigits(const std::string& text)
{
    if (text.empty()) return false;
    for (char c : text) {
        if (!TKelParse::IsDigit(c)) return false;
    }
    return true;
}

// Reads `digits` back in `base`; the conversions give digits only for non-negative numbers.
int64_t ValueOf(const std::string& digits, int base)
{
    int64_t n = 0;
    for (char c : digits) {
        Check(c >= '0' && c < '0' + base);
        n = n * base + (c - '0');
    }
    return n;
}

void CheckConversions(TKelParse& p, const std::string& text)
{
    const bool number = p.IsNumber(text);
    Check(number == AllDigits(text));
    int32_t value = 0;
    if (!ulmar::TryStrToInt(text, value)) {
        for (int base : {2, 8}) {
            try {
                base == 2 ? p.ToBinary(text) : p.ToOctal(text);
                Check(false);
            } catch (const ulmar::EConvertError&) {
            }
        }
        return;
    }
    if (value < 0) {
        Check(p.ToBinary(text) == ulmar::IntToStr(value));
        return;
    }
    Check(ValueOf(p.ToBinary(text), 2) == value);
    Check(ValueOf(p.ToOctal(text), 8) == value);
}

void Step(TKelParse& p, uint8_t op, const std::string& text)
{
    const std::string delimiters = Delimiters[(op >> 4) % (sizeof Delimiters / sizeof *Delimiters)];
    const int32_t before = p.Position;
    switch (op % 11) {
    case 0:
        p.NextChar();
        CheckCurrent(p);
        break;
    case 1:
        p.SkipWhite();
        Check(!TKelParse::IsWhite(p.Current));
        break;
    case 2:
    case 3:
        Check(!p.GetToken(delimiters).empty());
        CheckCurrent(p);
        Check(p.Current == '\0' || TKelParse::IsWhite(p.Current) || delimiters.find(p.Current) != std::string::npos);
        break;
    case 4:
        Check(!p.GetUntil(delimiters).empty());
        CheckCurrent(p);
        break;
    case 5:
        Check(!p.GetNumber().empty());
        CheckCurrent(p);
        Check(!TKelParse::IsDigit(p.Current));
        break;
    case 6:
        if (p.Current == '\\') {
            p.TranslateEscape();
            Check(p.Current == '\n' || p.Current == '\r' || p.Current == '\0');
        }
        break;
    case 7:
    case 8:
        Check(!p.GetEscapedLine().empty());
        break;
    case 9:
        p.StartText(text);
        Check(p.Position == 0);
        return;
    default:
        CheckConversions(p, text.substr(0, 12));
        p.StartText(text);
        return;
    }
    Check(p.Position >= before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t ops = std::min<size_t>(data[0] % 64, size - 1);
    const std::string text(reinterpret_cast<const char*>(data) + 1 + ops, size - 1 - ops);
    TKelParse p;
    p.StartText(text);
    for (size_t i = 0; i < ops; ++i) Step(p, data[1 + i], text);
    // A reader's loop over the whole text must end: each piece moves on by at least one character.
    p.StartText(text);
    p.NextChar();
    int32_t pieces = 0;
    while (p.Position <= p.Length) {
        p.GetEscapedLine();
        Check(++pieces <= p.Length + 1);
    }
    return 0;
}
