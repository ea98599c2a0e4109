// The command queue: sending, framing and attribution of the meter's replies.
#include <QCoreApplication>

#include "workbench/Main.h"

namespace ulmar {

// Sends the head of the queue when the link is idle. (The link engine comes with the meter link.)
void TMain::CommandQueueChange()
{
}

// The one wait of every multi-command operation: window messages are processed while the queue
// holds a command, so handlers (replies, time-outs, the user) run inside it.
void TMain::WaitForQueue()
{
    while (CommandQueue->Count() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

}  // namespace ulmar
