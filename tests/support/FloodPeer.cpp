/*
 * A TCP peer on localhost that plays the simulated meter. Listen must come first. Accept keeps
 * only the newest connection, aborting any earlier one and clearing the framer. Receive frames
 * incoming bytes into commands and writes the core's reply lines. Flood prepares a chunk of
 * repeated lines and starts a zero-interval timer. Each Turn writes while the socket's pending
 * output stays under kMaxBacklog.
 */
#include "FloodPeer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace ulmar::test {

namespace {
// What the peer lets wait in its own output at most: the flood goes at the pace the other side reads.
constexpr qint64 kMaxBacklog = 64 * 1024;
constexpr int kChunkBytes = 8 * 1024;
}  // namespace

FloodPeer::FloodPeer(sim::MeterCore& core) : Core(core)
{
    connect(&Server, &QTcpServer::newConnection, this, &FloodPeer::Accept);
    Pump.setInterval(0);
    connect(&Pump, &QTimer::timeout, this, &FloodPeer::Turn);
}

FloodPeer::~FloodPeer()
{
    if (Client) Client->abort();
}

bool FloodPeer::Listen()
{
    return Server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

void FloodPeer::Accept()
{
    while (QTcpSocket* socket = Server.nextPendingConnection()) {
        if (Client) Client->abort();
        Client = socket;
        Framer.Clear();
        Core.Connect();
        connect(socket, &QTcpSocket::readyRead, this, &FloodPeer::Receive);
    }
}

void FloodPeer::Receive()
{
    if (!Client) return;
    for (const std::string& command : Framer.Feed(Client->readAll().toStdString())) {
        const sim::Reply reply = Core.Handle(command);
        for (const std::string& line : reply.lines) Client->write(QByteArray::fromStdString(line + "\r\n"));
    }
}

void FloodPeer::Flood(const std::string& line, int64_t count)
{
    const QByteArray one = QByteArray::fromStdString(line + "\r\n");
    // Example: a 98-byte line plus CR LF is 100 bytes, giving 81 lines and an 8100-byte chunk. A
    // line longer than 8 KiB still gives 1.
    LinesPerChunk = std::max<int64_t>(1, kChunkBytes / one.size());
    Chunk = one.repeated(LinesPerChunk);
    Left = count;
    Pump.start();
}

void FloodPeer::Stop()
{
    Pump.stop();
}

void FloodPeer::Turn()
{
    while (Client && Left != 0 && Client->bytesToWrite() < kMaxBacklog) {
        // A negative Left floods without end. The last turn cuts the chunk down to the lines still
        // owed, e.g. Left = 5 writes 500 bytes.
        const int64_t lines = Left < 0 ? LinesPerChunk : std::min(Left, LinesPerChunk);
        Client->write(Chunk.constData(), Chunk.size() / LinesPerChunk * lines);
        Sent += lines;
        if (Left > 0) Left -= lines;
    }
    if (Left == 0) Pump.stop();
    if (OnTurn) OnTurn();
}

}  // namespace ulmar::test
