// The command queue: sending, framing and attribution of the meter's replies.
#include "workbench/Main.h"

namespace ulmar {

// Sends the head of the queue when the link is idle. (The link engine comes with the meter link.)
void TMain::CommandQueueChange()
{
}

}  // namespace ulmar
