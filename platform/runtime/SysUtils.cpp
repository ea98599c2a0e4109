/*
 * Converts texts to signed 32-bit integers through one parser, TryConvert. The raising, defaulting
 * and reporting variants wrap it, and only DecimalStrToInt turns the hexadecimal prefixes off;
 * both raising variants throw EConvertError with the same message.
 */
#include "platform/runtime/SysUtils.h"

namespace ulmar {

std::string InvalidIntegerMessage(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

namespace {

int DigitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // A letter that is a hexadecimal digit but lies outside the base, such as 'a' in decimal,
    // gives -1 like any other character.
    return v < base ? v : -1;
}

bool TryConvert(const std::string& text, bool hexadecimalToo, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (hexadecimalToo && i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (hexadecimalToo && i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    // Hexadecimal texts give the 32-bit pattern (so "$FFFFFFFF" is -1), decimal ones must fit.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t n = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0) return false;
        n = n * base + d;
        // Checking after every digit keeps n at most limit*16+15, so the 64-bit arithmetic never
        // overflows, however many digits follow.
        if (n > limit) return false;
    }
    // For "-2147483648", n is 2147483648, which negates in 64 bits to a value that fits. A
    // hexadecimal pattern is reinterpreted before the sign applies, so "-$1" and "$FFFFFFFF" both
    // give -1.
    int64_t signedValue = base == 16 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(n)))
                                     : static_cast<int64_t>(n);
    if (negative) signedValue = -signedValue;
    value = static_cast<int32_t>(signedValue);
    return true;
}

}  // namespace

bool TryStrToInt(const std::string& text, int32_t& value)
{
    return TryConvert(text, true, value);
}

int32_t DecimalStrToInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryConvert(text, false, value)) throw EConvertError(InvalidIntegerMessage(text));
    return value;
}

int32_t StrToInt(const std::string& text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError(InvalidIntegerMessage(text));
    return value;
}

int32_t StrToIntDef(const std::string& text, int32_t fallback)
{
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}

std::string IntToStr(int64_t value)
{
    return std::to_string(value);
}

}  // namespace ulmar
