#include "meterlink/StepKeeper.h"

#include "meterlink/ReplyMatcher.h"

namespace ulmar {

StepKeeper::StepKeeper(ReplyMatcher& matcher, QObject* parent) : QObject(parent), Matcher(matcher)
{
    Quiet.setInterval(LinkSync::QuietMilliseconds);
    connect(&Quiet, &QTimer::timeout, this, &StepKeeper::Look);
}

void StepKeeper::Settle()
{
    Matcher.DropPending();
    if (Sync.Settling()) return;
    Sync.BeginSettling();
    BytesSeen = Matcher.BytesArrived();
    Since.start();
    Quiet.start();
}

void StepKeeper::Cancel()
{
    Quiet.stop();
    Sync.EndSettling();
}

// Every look that finds new bytes waits one more quiet period.
void StepKeeper::Look()
{
    const std::uint64_t bytes = Matcher.BytesArrived();
    if (bytes != BytesSeen && Since.elapsed() < LinkSync::SettleLimitMilliseconds) {
        BytesSeen = bytes;
        return;
    }
    Cancel();
    if (OnQuiet) OnQuiet();
}

}  // namespace ulmar
