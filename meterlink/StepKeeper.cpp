#include "meterlink/StepKeeper.h"

#include <algorithm>

#include "meterlink/ReplyMatcher.h"

namespace ulmar {

namespace {

// How often the byte count is looked at while the line settles: small beside the shortest quiet.
constexpr int kLookMilliseconds = 25;

}  // namespace

StepKeeper::StepKeeper(ReplyMatcher& matcher, QObject* parent) : QObject(parent), Matcher(matcher)
{
    Clock.start();
    Quiet.setInterval(kLookMilliseconds);
    connect(&Quiet, &QTimer::timeout, this, &StepKeeper::Look);
}

void StepKeeper::Settle(int quietAtLeast)
{
    Matcher.DropPending();
    QuietAtLeast = std::max(QuietAtLeast, std::min(quietAtLeast + 1, ReplyPace::LongestQuietMilliseconds));
    if (Sync.Settling()) return;
    Sync.BeginSettling();
    BytesSeen = Matcher.BytesArrived();
    SettleStart = LastByte = Now();
    Quiet.start();
}

void StepKeeper::Cancel()
{
    Quiet.stop();
    QuietAtLeast = 0;
    Sync.EndSettling();
}

void StepKeeper::Reset()
{
    Cancel();
    Sync.Reset();
    LastWrite = WriteInDoubt();
    Shapes = ReplyShapes();
    Pace = ReplyPace();
    Strays = StrayLines();
    Rereads = ReadsAgain();
    Control.Reset();
}

// Quiet once no byte has come for the meter's quiet time; an endless stream is given up on.
void StepKeeper::Look()
{
    const std::int64_t now = Now();
    const std::uint64_t bytes = Matcher.BytesArrived();
    if (bytes != BytesSeen) {
        BytesSeen = bytes;
        LastByte = now;
    }
    const int quiet = std::max(Pace.QuietMilliseconds(), QuietAtLeast);
    const bool fellQuiet = now - LastByte >= quiet;
    const bool givenUp = now - SettleStart >= std::max(LinkSync::SettleLimitMilliseconds, quiet + LinkSync::QuietMilliseconds);
    if (!fellQuiet && !givenUp) return;
    Cancel();
    if (OnQuiet) OnQuiet();
}

}  // namespace ulmar
