#pragma once
// Reads that poll a register: every reply to such a read asks for the next one, so each read
// added beside a running poll would start one more endless chain of reads, until the polling
// crowds out every other command on the link. A poll read is therefore queued only when the same
// read is not in the queue already, waiting or on its way to the meter.

#include <string>

#include "platform/StringList.h"

namespace ulmar {

// Adds `command` to `queue` unless the queue holds it already; true when it was added.
bool QueueReadOnce(TStringList& queue, const std::string& command);

}  // namespace ulmar
