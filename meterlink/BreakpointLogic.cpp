/*
 * Builds the commands one gutter click sends: the slot's register written then read back, the
 * control register written with its armed bit matching the slot count then read back, and the
 * watchpoint register read last.
 */
#include "meterlink/BreakpointLogic.h"

#include "meterlink/LinkLogic.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

namespace {
}

int ArmedControlValue(int controlValue, int32_t usedSlots)
{
    // Any nonzero count, even a negative one, sets the bit.
    return usedSlots != 0 ? controlValue | kControlArmed : controlValue & ~kControlArmed;
}

std::vector<std::string> GutterClickCommands(int32_t slot, int32_t address, const std::string& controlRegister,
                                             int controlValue, int32_t usedSlots, int watchpointRegister)
{
    const std::string slotRegister = IntToStr(slot);
    return {WriteCommandFor(slotRegister, IntToStr(address)), ReadCommandFor(slotRegister),
            WriteCommandFor(controlRegister, IntToStr(ArmedControlValue(controlValue, usedSlots))),
            ReadCommandFor(controlRegister), ReadCommandFor(IntToStr(watchpointRegister))};
}

}  // namespace ulmar
