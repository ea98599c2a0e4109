#pragma once
// The link's watch over its step with the meter (LinkSync, what this meter answers and at which
// pace) and the wait for the line to fall quiet after a sign of a shift: no byte for longer than
// the meter's longest reply on this connection (ReplyPace), or at the latest after
// LinkSync::SettleLimitMilliseconds, whatever still comes. Answers the meter still owes to the
// copies of a command sent again (ReplyPace::Owes) are waited for first. Quiet counts from the
// last byte, so a line that comes byte by byte is not quiet between its bytes. Lines that arrive
// meanwhile are dropped; then OnQuiet lets the link send again.
//
// Everything kept here belongs to one connection: Reset forgets it.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "meterlink/ControlWrites.h"
#include "meterlink/LinkSync.h"
#include "meterlink/ReadsAgain.h"
#include "meterlink/StrayLines.h"

namespace ulmar {

class ReplyMatcher;

class StepKeeper : public QObject {
public:
    StepKeeper(ReplyMatcher& matcher, QObject* parent);

    // Drops the lines waiting to be handled and waits (on) for the line to fall quiet.
    void Settle();
    // Ends a wait without calling OnQuiet.
    void Cancel();
    bool Settling() const { return Sync.Settling(); }
    // A new connection (or the link closed): a wait ends without OnQuiet, and nothing learned
    // about the meter counts any more.
    void Reset();
    // The meter identified anew on a line that stays open: as Reset, but what the meter may still
    // send for commands already on the wire is let arrive (and dropped) before the next command.
    void Renew();

    // Milliseconds of a steady clock, for the pace.
    std::int64_t Now() const { return Clock.elapsed(); }

    LinkSync Sync;
    WriteInDoubt LastWrite;
    ReplyShapes Shapes;
    ReplyPace Pace;
    StrayLines Strays;
    ReadsAgain Rereads;
    OneBoxAtATime ErrorBoxes;
    ControlWrites Control;
    std::function<void()> OnQuiet;

private:
    void Look();

    ReplyMatcher& Matcher;
    QTimer Quiet;
    QElapsedTimer Clock;
    std::int64_t SettleStart = 0;
    std::int64_t LastByte = 0;  // when the byte count was last seen to change
    std::uint64_t BytesSeen = 0;
};

}  // namespace ulmar
