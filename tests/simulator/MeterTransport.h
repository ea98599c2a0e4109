#pragma once
// The simulated meter on a line: TCP/IP on 127.0.0.1 and a pseudo-terminal that a serial port
// can open. Both run on the thread that owns them (the GUI thread in the tests), so a workbench
// that pumps the event loop while it waits talks to them in the same thread.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>

#include "MeterCore.h"

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace ulmar::sim {

// Puts replies on the line as the switches ask: late, in pieces, then perhaps a hang-up.
// Replies keep their order however their times fall.
class ReplyWriter : public QObject {
    Q_OBJECT
public:
    using Sink = std::function<void(const QByteArray&)>;
    using HangUp = std::function<void()>;

    ReplyWriter(Sink sink, HangUp hangUp, QObject* parent = nullptr);

    void Post(const Reply& reply, const Switches& switches);
    // A line nobody asked for: at once, ahead of replies held back by the delay switch, in pieces
    // as replies are, but never inside a reply that has begun to go out.
    void PostUnasked(const std::string& line, const Switches& switches);
    void Clear();
    bool Idle() const { return pieces_.empty(); }

private:
    struct Piece {
        qint64 due;
        QByteArray bytes;
        bool hangUp;
        bool first;  // the first piece of a reply (or the hang-up)
    };
    void Schedule(qint64 due, QByteArray bytes, bool hangUp, bool first);
    std::deque<Piece> Pieces(qint64 due, const QByteArray& bytes, const Switches& switches) const;
    void Flush();

    Sink sink_;
    HangUp hangUp_;
    std::deque<Piece> pieces_;
    qint64 lastDue_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

// One connection's side of the meter: bytes in, framed commands to the core, replies out.
class MeterSession : public QObject {
    Q_OBJECT
public:
    MeterSession(MeterCore& core, ReplyWriter::Sink sink, ReplyWriter::HangUp hangUp, QObject* parent = nullptr);

    void Receive(const QByteArray& bytes);

private:
    // The junk switch's pace, as the switches stand now.
    void FollowJunkSwitch();
    void SendJunk();

    MeterCore& core_;
    CommandFramer framer_;
    bool hungUp_ = false;  // after a hang-up the line hears nothing more
    ReplyWriter writer_;
    QTimer junk_;
};

// TCP/IP on 127.0.0.1 only. One client at a time, as a serial-to-network adapter serves one:
// a new connection closes the one before it.
class MeterTcpServer : public QObject {
    Q_OBJECT
public:
    explicit MeterTcpServer(MeterCore& core, QObject* parent = nullptr);
    ~MeterTcpServer() override;

    bool Listen(quint16 port);  // 0 = any free port
    // New connections are refused until the next Listen; the present one stays.
    void StopListening();
    quint16 Port() const;
    QString ErrorText() const;
    bool HasClient() const { return !client_.isNull(); }
    void DropClient();
    // Puts bytes nobody asked for on the line (a peer that floods it); returns how many bytes of
    // them and of the replies still wait to go out, or -1 without a client.
    qint64 SendUnasked(const QByteArray& bytes);

signals:
    void ClientConnected();
    void ClientDisconnected();

private:
    void Accept();
    void Attach(QTcpSocket* socket);
    void Detach();

    MeterCore& core_;
    QTcpServer* server_;
    QPointer<QTcpSocket> client_;
    QPointer<MeterSession> session_;
};

// The master side of a pseudo-terminal; SlavePath() is the device to open as a serial port.
// The simulator keeps one slave descriptor open itself, so the line stays up between the
// client's sessions, and puts the terminal in raw mode so nothing is echoed or translated.
// A dropped connection hangs the terminal up for good (like an adapter pulled out).
class MeterPty : public QObject {
    Q_OBJECT
public:
    explicit MeterPty(MeterCore& core, QObject* parent = nullptr);
    ~MeterPty() override;

    bool Open();
    void Close();
    bool IsOpen() const { return master_ >= 0; }
    std::string SlavePath() const { return path_; }
    QString ErrorText() const { return error_; }
    // Puts bytes nobody asked for on the line (a meter that keeps printing); returns how many
    // bytes of them and of the replies still wait to go out, or -1 when the terminal is closed.
    qint64 SendUnasked(const QByteArray& bytes);

signals:
    void HungUp();

private:
    bool Fail(const char* what);
    bool OpenSlave();
    void ReadReady();
    void Send(const QByteArray& bytes);
    void WritePending();
    void HangUpLine();
    void WaitUntilRead(QElapsedTimer waited);

    static constexpr qint64 kHangUpSettleMs = 50;
    static constexpr qint64 kHangUpGraceMs = 2000;

    MeterCore& core_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    QString error_;
    QByteArray pending_;
    QPointer<QSocketNotifier> readNotifier_;
    QPointer<QSocketNotifier> writeNotifier_;
    QPointer<MeterSession> session_;
};

}  // namespace ulmar::sim
