/*
 * Drops the polls from the queue a port closing leaves and keeps all else in order; a poll read
 * still goes when the command just before it writes that register.
 */
#include "meterlink/ClosingQueue.h"

#include "meterlink/LinkTexts.h"

namespace ulmar {

namespace {

// `read` ("SR" + register + "*") reads back `before`, a write of the same register.
bool ReadsBack(const std::string& read, const std::string& before)
{
    const std::string readPrefix = texts::ReadCommand;
    if (read.size() <= readPrefix.size() + 1 || read.compare(0, readPrefix.size(), readPrefix) != 0) return false;
    const std::string reg = read.substr(readPrefix.size(), read.size() - readPrefix.size() - 1);
    // The separator keeps "SR10*" from matching a write of register 100.
    const std::string write = texts::WriteCommand + reg + texts::ValueSeparator;
    return before.compare(0, write.size(), write) == 0;
}

}  // namespace

std::vector<std::string> SentOnClosing(const std::vector<std::string>& queued, const std::set<std::string>& polls)
{
    std::vector<std::string> sent;
    for (std::size_t i = 0; i < queued.size(); ++i) {
        // The first command has nothing before it, so a poll there is always dropped.
        const bool poll = polls.count(queued[i]) != 0 && !(i > 0 && ReadsBack(queued[i], queued[i - 1]));
        if (!poll) sent.push_back(queued[i]);
    }
    return sent;
}

}  // namespace ulmar
