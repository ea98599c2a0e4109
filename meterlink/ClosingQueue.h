#pragma once
// What a closing of the port still sends. The user's commands queued before Close Port (a halt, a
// value written in the watch window, the read-back behind it) go out in order; the polls do not:
// a watch row's read, and the reads of the control register and the execution address that the
// replies themselves queue to follow the macro, would only be asked again and again. A read right
// behind a write of the same register reads that write back: it is the user's, not a poll.

#include <set>
#include <string>
#include <vector>

namespace ulmar {

// The queued commands (none on its way to the meter) that a closing sends, in their order.
// `polls` are the read commands of the polled registers.
std::vector<std::string> SentOnClosing(const std::vector<std::string>& queued, const std::set<std::string>& polls);

}  // namespace ulmar
