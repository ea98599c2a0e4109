// The watch window: rows of meter registers polled while they are switched on.
#include "workbench/Main.h"

namespace ulmar {

// Switches every watch row on or off. (The watch window comes with its own work; until then
// there are no rows.)
void TMain::SetAllWatches(bool)
{
}

}  // namespace ulmar
