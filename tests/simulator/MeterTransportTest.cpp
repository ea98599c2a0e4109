/*
 * Tests the simulator's transports from outside, on the same thread that owns them. The
 * ReplyWriter tests record each write the sink receives, and a marker for the hang-up, so piece
 * boundaries and order can be compared exactly. The TCP tests connect real sockets to a server on
 * a free loopback port. The pty tests open the slave device non-blocking, or through QSerialPort.
 * WaitFor pumps the event loop while waiting, because the simulator's timers, notifiers and
 * sockets move only when events are processed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "MeterTransport.h"

using namespace ulmar::sim;

namespace {

using Lines = std::vector<std::string>;

// Pumps the event loop (the simulator lives on this thread) until `done` or the time is up.
template <typename Done>
bool WaitFor(Done done, int timeoutMs = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        // Each pass handles up to 5 ms of events and then sleeps 1 ms, so waiting does not spin
        // hard while nothing is due.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// ---- ReplyWriter: what goes on the line, in which pieces, in which order ----

class MeterSimReplyWriter : public ::testing::Test {
protected:
    // Each write is recorded as its own element and the hang-up as "<hang-up>", so a test can see
    // fragment boundaries.
    ReplyWriter writer{[this](const QByteArray& bytes) { pieces.push_back(bytes.toStdString()); },
                       [this]() { pieces.push_back("<hang-up>"); }};
    Lines pieces;
    Switches switches;
};

TEST_F(MeterSimReplyWriter, WithoutSwitchesTheReplyGoesOutAtOnce)
{
    // With default switches there is no delay and no fragmenting, so the reply is written inside
    // Post.
    writer.Post({{"4.10"}, false}, switches);
    EXPECT_EQ(pieces, Lines{"4.10\r\n"});
    writer.Post({{"#junk", kAck}, false}, switches);
    EXPECT_EQ(pieces, (Lines{"4.10\r\n", "#junk\r\n" + kAck + "\r\n"}));
    // A reply with no lines and no hang-up writes nothing.
    writer.Post({}, switches);
    EXPECT_EQ(pieces.size(), 2u) << "no reply, nothing written";
}

TEST_F(MeterSimReplyWriter, FragmentsSplitTheBytesIncludingCrLf)
{
    switches.fragmentBytes = 3;
    switches.fragmentPauseMs = 0;
    writer.Post({{"abcd", "e"}, false}, switches);
    // Split every 3 bytes, "abcd\r\ne\r\n" has the first line's CRLF separated from "abc" and sent
    // along with "d".
    EXPECT_EQ(pieces, (Lines{"abc", "d\r\n", "e\r\n"}));
}

TEST_F(MeterSimReplyWriter, FragmentsArePausedAndKeepTheirOrder)
{
    switches.fragmentBytes = 2;
    switches.fragmentPauseMs = 15;
    writer.Post({{"1234"}, false}, switches);
    // Only the first piece is due at once. The other two follow 15 ms and 30 ms later.
    EXPECT_EQ(pieces, Lines{"12"}) << "the first piece at once, the rest after pauses";
    ASSERT_TRUE(WaitFor([&] { return writer.Idle(); }));
    EXPECT_EQ(pieces, (Lines{"12", "34", "\r\n"}));
}

TEST_F(MeterSimReplyWriter, LateReplyComesAfterTheDelayAndBeforeLaterReplies)
{
    switches.delayMs = 120;
    QElapsedTimer clock;
    clock.start();
    writer.Post({{"late"}, false}, switches);
    switches.delayMs = 0;
    // This reply has no delay of its own, yet its start is held back to the first reply's due
    // time.
    writer.Post({{"next"}, false}, switches);
    EXPECT_TRUE(pieces.empty());
    ASSERT_TRUE(WaitFor([&] { return pieces.size() == 2; }));
    // The bound of 100, not 120, leaves a margin for timer timing.
    EXPECT_GE(clock.elapsed(), 100);
    EXPECT_EQ(pieces, (Lines{"late\r\n", "next\r\n"}));
}

TEST_F(MeterSimReplyWriter, HangUpFollowsTheLastReply)
{
    switches.fragmentBytes = 2;
    switches.fragmentPauseMs = 5;
    writer.Post({{"abc"}, true}, switches);
    ASSERT_TRUE(WaitFor([&] { return writer.Idle(); }));
    // "abc\r\n" in 2-byte pieces gives three pieces, and the hang-up is due right after the last.
    EXPECT_EQ(pieces, (Lines{"ab", "c\r", "\n", "<hang-up>"}));
    pieces.clear();
    // A reply with no lines that asks for a hang-up hangs up at once.
    writer.Post({{}, true}, Switches());
    EXPECT_EQ(pieces, Lines{"<hang-up>"}) << "a silent command can end the line too";
}

// A macro left printing: its lines go out at once, ahead of a reply the meter holds back, but
// never inside a reply that has begun to go out.
TEST_F(MeterSimReplyWriter, UnaskedLinesGoAheadOfLateRepliesButNotIntoOne)
{
    switches.delayMs = 100;
    writer.Post({{"late"}, false}, switches);
    writer.PostUnasked("junk", switches);
    // The late reply is queued whole, so the junk, due now, goes in front of it and is written
    // inside PostUnasked.
    EXPECT_EQ(pieces, Lines{"junk\r\n"});
    ASSERT_TRUE(WaitFor([&] { return writer.Idle(); }));
    EXPECT_EQ(pieces, (Lines{"junk\r\n", "late\r\n"}));

    pieces.clear();
    switches.delayMs = 0;
    switches.fragmentBytes = 2;
    switches.fragmentPauseMs = 15;
    writer.Post({{"1234"}, false}, switches);
    // Here the reply's first piece has already gone, so the junk goes behind "34" and CRLF and is
    // itself cut into 2-byte pieces.
    writer.PostUnasked("j", switches);
    ASSERT_TRUE(WaitFor([&] { return writer.Idle(); }));
    EXPECT_EQ(pieces, (Lines{"12", "34", "\r\n", "j\r", "\n"}));
}

// ---- TCP/IP ----

class TcpClient {
public:
    explicit TcpClient(quint16 port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost))
    {
        socket.connectToHost(host, port);
        // This waits until the connection attempt has settled either way, so Connected can tell
        // success from refusal.
        WaitFor([this] {
            const auto state = socket.state();
            return state != QAbstractSocket::HostLookupState && state != QAbstractSocket::ConnectingState;
        });
    }
    bool Connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void Send(const std::string& bytes)
    {
        socket.write(bytes.data(), qint64(bytes.size()));
        // flush hands the bytes to the network now rather than at the next event-loop pass.
        socket.flush();
    }
    std::string Line()
    {
        if (!WaitFor([this] { return socket.canReadLine(); })) return "<none>";
        return socket.readLine().toStdString();
    }
    bool Closed()
    {
        return WaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; });
    }

    QTcpSocket socket;
};

class MeterSimTcp : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.Listen(0)) << server.ErrorText().toStdString(); }

    MeterCore core;
    MeterTcpServer server{core};
};

TEST_F(MeterSimTcp, RoundTripOnLoopback)
{
    // Listen(0) picked a free port, so Port must report a real one.
    ASSERT_NE(server.Port(), 0);
    TcpClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    client.Send("SR1000*");
    EXPECT_EQ(client.Line(), "4.10\r\n");
    // Two commands in one write get two replies, in order.
    client.Send("SW5,a b,c*SR5*");
    EXPECT_EQ(client.Line(), kAck + "\r\n");
    EXPECT_EQ(client.Line(), "a b,c\r\n");
    // The core logs one entry per command, with its ending "*".
    EXPECT_EQ(core.Log(), (Lines{"SR1000*", "SW5,a b,c*", "SR5*"}));
}

TEST_F(MeterSimTcp, ListensOn127001Only)
{
    TcpClient other(server.Port(), QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_FALSE(other.Connected());
}

TEST_F(MeterSimTcp, NewClientTakesTheLineOver)
{
    QSignalSpy gone(&server, &MeterTcpServer::ClientDisconnected);
    TcpClient first(server.Port());
    // The server must have accepted the first client before the second arrives, or there would be
    // no takeover.
    ASSERT_TRUE(WaitFor([&] { return server.HasClient(); }));
    TcpClient second(server.Port());
    EXPECT_TRUE(first.Closed());
    // ClientDisconnected fires once, for the aborted first client.
    EXPECT_EQ(gone.count(), 1);
    second.Send("SR1010*");
    EXPECT_EQ(second.Line(), "0\r\n");
    EXPECT_TRUE(server.HasClient());
}

TEST_F(MeterSimTcp, FragmentedLateReplyArrivesWhole)
{
    // Every byte becomes its own piece, 2 ms apart, after a 30 ms delay. Line still returns one
    // whole line because it waits for canReadLine.
    core.switches.fragmentBytes = 1;
    core.switches.fragmentPauseMs = 2;
    core.switches.delayMs = 30;
    TcpClient client(server.Port());
    client.Send("SR1000*");
    EXPECT_EQ(client.Line(), "4.10\r\n");
}

TEST_F(MeterSimTcp, SilenceAndGarbageOnTheLine)
{
    core.switches.silentCount = 1;
    core.switches.garbageCount = 1;
    TcpClient client(server.Port());
    client.Send("SR1000*");
    client.Send("SR1010*");
    // The expected lines show the first command unanswered and a garbage line ahead of the second
    // command's reply.
    EXPECT_EQ(client.Line(), core.switches.garbageLine + "\r\n");
    EXPECT_EQ(client.Line(), "0\r\n");
    // Nothing else follows, so the silenced command left no late reply behind.
    EXPECT_FALSE(client.socket.canReadLine());
}

// The junk switch: lines of junk keep coming whatever is asked, and replies still come whole;
// switched off, the junk stops with the next command heard.
TEST_F(MeterSimTcp, JunkEveryFewMillisecondsUntilSwitchedOff)
{
    core.switches.junkEveryMs = 5;
    TcpClient client(server.Port());
    client.Send("SR1000*");
    int junk = 0;
    int replies = 0;
    // Reading goes on until the reply and at least three junk lines have come, in any
    // interleaving.
    while (replies == 0 || junk < 3) {
        const std::string line = client.Line();
        ASSERT_NE(line, "<none>");
        if (line == core.switches.garbageLine + "\r\n") ++junk;
        else if (line == "4.10\r\n") ++replies;
        else ADD_FAILURE() << line;
    }
    EXPECT_EQ(replies, 1);

    std::string line;
    // The switch is off before the next command, but junk already queued may still come ahead of
    // its reply.
    core.switches.junkEveryMs = 0;
    client.Send("SR1010*");
    while ((line = client.Line()) != "0\r\n") ASSERT_EQ(line, core.switches.garbageLine + "\r\n");
    client.Send("SR1000*");
    // Hearing that command stopped the junk timer, so only the reply comes now.
    EXPECT_EQ(client.Line(), "4.10\r\n") << "no junk after the command that found the switch off";
}

TEST_F(MeterSimTcp, DroppedConnectionAfterItsCountThenANewOne)
{
    core.switches.dropAfter = 2;
    QSignalSpy gone(&server, &MeterTcpServer::ClientDisconnected);
    {
        TcpClient client(server.Port());
        // All three commands go in one write. The drop after two leaves the third unanswered.
        client.Send("SR1000*SR1001*SR1002*");
        EXPECT_EQ(client.Line(), "4.10\r\n");
        EXPECT_EQ(client.Line(), "1\r\n");
        EXPECT_TRUE(client.Closed());
        EXPECT_FALSE(client.socket.canReadLine()) << "the third command was not answered";
    }
    // The server has to notice the drop and detach before a new client is tried.
    ASSERT_TRUE(WaitFor([&] { return !server.HasClient(); }));
    EXPECT_EQ(gone.count(), 1);
    TcpClient again(server.Port());
    // The new connection's count starts again: two answers, then the drop.
    again.Send("SR1001*");
    EXPECT_EQ(again.Line(), "1\r\n");
    again.Send("SR1001*");
    EXPECT_EQ(again.Line(), "1\r\n");
    EXPECT_TRUE(again.Closed());
}

// ---- pseudo-terminal ----

class PtyClient {
public:
    // Opened non-blocking so that Pull can drain the descriptor until EAGAIN.
    explicit PtyClient(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~PtyClient()
    {
        if (fd >= 0) ::close(fd);
    }
    // An ASSERT in a void member fails the test and returns from this function only.
    void Send(const std::string& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads until `count` lines have come (or the time is up), pumping the simulator meanwhile.
    std::string Lines(int count)
    {
        WaitFor([&] {
            Pull();
            // This stops early when the line has ended, so a hang-up doesn't wait out the timeout.
            return CountLines() >= count || ended;
        });
        return received;
    }
    bool HungUp()
    {
        return WaitFor([&] {
            Pull();
            return ended;
        });
    }

    int fd;
    std::string received;
    bool ended = false;

private:
    void Pull()
    {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, size_t(n));
                continue;
            }
            // A zero read, or any error other than EAGAIN or EINTR, is taken as the end of the
            // line.
            ended = n == 0 || (errno != EAGAIN && errno != EINTR);
            return;
        }
    }
    int CountLines() const
    {
        int lines = 0;
        // Only CRLF pairs are counted, so a lone CR or LF doesn't count as a line.
        for (std::size_t at = received.find("\r\n"); at != std::string::npos; at = received.find("\r\n", at + 2))
            ++lines;
        return lines;
    }
};

class MeterSimPty : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pty.Open()) << pty.ErrorText().toStdString(); }

    MeterCore core;
    MeterPty pty{core};
};

TEST_F(MeterSimPty, RoundTripThroughTheSlaveDevice)
{
    // rfind from position 0 tests whether the path starts with /dev/pts/.
    EXPECT_EQ(pty.SlavePath().rfind("/dev/pts/", 0), 0u) << pty.SlavePath();
    PtyClient client(pty.SlavePath());
    ASSERT_GE(client.fd, 0);
    client.Send("SR1000*");
    EXPECT_EQ(client.Lines(1), "4.10\r\n");
}

TEST_F(MeterSimPty, LineIsRawBothWays)
{
    // Bytes a cooked terminal would act on: interrupt, XON/XOFF, end of file, erase, kill, NUL.
    const std::string value("a\0b\x03\x11\x13\r\x04\x7f\x15\x16\x1a\xff", 13);
    PtyClient client(pty.SlavePath());
    client.Send("SW5," + value + "*SR5*");
    // The value comes back byte for byte, so neither direction altered any of these bytes.
    EXPECT_EQ(client.Lines(2), kAck + "\r\n" + value + "\r\n");
}

TEST_F(MeterSimPty, StaysUpWhenTheClientClosesAndOpensAgain)
{
    {
        PtyClient first(pty.SlavePath());
        first.Send("SR1001*");
        EXPECT_EQ(first.Lines(1), "1\r\n");
    }
    // The simulator's own slave descriptor kept the terminal up after the first client closed.
    PtyClient second(pty.SlavePath());
    second.Send("SR1002*");
    EXPECT_EQ(second.Lines(1), "0\r\n");
}

// A meter that keeps printing: its lines go out between the replies, in the order given.
TEST_F(MeterSimPty, UnaskedLinesGoOutBetweenTheReplies)
{
    PtyClient client(pty.SlavePath());
    // The unasked line is written before the command, so it arrives first.
    EXPECT_GE(pty.SendUnasked("PRINT 1\r\n"), 0);
    client.Send("SR1001*");
    EXPECT_EQ(client.Lines(2), "PRINT 1\r\n1\r\n");
    pty.Close();
    // After Close the terminal takes nothing, and -1 says so.
    EXPECT_EQ(pty.SendUnasked("PRINT 2\r\n"), -1) << "a closed terminal takes nothing";
}

TEST_F(MeterSimPty, DroppedLineHangsTheTerminalUp)
{
    // With dropAfter 1 the first reply goes out, then the hang-up, which waits for the client to
    // read the reply before closing.
    core.switches.dropAfter = 1;
    QSignalSpy hungUp(&pty, &MeterPty::HungUp);
    PtyClient client(pty.SlavePath());
    client.Send("SR1000*");
    EXPECT_EQ(client.Lines(1), "4.10\r\n");
    EXPECT_TRUE(client.HungUp());
    EXPECT_EQ(hungUp.count(), 1);
    // The terminal is closed for good after a drop, not reopened.
    EXPECT_FALSE(pty.IsOpen());
}

TEST_F(MeterSimPty, SerialPortOpensTheSlaveAtAnySetting)
{
    // The workbench's serial link hunts through baud rates and parities; the terminal takes them all.
    QSerialPort port(QString::fromStdString(pty.SlavePath()));
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
    // After each change of rate and parity a reply still comes back whole.
    for (const auto& [baud, parity] : {std::pair{9600, QSerialPort::NoParity}, {115200, QSerialPort::OddParity},
                                       {1200, QSerialPort::EvenParity}}) {
        ASSERT_TRUE(port.setBaudRate(baud));
        ASSERT_TRUE(port.setParity(parity));
        port.write("SR1000*");
        ASSERT_TRUE(WaitFor([&] { return port.canReadLine(); })) << baud;
        EXPECT_EQ(port.readLine().toStdString(), "4.10\r\n") << baud;
    }
}

}  // namespace
