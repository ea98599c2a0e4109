#pragma once
// The reply time-out. It keeps the habits the link's handlers were written against:
// - it ticks only while it is enabled, its interval is above 0 and it has a handler, so the
//   interval 0 means "no time-out" even while it stays enabled;
// - a change of the interval (or of the handler) while it runs restarts the count at once;
// - enabling a timer that already runs, or setting the interval it already has, changes nothing;
// - it ticks again and again until a handler disables it.

#include <QObject>
#include <QTimer>

#include <functional>

namespace ulmar {

class ReplyTimer : public QObject {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;

    explicit ReplyTimer(QObject* parent = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    int Interval() const { return FInterval; }
    void SetInterval(int milliseconds);

    // The link swaps the serial and the TCP/IP handler at run time.
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

    // Whether a tick is pending now (enabled, interval above 0, handler set).
    bool Running() const { return Timer.isActive(); }

private:
    void UpdateTimer();
    void Tick();

    QTimer Timer;  // a child, so the tick can be found among the link's objects
    bool FEnabled = false;
    int FInterval = 250;
    TNotifyEvent FOnTimer;
};

}  // namespace ulmar
