#pragma once
// The reply matcher: cuts the data that arrives on the meter port into lines ended by the end
// string (CR LF) and hands each line, without its end string, to the reply handler.
//
// Every line is delivered on its own, never from inside the port's read notification: the first
// one waiting as soon as the handling of that notification is over (without a turn of the event
// loop), the ones after it as events queued on the GUI thread. A handler that opens a modal box or
// waits for the command queue runs its own event loop, and the next line is then delivered inside
// that loop instead of being held up behind it.
//
// Lines beyond MaxPendingLines waiting to be delivered are dropped: a peer that floods the line
// cannot make the matcher's memory grow without bound.
//
// Disabled at first. While disabled, arriving data is dropped; disabling also drops a partial line
// and the lines cut but not yet delivered, so after the port is closed a late reply is never
// handled. Enabling a matcher that is already enabled keeps its partial line.

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace ulmar {

class MeterPort;

class ReplyMatcher : public QObject {
    Q_OBJECT
public:
    using TStringPacketEvent = std::function<void(const std::string& data)>;

    // A partial line longer than this is not a reply: it is dropped up to the next end string,
    // so a peer that never ends its line cannot make the matcher's buffer grow without bound.
    static constexpr std::size_t MaxPacketLength = 1024 * 1024;
    // Lines cut but not yet handled. One command is outstanding at a time, so a healthy meter
    // leaves one line waiting at most: beyond this many, arriving lines are dropped.
    static constexpr std::size_t MaxPendingLines = 256;

    explicit ReplyMatcher(QObject* parent = nullptr);

    // The port whose data is matched (none = data only through Feed).
    MeterPort* ComPort() const;
    void SetComPort(MeterPort* port);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // "\r\n" unless changed; an empty end string is refused (Exception).
    const std::string& EndString() const { return FEndString; }
    void SetEndString(const std::string& value);

    // The handler of each line; the link swaps it at run time.
    const TStringPacketEvent& OnStringPacket() const { return FOnStringPacket; }
    void SetOnStringPacket(TStringPacketEvent handler);

    // Data as it arrives from the port.
    void Feed(const QByteArray& data);

    // Forgets the partial line (the port's input was flushed).
    void DiscardPartial();

    // Lines cut but not yet delivered.
    std::size_t PendingLines() const { return Pending.size(); }
    // Drops the lines cut but not yet delivered (the partial line stays).
    void DropPending();

    // Every line cut gets the number of lines cut before it, its stamp: a line whose stamp is below
    // LinesCut() as read when a command went out had arrived before that command was sent.
    std::uint64_t LinesCut() const { return FLinesCut; }
    // The stamp of the line being handed to the handler now.
    std::uint64_t DeliveringStamp() const { return FDelivering; }
    // Bytes taken in since the matcher was made: it grows while the line is busy.
    std::uint64_t BytesArrived() const { return FBytesArrived; }

private:
    void CutLines();
    void LimitPartial();
    void Post(std::string line);
    struct Line {
        std::uint64_t Stamp;
        std::string Text;
    };
    void PostDelivery();
    void DeliverNext();
    void DropAll();

    QPointer<MeterPort> FComPort;
    QMetaObject::Connection DataConnection;
    QMetaObject::Connection FlushConnection;
    bool FEnabled = false;
    std::string FEndString = "\r\n";
    TStringPacketEvent FOnStringPacket;
    std::string Partial;
    bool SkippingOverlong = false;  // dropping an overlong line up to its end string
    std::deque<Line> Pending;
    std::uint64_t FLinesCut = 0;
    std::uint64_t FDelivering = 0;
    std::uint64_t FBytesArrived = 0;
    bool DeliveryPosted = false;  // an event that delivers the next pending line is queued
};

}  // namespace ulmar
