#include "meterlink/ReplyTimer.h"

namespace ulmar {

ReplyTimer::ReplyTimer(QObject* parent) : QObject(parent), Timer(this)
{
    // The hunt's time-outs are as short as 50 ms; a coarse timer could stretch them by 5 %.
    Timer.setTimerType(Qt::PreciseTimer);
    connect(&Timer, &QTimer::timeout, this, &ReplyTimer::Tick);
}

void ReplyTimer::SetEnabled(bool value)
{
    if (value == FEnabled) return;
    FEnabled = value;
    UpdateTimer();
}

void ReplyTimer::SetInterval(int milliseconds)
{
    if (milliseconds == FInterval) return;
    FInterval = milliseconds;
    UpdateTimer();
}

void ReplyTimer::SetOnTimer(TNotifyEvent handler)
{
    FOnTimer = std::move(handler);
    UpdateTimer();
}

// Stops the count and, when the timer should run, starts it again from zero.
void ReplyTimer::UpdateTimer()
{
    Timer.stop();
    if (FEnabled && FInterval > 0 && FOnTimer) Timer.start(FInterval);
}

void ReplyTimer::Tick()
{
    // A copy: the handler may replace itself while it runs.
    TNotifyEvent handler = FOnTimer;
    if (handler) handler();
}

}  // namespace ulmar
