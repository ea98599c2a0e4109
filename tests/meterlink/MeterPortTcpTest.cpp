// The meter port over TCP/IP, against a small server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "meterlink/MeterPort.h"
#include "meterlink/ReplyMatcher.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;

namespace {

class MeterPortTcpTest : public ::testing::Test {
protected:
    MeterPortTcpTest()
    {
        // Port 0 lets the system choose a free port, and serverPort() then reports it, which is
        // why SetWsPort has to come after listen.
        EXPECT_TRUE(Server.listen(QHostAddress(QHostAddress::LocalHost), 0));
        Port.SetDeviceLayer(dlWinsock);
        Port.SetWsAddress("127.0.0.1");
        Port.SetWsPort(IntToStr(Server.serverPort()));
        Matcher.SetComPort(&Port);
        Matcher.SetEnabled(true);
        Matcher.SetOnStringPacket([this](const std::string& line) { Lines.push_back(line); });
    }

    // The server's side of the connection the port made.
    QTcpSocket* Accepted()
    {
        // Caches the first accepted socket in Peer; a test that expects a new connection resets
        // Peer to nullptr first. It waits up to 2000 ms only when nothing is pending, and returns
        // null if no connection arrived.
        if (!Peer) {
            if (!Server.hasPendingConnections()) Server.waitForNewConnection(2000);
            Peer = Server.nextPendingConnection();
        }
        return Peer;
    }

    // Returns fewer than length bytes if 2 s pass first, and an empty string when no connection
    // was accepted.
    std::string ReceivedByServer(std::size_t length)
    {
        QTcpSocket* peer = Accepted();
        if (!peer) return "";
        std::string got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < length && clock.elapsed() < 2000) {
            // Events must be pumped here, since the port writes from the event loop and the socket
            // only fills while events run.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            got += peer->readAll().toStdString();
        }
        return got;
    }

    QTcpServer Server;
    QTcpSocket* Peer = nullptr;
    MeterPort Port;
    ReplyMatcher Matcher;
    std::vector<std::string> Lines;
};

TEST_F(MeterPortTcpTest, ConnectsSendsACommandAndDeliversTheReply)
{
    Port.SetOpen(true);
    EXPECT_TRUE(Port.Open());
    Port.PutString("SR5*");
    EXPECT_EQ(ReceivedByServer(4), "SR5*");
    Accepted()->write("4.10\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Lines.size(), std::size_t(1), 2000);
    EXPECT_EQ(Lines[0], "4.10");
    // Once the reply has been delivered, the whole output buffer reads as free, so the command has
    // drained.
    EXPECT_EQ(Port.OutBuffFree(), MeterPort::OutBufferSize);
}

// The opening of the link flushes the buffers of a closed port, which connects it.
TEST_F(MeterPortTcpTest, FirstUseOpensTheConnection)
{
    struct Use { const char* Name; void (*Run)(MeterPort&); };
    const Use uses[] = {
        {"flush of the input", [](MeterPort& p) { p.FlushInBuffer(); }},
        {"flush of the output", [](MeterPort& p) { p.FlushOutBuffer(); }},
        {"free output space", [](MeterPort& p) { p.OutBuffFree(); }},
        {"write", [](MeterPort& p) { p.PutString("SR1*"); }},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.Name);
        // Each case starts from a closed port. Clearing Peer makes Accepted wait for the
        // connection this use made instead of returning the previous one.
        Port.SetOpen(false);
        ASSERT_FALSE(Port.Open());
        use.Run(Port);
        EXPECT_TRUE(Port.Open());
        Peer = nullptr;
        EXPECT_NE(Accepted(), nullptr);
    }
}

TEST_F(MeterPortTcpTest, WriteToAClosedPortSendsAfterConnecting)
{
    ASSERT_FALSE(Port.Open());
    // The bytes written while the port was closed arrive after it connects; the 12 matches the
    // command's length.
    Port.PutString("SW1999 INIT*");
    EXPECT_EQ(ReceivedByServer(12), "SW1999 INIT*");
}

// A handler that runs inside the opening's wait and uses the port joins that opening.
TEST_F(MeterPortTcpTest, UseInsideTheOpeningsWaitMakesNoSecondConnection)
{
    // A zero-delay timer fires only when the event loop runs, which happens inside SetOpen's wait.
    // The check for pending connections afterwards shows the handler reused that opening.
    QTimer::singleShot(0, &Port, [this] { Port.PutString("SR1*"); });
    Port.SetOpen(true);
    EXPECT_EQ(ReceivedByServer(4), "SR1*");
    QCoreApplication::processEvents();
    EXPECT_FALSE(Server.hasPendingConnections());
    EXPECT_TRUE(Port.Open());
}

TEST_F(MeterPortTcpTest, RefusedConnectionIsRaised)
{
    const test::RefusingPort nobody;
    Port.SetWsPort(IntToStr(nobody.Number()));
    try {
        Port.SetOpen(true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message must name the address and port and also say the connection was refused.
        EXPECT_NE(e.Message.find("Cannot connect to 127.0.0.1:" + Port.WsPort()), std::string::npos) << e.Message;
        EXPECT_NE(e.Message.find("refused"), std::string::npos) << e.Message;
    }
    EXPECT_FALSE(Port.Open());
    // After a failed opening, a later use tries again and raises too; it does not fall back to a
    // closed no-op.
    EXPECT_THROW(Port.PutString("SR1*"), Exception);
}

// The peer drops the connection: the port reads as closed and says why; the next use connects
// again, and raises when nobody listens any more.
TEST_F(MeterPortTcpTest, DroppedConnectionClosesThePort)
{
    Port.SetOpen(true);
    ASSERT_NE(Accepted(), nullptr);
    Accepted()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!Port.Open(), 2000);
    EXPECT_FALSE(Port.LastError().empty());

    // The number is kept and the server closed, and then a refusing listener takes that same
    // number, so the reconnection made by the next use is refused.
    const quint16 number = Server.serverPort();
    Server.close();
    const test::RefusingPort nobody(number);
    EXPECT_THROW(Port.PutString("SR1*"), Exception);
    EXPECT_FALSE(Port.Open());
}

TEST_F(MeterPortTcpTest, OpeningNeedsAnAddressAndAPort)
{
    struct Target { const char* Address; const char* Port; const char* Message; };
    const Target peers[] = {
        {"0.0.0.0", "14001", "No TCP/IP address was chosen"},
        {"", "14001", "No TCP/IP address was chosen"},
        {"127.0.0.1", "", "Invalid TCP/IP port "},
        {"127.0.0.1", "0", "Invalid TCP/IP port 0"},
        {"127.0.0.1", "65536", "Invalid TCP/IP port 65536"},
        {"127.0.0.1", "14x", "Invalid TCP/IP port 14x"},
    };
    for (const Target& peer : peers) {
        SCOPED_TRACE(std::string(peer.Address) + ":" + peer.Port);
        Port.SetWsAddress(peer.Address);
        Port.SetWsPort(peer.Port);
        try {
            Port.SetOpen(true);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, peer.Message);
        }
        EXPECT_FALSE(Port.Open());
    }
    // None of the rejected settings reached the network.
    EXPECT_FALSE(Server.hasPendingConnections());
}

TEST_F(MeterPortTcpTest, DefaultsAndTransportChange)
{
    MeterPort fresh;
    EXPECT_EQ(fresh.DeviceLayer(), dlWin32);
    EXPECT_EQ(fresh.WsAddress(), "0.0.0.0");
    EXPECT_EQ(fresh.WsPort(), "14001");
    EXPECT_EQ(fresh.Baud(), 9600);
    EXPECT_EQ(fresh.Parity(), pNone);
    EXPECT_EQ(fresh.ReplyTimeOut(), MeterPort::DefaultReplyTimeOut);

    // Switching the device layer of an open port closes it, and the server then sees its socket
    // disconnect.
    Port.SetOpen(true);
    Port.SetDeviceLayer(dlWin32);
    EXPECT_FALSE(Port.Open());
    ASSERT_NE(Accepted(), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(Accepted()->state() == QAbstractSocket::UnconnectedState, 2000);
}

}  // namespace
