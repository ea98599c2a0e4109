#include "meterlink/ReplyMatcher.h"

#include "meterlink/MeterPort.h"
#include "platform/Application.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

ReplyMatcher::ReplyMatcher(QObject* parent) : QObject(parent) {}

MeterPort* ReplyMatcher::ComPort() const
{
    return FComPort.data();
}

void ReplyMatcher::SetComPort(MeterPort* port)
{
    disconnect(DataConnection);
    disconnect(FlushConnection);
    FComPort = port;
    DiscardPartial();
    if (!port) return;
    // Direct: the cutting runs in the read notification; only the delivery is queued.
    DataConnection = connect(port, &MeterPort::DataArrived, this, &ReplyMatcher::Feed, Qt::DirectConnection);
    FlushConnection =
        connect(port, &MeterPort::InputFlushed, this, &ReplyMatcher::DiscardPartial, Qt::DirectConnection);
}

void ReplyMatcher::SetEnabled(bool value)
{
    if (value == FEnabled) return;
    FEnabled = value;
    if (!value) DropAll();
}

void ReplyMatcher::SetEndString(const std::string& value)
{
    if (value.empty()) throw Exception("The end string of the reply matcher cannot be empty");
    FEndString = value;
    DiscardPartial();
}

void ReplyMatcher::SetOnStringPacket(TStringPacketEvent handler)
{
    FOnStringPacket = std::move(handler);
}

void ReplyMatcher::Feed(const QByteArray& data)
{
    if (!FEnabled || data.isEmpty()) return;
    FBytesArrived += static_cast<std::uint64_t>(data.size());
    Partial.append(data.constData(), static_cast<std::size_t>(data.size()));
    CutLines();
    LimitPartial();
}

void ReplyMatcher::DiscardPartial()
{
    Partial.clear();
    SkippingOverlong = false;
}

void ReplyMatcher::CutLines()
{
    std::size_t start = 0;
    for (std::size_t end; (end = Partial.find(FEndString, start)) != std::string::npos;
         start = end + FEndString.size()) {
        if (SkippingOverlong) SkippingOverlong = false;
        else Post(Partial.substr(start, end - start));
    }
    Partial.erase(0, start);
}

void ReplyMatcher::LimitPartial()
{
    if (Partial.size() <= MaxPacketLength) return;
    // Keep the tail that may be the beginning of the end string.
    Partial.erase(0, Partial.size() - (FEndString.size() - 1));
    SkippingOverlong = true;
}

// The first line waiting is delivered as soon as the port's read notification is over, without
// a turn of the event loop where the application allows; the lines after it by posted events.
void ReplyMatcher::Post(std::string line)
{
    const std::uint64_t stamp = FLinesCut++;
    if (Pending.size() >= MaxPendingLines) return;
    Pending.push_back({stamp, std::move(line)});
    if (DeliveryPosted) return;
    DeliveryPosted = true;
    const QPointer<ReplyMatcher> self(this);
    const bool kept = UlmarApplication::AfterThisEvent([self] {
        if (self) self->DeliverNext();
    });
    if (!kept) PostDelivery();
}

void ReplyMatcher::PostDelivery()
{
    DeliveryPosted = true;
    QMetaObject::invokeMethod(this, &ReplyMatcher::DeliverNext, Qt::QueuedConnection);
}

// One line per event. The event for the next line is posted before the handler runs: an event
// loop the handler starts then finds a fresh event to deliver (some event dispatchers do not go
// back, inside a nested loop, to events that were already waiting when the outer one began).
void ReplyMatcher::DeliverNext()
{
    DeliveryPosted = false;
    if (Pending.empty() || !FEnabled) return;
    const std::string line = std::move(Pending.front().Text);
    FDelivering = Pending.front().Stamp;
    Pending.pop_front();
    if (!Pending.empty()) PostDelivery();
    // A copy: the handler may replace itself (identification hands over to the reply dispatch).
    TStringPacketEvent handler = FOnStringPacket;
    if (handler) handler(line);
}

void ReplyMatcher::DropPending()
{
    Pending.clear();
}

void ReplyMatcher::DropAll()
{
    DiscardPartial();
    DropPending();
}

}  // namespace ulmar
