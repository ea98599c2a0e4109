/*
 * Adds a read to the queue only when no equal entry exists.
 */
#include "meterlink/PollReads.h"

namespace ulmar {

bool QueueReadOnce(TStringList& queue, const std::string& command)
{
    if (queue.IndexOf(command) >= 0) return false;
    queue.Add(command);
    return true;
}

}  // namespace ulmar
