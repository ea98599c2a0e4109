/*
 * Counts replies without a number to one read; another read restarts the count.
 */
#include "meterlink/ReadsAgain.h"

namespace ulmar {

bool ReadsAgain::Again(const std::string& queuedCommand)
{
    if (queuedCommand != Command) {
        Command = queuedCommand;
        Times = 0;
    }
    // The ninth in a row gives false.
    return ++Times <= MaxInARow;
}

void ReadsAgain::Answered(const std::string& queuedCommand)
{
    if (queuedCommand != Command) return;
    Command.clear();
    Times = 0;
}

}  // namespace ulmar
