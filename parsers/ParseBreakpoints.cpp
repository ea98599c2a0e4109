/*
 * Keeps the breakpoint table. AddLine fills the line-to-address map, SetSlots builds one free slot
 * per register key, and Toggle clears or fills a slot, leaving LastSlot and LastAddress for the
 * caller to write into the meter.
 */
#include "parsers/ParseBreakpoints.h"

#include <algorithm>
#include <limits>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

std::unique_ptr<TKelBreakPoints> BreakPoints;

TKelBreakPoints::TKelBreakPoints()
{
    Reset();
}

int32_t TKelBreakPoints::SlotCountLimit(int32_t first)
{
    // First 2147483000 allows at most 647, so first + count stays within 32 bits.
    return static_cast<int32_t>(
        std::min<int64_t>(MaxSlotCount, int64_t{std::numeric_limits<int32_t>::max()} - first));
}

void TKelBreakPoints::SetSlots(int32_t count, int32_t first)
{
    SlotCount = count;
    FirstSlot = first;
    Slots.clear();
    // Keys beyond the 32-bit range cannot name a register; the table stops at the last one.
    const int64_t last = std::min<int64_t>(int64_t{first} + count, std::numeric_limits<int32_t>::max());
    // Inclusive bound: first 10, count 4 gives keys 10 to 14, five entries, all 0.
    for (int64_t reg = first; reg <= last; ++reg) {
        Slots.emplace_hint(Slots.end(), static_cast<int32_t>(reg), 0);
    }
}

void TKelBreakPoints::Reset()
{
    LineAddresses.clear();
    Slots.clear();
    SetSlots(SlotCount, FirstSlot);
    UsedSlots = 0;
}

void TKelBreakPoints::AddLine(const std::string& text)
{
    StartText(text);
    // Whatever stands before the first digit is passed over.
    do {
        NextChar();
    } while (!IsDigit(Current) && Position <= Length);
    const int32_t line = IsDigit(Current) ? DecimalStrToInt(GetNumber()) : 0;
    SkipWhite();
    const int32_t address = IsDigit(Current) ? DecimalStrToInt(GetToken("")) : 0;
    LineAddresses[line] = address;
}

bool TKelBreakPoints::Toggle(int32_t line)
{
    // A free slot holds 0, so a line below 1 would "clear" a free slot and miscount UsedSlots.
    if (line < 1) return false;
    if (ClearLine(line)) return false;
    if (UsedSlots == SlotCount) return false;
    return SetLine(line);
}

bool TKelBreakPoints::ClearLine(int32_t line)
{
    if (Slots.empty()) return false;
    // Skips the lowest key, which never holds a line.
    for (auto it = std::next(Slots.begin()); it != Slots.end(); ++it) {
        if (it->second != line) continue;
        it->second = 0;
        LastSlot = it->first;
        LastAddress = 0;
        --UsedSlots;
        return true;
    }
    return false;
}

bool TKelBreakPoints::SetLine(int32_t line)
{
    if (Slots.empty()) return false;
    for (auto it = std::next(Slots.begin()); it != Slots.end(); ++it) {
        if (it->second != 0) continue;
        LastSlot = it->first;
        LastAddress = LineToAddress(line);
        // A line without code tries every free slot and fails, leaving LastSlot on the last one
        // tried and LastAddress 0.
        if (LastAddress == 0) continue;
        it->second = line;
        ++UsedSlots;
        return true;
    }
    return false;
}

int32_t TKelBreakPoints::LineToAddress(int32_t line) const
{
    const auto it = LineAddresses.find(line);
    return it == LineAddresses.end() ? 0 : it->second;
}

int32_t TKelBreakPoints::AddressToLine(const std::string& address) const
{
    const int32_t wanted = StrToInt(address);
    int32_t line = 0;
    for (const auto& [l, a] : LineAddresses) {
        // No break: the map runs in ascending line order, so the greatest matching line wins.
        if (a == wanted) line = l;
    }
    return line;
}

std::vector<int32_t> TKelBreakPoints::SlotRegisters() const
{
    std::vector<int32_t> registers;
    if (Slots.empty()) return registers;
    for (auto it = std::next(Slots.begin()); it != Slots.end(); ++it) registers.push_back(it->first);
    return registers;
}

}  // namespace ulmar
