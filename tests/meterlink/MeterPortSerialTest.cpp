// The meter port on a serial line: a pseudo-terminal stands in for the meter's line. The port
// opens the terminal's device path; the test plays the meter on the other side.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "meterlink/MeterPort.h"
#include "meterlink/PortPicker.h"
#include "meterlink/ReplyMatcher.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;

namespace {

// The meter's side of the line.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        Master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (Master < 0 || grantpt(Master) != 0 || unlockpt(Master) != 0) return;
        if (const char* name = ptsname(Master)) SlavePath = name;
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ready() const { return Master >= 0 && !SlavePath.empty(); }

    // Reads what the port sent, processing events meanwhile (the port writes from the event loop).
    std::string Receive(std::size_t length)
    {
        std::string got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < length && clock.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            char buffer[256];
            const ssize_t n = ::read(Master, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    void Answer(const std::string& bytes) { ASSERT_EQ(::write(Master, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    void Close()
    {
        if (Master >= 0) ::close(Master);
        Master = -1;
    }

    std::string SlavePath;

private:
    int Master = -1;
};

class MeterPortSerialTest : public ::testing::Test {
protected:
    MeterPortSerialTest()
    {
        SetPortPicker([this]() -> std::optional<std::string> {
            ++PickerCalls;
            return PickerAnswer;
        });
        PickerAnswer = Line.SlavePath;
        Matcher.SetComPort(&Port);
        Matcher.SetEnabled(true);
        Matcher.SetOnStringPacket([this](const std::string& line) { Lines.push_back(line); });
    }
    ~MeterPortSerialTest() override { SetPortPicker({}); }

    void SetUp() override { ASSERT_TRUE(Line.Ready()); }

    PseudoTerminal Line;
    std::optional<std::string> PickerAnswer;
    int PickerCalls = 0;
    MeterPort Port;
    ReplyMatcher Matcher;
    std::vector<std::string> Lines;
};

TEST_F(MeterPortSerialTest, AsksForThePortSendsACommandAndDeliversTheReply)
{
    Port.SetPromptForPort(true);
    Port.SetOpen(true);
    EXPECT_EQ(PickerCalls, 1);
    EXPECT_EQ(Port.PortName(), Line.SlavePath);
    ASSERT_TRUE(Port.Open());

    Port.PutString("SR5*");
    EXPECT_EQ(Line.Receive(4), "SR5*");
    Line.Answer("4.10\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Lines.size(), std::size_t(1), 2000);
    EXPECT_EQ(Lines[0], "4.10");
}

TEST_F(MeterPortSerialTest, OpenPortIsLeftAsItIsAndAChosenPortIsNotAskedFor)
{
    Port.SetPortName(Line.SlavePath);
    Port.SetOpen(true);
    Port.SetOpen(true);
    EXPECT_EQ(PickerCalls, 0);
    EXPECT_TRUE(Port.Open());
}

// The serial hunt steps the parity on whatever device it has; a pseudo-terminal refuses every
// parity but none, and that must neither fail nor lose the setting.
TEST_F(MeterPortSerialTest, ParityRefusedByTheDeviceIsHarmless)
{
    Port.SetParity(pEven);  // the hunt's last setting outlives the closed port
    Port.SetPortName(Line.SlavePath);
    ASSERT_NO_THROW(Port.SetOpen(true));
    ASSERT_TRUE(Port.Open());

    const TParity steps[] = {pOdd, pEven, pNone, pOdd};
    for (TParity parity : steps) {
        EXPECT_NO_THROW(Port.SetParity(parity));
        EXPECT_EQ(Port.Parity(), parity);
        EXPECT_TRUE(Port.Open());
    }
    for (int baud : {115200, 57600, 1200, 9600}) {
        EXPECT_NO_THROW(Port.SetBaud(baud));
        EXPECT_EQ(Port.Baud(), baud);
    }
    Port.PutString("SR1*");
    EXPECT_EQ(Line.Receive(4), "SR1*");
    Line.Answer("0\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Lines.size(), std::size_t(1), 2000);
}

TEST_F(MeterPortSerialTest, CancelledOrForbiddenChoiceFailsTheOpening)
{
    struct Case { const char* Name; bool Prompt; std::optional<std::string> Answer; int Calls; };
    const Case cases[] = {
        {"cancelled", true, std::nullopt, 1},
        {"empty path", true, std::string(), 1},
        {"no prompt", false, Line.SlavePath, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PickerCalls = 0;
        PickerAnswer = c.Answer;
        Port.SetPortName("");
        Port.SetPromptForPort(c.Prompt);
        try {
            Port.SetOpen(true);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "No serial port was chosen");
        }
        EXPECT_EQ(PickerCalls, c.Calls);
        EXPECT_FALSE(Port.Open());
        EXPECT_EQ(Port.PortName(), "");
    }
}

TEST_F(MeterPortSerialTest, DeviceThatCannotBeOpenedIsRaised)
{
    Port.SetPortName("/dev/ulmar-no-such-port");
    try {
        Port.SetOpen(true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message.rfind("Cannot open port /dev/ulmar-no-such-port: ", 0), 0u) << e.Message;
    }
    EXPECT_FALSE(Port.Open());
    EXPECT_EQ(Port.PortName(), "") << "the next opening asks again";
}

// Before any port is open the link may flush or ask for room; nothing may open or prompt.
TEST_F(MeterPortSerialTest, ClosedSerialPortIsNotOpenedByUse)
{
    Port.SetPromptForPort(true);
    EXPECT_NO_THROW(Port.FlushInBuffer());
    EXPECT_NO_THROW(Port.FlushOutBuffer());
    EXPECT_EQ(Port.OutBuffFree(), 0);
    EXPECT_THROW(Port.PutString("SR1*"), Exception);
    EXPECT_EQ(PickerCalls, 0);
    EXPECT_FALSE(Port.Open());
}

TEST_F(MeterPortSerialTest, FlushDropsUnreadInputAndClosingStopsTheLine)
{
    Port.SetPortName(Line.SlavePath);
    Port.SetOpen(true);
    EXPECT_EQ(Port.OutBuffFree(), MeterPort::OutBufferSize);
    Line.Answer("stale");
    QTest::qWait(50);
    Port.FlushInBuffer();
    Line.Answer("12\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(Lines.size(), std::size_t(1), 2000);
    EXPECT_EQ(Lines[0], "12");

    Port.SetOpen(false);
    EXPECT_FALSE(Port.Open());
    EXPECT_EQ(Port.PortName(), Line.SlavePath);  // the choice stays until the owner clears it
}

// The meter's line goes away under an open port.
TEST_F(MeterPortSerialTest, LineThatGoesAwayClosesThePort)
{
    Port.SetPortName(Line.SlavePath);
    Port.SetOpen(true);
    Line.Close();
    QTRY_VERIFY_WITH_TIMEOUT(!Port.Open(), 2000);
    EXPECT_FALSE(Port.LastError().empty());
}

}  // namespace
