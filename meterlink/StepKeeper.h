#pragma once
// The link's watch over its step with the meter (LinkSync) and the wait for the line to fall
// quiet after a sign of a shift: no byte for LinkSync::QuietMilliseconds, or at the latest after
// LinkSync::SettleLimitMilliseconds, whatever still comes. Lines that arrive meanwhile are
// dropped; then OnQuiet lets the link send again.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "meterlink/LinkSync.h"

namespace ulmar {

class ReplyMatcher;

class StepKeeper : public QObject {
public:
    StepKeeper(ReplyMatcher& matcher, QObject* parent);

    // Drops the lines waiting to be handled and waits (on) for the line to fall quiet.
    void Settle();
    // Ends a wait without calling OnQuiet (the link was closed or opened anew).
    void Cancel();
    bool Settling() const { return Sync.Settling(); }

    LinkSync Sync;
    WriteInDoubt LastWrite;
    OneBoxAtATime ErrorBoxes;
    std::function<void()> OnQuiet;

private:
    void Look();

    ReplyMatcher& Matcher;
    QTimer Quiet;
    QElapsedTimer Since;
    std::uint64_t BytesSeen = 0;
};

}  // namespace ulmar
