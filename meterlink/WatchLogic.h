#pragma once
// The watch window's decisions that need no window: how a reply shows in a row, what switching a
// row does, the grid's hint, and how a change of the grid's width is spread over its columns.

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

// Switching one watch row: its new Active cell, and whether its register is to be read now.
struct WatchSwitch {
    std::string Active;
    bool Read = false;
};
WatchSwitch SwitchWatch(const std::string& active, bool portOpen);

// The grid's hint over a row with this Active cell.
const char* WatchHint(const std::string& active);

// How much each of `columns` columns grows when the grid went from `before` to `after` pixels
// wide: an equal share, truncated toward zero (the remainder goes to no column).
int SpreadStep(int before, int after, int columns);

}  // namespace ulmar
