#pragma once
// A hostile meter on 127.0.0.1: it answers commands as the simulated meter does, and on demand
// sends lines nobody asked for as fast as the connection takes them (a meter left in PRINT mode).
// It never buffers more than a little of its own output, so the flood costs the other side, not
// this one.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

#include "simulator/MeterCore.h"

class QTcpSocket;

namespace ulmar::test {

class FloodPeer : public QObject {
public:
    explicit FloodPeer(sim::MeterCore& core);
    ~FloodPeer() override;

    bool Listen();
    quint16 Port() const { return Server.serverPort(); }

    // Starts sending `line` (CR LF ended) over and over until `count` lines went out (-1: until
    // Stop); each turn of the event loop writes while the connection has room.
    void Flood(const std::string& line, int64_t count = -1);
    void Stop();
    bool Flooding() const { return Pump.isActive(); }
    int64_t LinesSent() const { return Sent; }

    // Called after each turn of the flood (the test looks at the other side meanwhile).
    std::function<void()> OnTurn;

private:
    void Accept();
    void Receive();
    void Turn();

    sim::MeterCore& Core;
    QTcpServer Server;
    QPointer<QTcpSocket> Client;
    sim::CommandFramer Framer;
    QTimer Pump;
    QByteArray Chunk;
    int64_t LinesPerChunk = 0;
    int64_t Left = 0;
    int64_t Sent = 0;
};

}  // namespace ulmar::test
