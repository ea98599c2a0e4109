#pragma once
// The breakpoint table: the compiler's map from source line to code address, and the meter's
// breakpoint registers with the source line each one holds.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "parsers/ParseBase.h"

namespace ulmar {

class TKelBreakPoints : public TKelParse {
public:
    // Far more breakpoint registers than any meter has, and still a table that costs next to
    // nothing (it holds one entry per register).
    static constexpr int32_t MaxSlotCount = 65536;
    // The greatest count a compiler key may give with this first register: the table must stay at
    // MaxSlotCount + 1 entries and inside the 32-bit register range.
    static int32_t SlotCountLimit(int32_t first);

    TKelBreakPoints();
    ~TKelBreakPoints() override = default;

    // Refills the slot table with the free keys first .. first + count; a negative count leaves
    // it empty. The line map, UsedSlots, LastSlot and LastAddress stay as they are.
    void SetSlots(int32_t count, int32_t first);
    // Empties both maps, refills the slot table and sets UsedSlots to 0.
    void Reset();
    // Reads one line of the debug information's breakpoint section: a source line number and
    // the code address after it. Raises EConvertError on a number it cannot convert.
    void AddLine(const std::string& text);
    // Frees the line's slot, or gives the line the lowest free slot when it has code. True only
    // when a breakpoint was set; LastSlot and LastAddress tell what to write into the meter.
    bool Toggle(int32_t line);
    // The line's code address; 0 when the line has none.
    int32_t LineToAddress(int32_t line) const;
    // The greatest source line whose code address is the number in `address`; 0 when none.
    // Raises EConvertError when the text is not an integer.
    int32_t AddressToLine(const std::string& address) const;

    // The breakpoint registers Toggle hands out, in ascending order: FirstSlot + 1 to
    // FirstSlot + SlotCount. The lowest key of the slot table never holds a breakpoint. Every
    // loop that clears the meter's breakpoint registers walks this list.
    std::vector<int32_t> SlotRegisters() const;

    std::map<int32_t, int32_t> LineAddresses;  // source line -> code address
    std::map<int32_t, int32_t> Slots;          // breakpoint register -> source line; 0 = free
    int32_t LastSlot = 0;
    int32_t LastAddress = 0;  // 0 = the register is to be cleared
    int32_t UsedSlots = 0;
    int32_t SlotCount = 0;
    int32_t FirstSlot = 0;

private:
    bool ClearLine(int32_t line);
    bool SetLine(int32_t line);
};

// The one breakpoint table of the process; null until the main window creates it. It owns the
// table: a later main window's table replaces (and frees) the one before.
extern std::unique_ptr<TKelBreakPoints> BreakPoints;

}  // namespace ulmar
