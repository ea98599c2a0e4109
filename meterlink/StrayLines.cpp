#include "meterlink/StrayLines.h"

namespace ulmar {

// A reply stands clean once the next reply comes with no stray line between them.
void StrayLines::Answered(std::int64_t now)
{
    if (CleanAt >= 0) Clean();
    CleanAt = StrayInExchange ? -1 : now;
}

bool StrayLines::Stray(std::int64_t now)
{
    // A reply that stood alone long enough was clean, whatever comes now.
    if (CleanAt >= 0 && now - CleanAt > AroundMilliseconds) Clean();
    CleanAt = -1;
    StrayInExchange = true;
    LastStray = now;
    if (NoisySince < 0) NoisySince = now;
    if (now - NoisySince < PrintingMilliseconds) return false;
    return Counts();
}

bool StrayLines::NeverFellQuiet()
{
    return Counts();
}

// The meter counts as printing from now on; true the first time on this connection.
bool StrayLines::Counts()
{
    FPrinting = true;
    if (Told) return false;
    Told = true;
    return true;
}

void StrayLines::Clean()
{
    NoisySince = -1;
    FPrinting = false;
}

}  // namespace ulmar
