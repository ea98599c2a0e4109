#pragma once
// The breakpoint decisions that need no window: what one gutter click sends to the meter.

#include <cstdint>
#include <string>
#include <vector>

namespace ulmar {

// The control value with the armed bit 0x08 set while any breakpoint remains, cleared when none.
int ArmedControlValue(int controlValue, int32_t usedSlots);

// The five commands of a gutter click, in order: the breakpoint register takes the address the
// table left (0 clears it) and is read back; the control register is written with the armed bit
// as the table's count asks and read back; the execution address is read, so the line shows.
std::vector<std::string> GutterClickCommands(int32_t slot, int32_t address, const std::string& controlRegister,
                                             int controlValue, int32_t usedSlots, int watchpointRegister);

}  // namespace ulmar
