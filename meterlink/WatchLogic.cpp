/*
 * Window-free rules for a watch row: each compares a cell's text with the text constants, so any
 * other text takes the final fallback.
 */
#include "meterlink/WatchLogic.h"

#include <algorithm>
#include <cstdint>

#include "meterlink/LinkTexts.h"
#include "meterlink/WatchTexts.h"
#include "parsers/ParseBase.h"

namespace ulmar {

WatchReading ReadingFor(const std::string& format, const std::string& reply)
{
    TKelParse scanner;
    // A reply that is no number turns the row to Decimal and is shown as it came.
    if (!scanner.IsNumber(reply)) return {texts::WatchDecimal, reply};
    if (format == texts::WatchBinary) return {format, scanner.ToBinary(reply)};
    if (format == texts::WatchOctal) return {format, scanner.ToOctal(reply)};
    return {format, reply};
}

namespace {

bool EndsACommand(char c)
{
    return c == '*' || c == '\r' || c == '\n' || c == '\0';
}

// Digits of `base` alone, within what a row can show (a 32-bit integer of 0 or more); -1 otherwise.
int64_t ParseInBase(const std::string& text, int base)
{
    if (text.empty()) return -1;
    int64_t value = 0;
    for (const char c : text) {
        // The upper bound rejects 2 to 9 in binary and 8 or 9 in octal; "101" in base 2 runs 1, 2,
        // 5.
        if (c < '0' || c >= '0' + base) return -1;
        value = value * base + (c - '0');
        // Checking after every digit keeps the value below INT32_MAX times base plus one digit,
        // far from int64 overflow.
        if (value > INT32_MAX) return -1;
    }
    return value;
}

}  // namespace

WatchWrite WriteValueFor(const std::string& format, const std::string& text)
{
    // This check comes first, so a forbidden character is refused even in a Decimal row.
    if (std::any_of(text.begin(), text.end(), EndsACommand)) return {"", texts::WatchValueForbidden};
    const bool binary = format == texts::WatchBinary;
    if (!binary && format != texts::WatchOctal) return {text, ""};
    const int64_t value = ParseInBase(text, binary ? 2 : 8);
    // Empty text also lands here, since ParseInBase gives -1 for it.
    if (value < 0)
        return {"", "'" + text + (binary ? texts::WatchNotBinary : texts::WatchNotOctal)};
    return {std::to_string(value), ""};
}

WatchSwitch SwitchWatch(const std::string& active, bool portOpen)
{
    // With the port closed, a row always ends Off and nothing is read.
    if (!portOpen) return {texts::WatchOff, false};
    if (active == texts::WatchOn) return {texts::WatchOff, false};
    return {texts::WatchOn, true};
}

const char* WatchHint(const std::string& active)
{
    if (active.empty()) return texts::WatchHintFree;
    if (active == texts::WatchOn) return texts::WatchHintOn;
    return texts::WatchHintOff;
}

}  // namespace ulmar
