// Macro control: run and halt, single step, lock, erase and re-initialise.
#include "workbench/Main.h"

namespace ulmar {

// The macro commands' menu items, tool buttons and check boxes.
void TMain::BindMacroEvents()
{
}

}  // namespace ulmar
