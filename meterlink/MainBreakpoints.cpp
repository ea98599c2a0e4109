// Breakpoints and the execution line.
#include "meterlink/LinkLogic.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

// A reply to the read of the execution-address register. While the macro runs, the control
// register is read next, so the two are polled in turn. (The execution-line mark comes with the
// breakpoints' own work.)
void TMain::ExecutionAddressReply(const std::string&)
{
    if (!MacroHalted) CommandQueue->Add(ReadCommandFor(ControlRegister));
}

}  // namespace ulmar
