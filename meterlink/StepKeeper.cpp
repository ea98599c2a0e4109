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

void StepKeeper::Settle()
{
    // Lines already in are dropped unseen; those the meter owed count as come.
    const std::int64_t now = Now();
    for (std::size_t line = 0; line < Matcher.PendingLines(); ++line)
        if (!Pace.TakeOwed(now)) break;
    if (Matcher.PendingLines() > 0) Shapes.Contradict();
    Matcher.DropPending();
    if (Sync.Settling()) return;
    Sync.BeginSettling();
    BytesSeen = Matcher.BytesArrived();
    SettleStart = LastByte = now;
    Quiet.start();
}

void StepKeeper::Cancel()
{
    // A reply taken in doubt is learned only from a line seen to fall quiet.
    Shapes.Contradict();
    Quiet.stop();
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

void StepKeeper::Renew()
{
    const bool settling = Settling();
    ReplyPace owed = Pace;
    owed.KeepOnlyOwed();
    Reset();
    Pace = owed;
    if (!settling) return;
    // The wait goes on from where it was: its start and the last byte seen stay.
    Sync.BeginSettling();
    Quiet.start();
}

// Quiet once the answers still owed have come (or their time is over) and no byte has come for
// the meter's quiet time since; an endless stream is given up on.
void StepKeeper::Look()
{
    const std::int64_t now = Now();
    const std::uint64_t bytes = Matcher.BytesArrived();
    if (bytes != BytesSeen) {
        BytesSeen = bytes;
        LastByte = now;
        Shapes.Contradict();
    }
    if (Pace.Owes(now)) return;
    const int quiet = Pace.QuietMilliseconds();
    const bool fellQuiet = now - LastByte >= quiet;
    const bool givenUp = now - SettleStart >= std::max(LinkSync::SettleLimitMilliseconds, quiet + LinkSync::QuietMilliseconds);
    if (!fellQuiet && !givenUp) return;
    if (fellQuiet) Shapes.Confirm();
    Cancel();
    if (OnQuiet) OnQuiet();
}

}  // namespace ulmar
