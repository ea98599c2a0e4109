#pragma once
// The watch window's decisions that need no window: how a reply shows in a row, what switching a
// row does, the grid's hint, and what the value editor's text writes.

#include <string>

namespace ulmar {

// What a watch row shows after a reply: its Format cell and its Value cell.
struct WatchReading {
    std::string Format;
    std::string Value;
};

// A decimal reply is shown in binary or octal when the row's format says so, as it came
// otherwise; any other reply (a sign, a point, letters, nothing) turns the row to "Decimal".
// Raises EConvertError for digits too large for a 32-bit integer in a binary or octal row.
WatchReading ReadingFor(const std::string& format, const std::string& reply);

// What the value editor's text writes into a row's register: the value to send, or the reason it
// is refused. A value is one field of one command, so a "*", CR, LF or NUL (which would end the
// command and let the rest go to the meter as commands of its own) is refused in every format.
// A "Binary" or "Octal" row shows its value in that base, so its text is read in that base and
// sent in decimal; other formats send the text as it stands.
struct WatchWrite {
    std::string Value;
    std::string Refusal;  // empty when the value may be sent
};
WatchWrite WriteValueFor(const std::string& format, const std::string& text);

// Switching one watch row: its new Active cell, and whether its register is to be read now.
struct WatchSwitch {
    std::string Active;
    bool Read = false;
};
WatchSwitch SwitchWatch(const std::string& active, bool portOpen);

// The grid's hint over a row with this Active cell.
const char* WatchHint(const std::string& active);

}  // namespace ulmar
