// A silent meter: the serial hunt over a pseudo-terminal, the TCP/IP question, the re-initialise
// substitute reply, replies that arrive while a question is open, and a port that fails under a
// write.
#include "MeterWorkbench.h"

#include <QApplication>

#include <tuple>

#include "meterlink/LinkLogic.h"
#include "meterlink/LinkTexts.h"
#include "platform/ScreenCursor.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Application.h"
#include "platform/Text.h"

namespace ulmar {
namespace {

using test::Lines;

const char kSerialQuestion[] =
    "Cannot contact meter.\r\nPlease ensure meter is NOT in PRINT mode.\r\n\r\nDo you want to Retry communications?";
const char kTcpQuestion[] =
    "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry communications";

class TimeOutTest : public test::LinkTest {
protected:
    // What each command the meter hears was sent with: baud rate, parity, reply time-out.
    using Attempt = std::tuple<int, TParity, int>;

    void RecordAttempts()
    {
        core->observer = [this](const std::string&, const sim::Reply&) {
            Attempts.emplace_back(window->ApdComPort1->Baud(), window->ApdComPort1->Parity(),
                                  window->Timer1->Interval());
            Panels.push_back(window->StatusText(1));
        };
    }

    void UseBreakpoint()
    {
        BreakPoints->LineAddresses[3] = 40;
        ASSERT_TRUE(BreakPoints->Toggle(3));
    }

    bool Heard(const std::string& command) const
    {
        const Lines wire = Wire();
        return std::find(wire.begin(), wire.end(), command) != wire.end();
    }

    std::vector<Attempt> Attempts;
    Lines Panels;
};

// The 24 settings of one cycle, each tried once with its own time-out, in this order.
std::vector<std::tuple<int, TParity, int>> OneCycle()
{
    const std::pair<int, int> rates[] = {{9600, 100},  {115200, 50}, {57600, 50}, {38400, 50},
                                         {19200, 50},  {4800, 100},  {2400, 100}, {1200, 200}};
    std::vector<std::tuple<int, TParity, int>> cycle;
    for (const auto& [baud, interval] : rates)
        for (TParity parity : {pNone, pOdd, pEven}) cycle.emplace_back(baud, parity, interval);
    return cycle;
}

TEST_F(TimeOutTest, TheSerialHuntTriesEverySettingThenAsksAndRetryGoesOn)
{
    Start();
    ChooseSerial();
    core->switches.silentCount = 24;
    RecordAttempts();
    test::PatientAnswerer answers(0);
    answers.Script = {mrRetry};
    int heardAtQuestion = 0;
    std::pair<int, TParity> settingAtQuestion;
    answers.OnShown = [&](const MessageRecord&) {
        heardAtQuestion = static_cast<int>(Wire().size());
        settingAtQuestion = {window->ApdComPort1->Baud(), window->ApdComPort1->Parity()};
    };
    window->OnPortClick();

    ASSERT_EQ(answers.Shown.size(), 1u);
    EXPECT_EQ(answers.Shown[0].Text, kSerialQuestion);
    EXPECT_EQ(answers.Shown[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(answers.Shown[0].Buttons, unsigned(mbNo | mbRetry));
    EXPECT_EQ(heardAtQuestion, 24);
    EXPECT_EQ(settingAtQuestion, std::make_pair(9600, pNone));

    ASSERT_GE(Attempts.size(), 25u);
    const auto cycle = OneCycle();
    for (size_t i = 0; i < cycle.size(); ++i) EXPECT_EQ(Attempts[i], cycle[i]) << "attempt " << i + 1;
    EXPECT_EQ(Attempts[24], std::make_tuple(9600, pNone, 100)) << "Retry starts the next cycle";
    EXPECT_EQ(Wire()[24], "SR1000*");
    EXPECT_EQ(Panels[3], "Looking for meter - 115200:None");
    EXPECT_EQ(Panels[23], "Looking for meter - 1200:Even");

    // The 25th try was answered: the opening went on at 9600 baud without parity.
    EXPECT_EQ(FromQ(window->ToolButton12->text()), "Close Port");
    EXPECT_EQ(ConnectionText, " Com Port: " + pty->SlavePath() + "[9600:None]");
    EXPECT_EQ(ParityName, "None");
    EXPECT_FALSE(window->LinkBusy);
}

TEST_F(TimeOutTest, TheSerialHuntAnsweredNoGivesTheMeterUp)
{
    Start();
    ChooseSerial();
    BreakPoints->LineAddresses[3] = 40;
    BreakPoints->Toggle(3);
    core->switches.silentCount = -1;
    test::PatientAnswerer answers(0);
    answers.Script = {mrNo};
    window->OnPortClick();

    ASSERT_EQ(answers.Shown.size(), 1u);
    EXPECT_EQ(Wire().size(), 24u) << "nothing is sent again after No";
    EXPECT_EQ(BreakPoints->UsedSlots, 0);
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(Queue(), Lines{});
    EXPECT_EQ(ConnectionText, "Could not find meter on selected port.");
    EXPECT_EQ(window->StatusText(1), "Could not find meter on selected port.");
    EXPECT_EQ(FromQ(window->ToolButton12->text()), "Open Port");
    EXPECT_FALSE(window->LinkBusy);
    EXPECT_FALSE(HourglassCursorShown());
}

// A re-initialised meter does not answer; the time-out answers in its place and the serial
// settings go back to the meter's factory setting. No question, nothing sent again.
TEST_F(TimeOutTest, TheReinitialiseCommandGetsTheSubstituteReply)
{
    Start();
    OpenSerial();
    window->ApdComPort1->SetBaud(19200);
    window->ApdComPort1->SetParity(pOdd);
    ParityName = "Odd";
    RecordAttempts();
    window->CommandQueue->Add("SW1999 INIT*");
    ReinitPending = true;
    window->Timer1->SetInterval(150);  // in place of the 7500 ms a re-initialise waits
    window->CommandQueue->Add("SR1000*");
    window->WaitForQueue();

    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_EQ(Wire(), (Lines{"SW1999 INIT*", "SR1000*"}));
    EXPECT_EQ(core->InitCount(), 1);
    ASSERT_EQ(Attempts.size(), 2u);
    EXPECT_EQ(Attempts[1], std::make_tuple(9600, pNone, 100)) << "the next command goes out at 9600 baud";
    EXPECT_FALSE(ReinitPending);
    EXPECT_EQ(window->ApdComPort1->Baud(), 9600);
    EXPECT_EQ(window->ApdComPort1->Parity(), pNone);
    EXPECT_EQ(ParityName, "None");
}

// Closing waits for a command whose time-out runs: the re-initialise is answered in the meter's
// place before the port closes.
TEST_F(TimeOutTest, ClosingWaitsForTheReinitialiseSubstitute)
{
    Start();
    OpenSerial();
    window->ApdComPort1->SetBaud(2400);
    window->CommandQueue->Add("SW1999 INIT*");
    ReinitPending = true;
    window->Timer1->SetInterval(150);
    window->ClosePort();
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(window->ApdComPort1->Baud(), 9600);
    EXPECT_FALSE(ReinitPending);
    EXPECT_EQ(BoxTexts(), Lines{});
}

// The re-initialise mark belongs to its command: another command's time-out hunts as usual, and
// the mark is spent once the command is answered or the port closes.
TEST_F(TimeOutTest, TheReinitialiseMarkBelongsToItsCommand)
{
    Start();
    OpenSerial();
    core->switches.silentCount = -1;
    // The time-out is this test's own call: the reply timer stays out of it. (A loaded machine
    // may have let the opening's short time-out move the hunt on once already.)
    window->Timer1->SetOnTimer({});
    const HuntStep next = NextHuntSetting(window->ApdComPort1->Baud(), window->ApdComPort1->Parity());
    window->CommandQueue->Add("SR1000*");
    ReinitPending = true;
    window->SerialTimeOut();
    EXPECT_EQ(window->ApdComPort1->Parity(), next.Parity);
    EXPECT_EQ(Queue(), Lines{"SR1000*"});
    EXPECT_TRUE(ReinitPending);
    ASSERT_TRUE(test::WaitUntil([&] { return Wire().size() == 2; }));
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1000*"}));

    // A meter that answers the command.
    window->CurrentCommand = "SW1999 INIT*";
    window->AckWritten("\x06");
    EXPECT_FALSE(ReinitPending);

    ReinitPending = true;
    window->ClosePort();
    EXPECT_FALSE(ReinitPending);
}

// --- TCP/IP ---

class TcpQuestionTest : public TimeOutTest {
protected:
    // A connected meter with a breakpoint set that stops answering; one command outstanding that
    // times out at once.
    void SilentMeterWithACommandOut()
    {
        Start();
        window->SynEdit->insert(QStringLiteral("Dim a"));
        OpenTcp();
        UseBreakpoint();
        core->switches.silentCount = -1;
        window->CommandQueue->Add("SR1010*");
        window->Timer1->SetInterval(50);
    }
};

TEST_F(TcpQuestionTest, RetrySendsTheSameCommandAgain)
{
    SilentMeterWithACommandOut();
    test::PatientAnswerer answers(0);
    answers.Script = {mrRetry, mrNo};
    ASSERT_TRUE(test::WaitUntil([&] { return answers.Shown.size() == 2; }));
    EXPECT_EQ(answers.Shown[0].Text, kTcpQuestion);
    EXPECT_EQ(answers.Shown[0].Buttons, unsigned(mbYes | mbNo | mbRetry));
    EXPECT_EQ(Wire(), (Lines{"SR1010*", "SR1010*"}));
}

// No used to hang: the close waited for the unanswered command, then for breakpoint clears that
// could never be sent.
TEST_F(TcpQuestionTest, NoClosesThePortWithoutWaitingForTheSilentMeter)
{
    SilentMeterWithACommandOut();
    test::PatientAnswerer answers(0);
    answers.Script = {mrNo};
    ASSERT_TRUE(test::WaitUntil([&] { return !window->PortOpen(); }));
    EXPECT_EQ(answers.Shown.size(), 1u);
    EXPECT_EQ(ConnectionText, "Could not find meter on selected port.");
    EXPECT_EQ(Queue(), Lines{});
    EXPECT_EQ(Wire(), Lines{"SR1010*"}) << "no breakpoint clears to a meter that does not answer";
    EXPECT_EQ(window->StatusText(1), "Port closed.");
    EXPECT_FALSE(window->Timer1->Enabled());
}

// Yes quits through the window's own close sequence, which still asks about the source.
TEST_F(TcpQuestionTest, YesClosesTheMainWindowThroughItsCloseSequence)
{
    SilentMeterWithACommandOut();
    test::PatientAnswerer answers(0);
    answers.Script = {mrYes, mrNo};
    ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }));
    ASSERT_GE(answers.Shown.size(), 2u);
    EXPECT_EQ(answers.Shown[0].Text, kTcpQuestion);
    EXPECT_EQ(answers.Shown[1].Text,
              "Source Code Not Saved.\r\nYou have not saved the source code.\r\n\r\nDo you want to save code now ?");
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(Wire(), Lines{"SR1010*"});
    EXPECT_TRUE(UlmarApplication::Terminated());
}

// The re-initialise over TCP/IP: the substitute reply first, then the question; Retry then has
// nothing left to send.
TEST_F(TcpQuestionTest, ATimeOutAt7500msAnswersTheReinitialiseBeforeItAsks)
{
    Start();
    OpenTcp();
    window->CommandQueue->Add("SW1999 INIT*");
    ReinitPending = true;
    window->Timer1->SetEnabled(false);
    window->Timer1->SetInterval(7500);
    test::PatientAnswerer answers(0);
    answers.Script = {mrRetry};
    size_t queuedAtQuestion = 99;
    answers.OnShown = [&](const MessageRecord&) { queuedAtQuestion = Queue().size(); };
    window->TcpTimeOut();
    EXPECT_EQ(answers.Shown.size(), 1u);
    EXPECT_EQ(queuedAtQuestion, 0u);
    EXPECT_FALSE(ReinitPending);
    EXPECT_EQ(window->Timer1->Interval(), 5000);
    test::PumpEvents(100);
    EXPECT_EQ(Wire(), Lines{"SW1999 INIT*"});
    EXPECT_FALSE(window->Timer1->Enabled());
}

// --- replies during a question ---

// A late reply arrives while the question is open and moves the queue on; Retry must not send
// the command that is outstanding by then (it was never timed out), or every later reply would be
// attributed to the command before it.
TEST_F(TimeOutTest, RepliesDuringAQuestionMoveTheQueueOnAndRetryDoesNotRepeat)
{
    for (bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "TCP/IP");
        Start();
        if (serial) OpenSerial();
        else OpenTcp();
        core->switches.delayMs = 400;
        core->Write("1010", "16");
        test::PatientAnswerer answers(600);
        answers.Script = {mrRetry};
        if (serial) {
            // The next silent setting completes the cycle, so the time-out asks at once.
            window->ApdComPort1->SetBaud(1200);
            window->ApdComPort1->SetParity(pEven);
        }
        for (const char* command : {"SR1000*", "SR1001*", "SR1010*"}) window->CommandQueue->Add(command);
        window->Timer1->SetInterval(50);
        ASSERT_TRUE(Settle());
        ASSERT_EQ(answers.Shown.size(), 1u);
        EXPECT_EQ(answers.Shown[0].Text, serial ? kSerialQuestion : kTcpQuestion);
        EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*"}));
        EXPECT_EQ(ControlValue, 16) << "every reply reached its own command";
        window.reset();
    }
}

// --- a port that fails under a write ---

// The failed write used to end the program at once, losing an unsaved source: now the port is
// closed and the queue emptied, and the window closes through its close sequence.
TEST_F(TimeOutTest, AFailedWriteClosesThePortAndTheWindowThroughItsCloseSequence)
{
    Start();
    window->SynEdit->insert(QStringLiteral("Dim a"));
    OpenTcp();
    const int number = server->Port();
    server.reset();
    const test::RefusingPort nobody(number);
    ASSERT_TRUE(test::WaitUntil([&] { return !window->PortOpen(); }));
    fixture->Boxes.Answer(mrOk);
    fixture->Boxes.Answer(mrNo);
    window->CommandQueue->Add("SR1000*");
    EXPECT_EQ(Queue(), Lines{});
    EXPECT_FALSE(window->PortOpen());
    EXPECT_FALSE(window->LinkIdle);
    EXPECT_FALSE(window->Timer1->Enabled());
    ASSERT_TRUE(test::WaitUntil([&] { return !window->isVisible(); }));
    const auto& boxes = fixture->Boxes.Boxes();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Error using COM port,   Quitting application....");
    EXPECT_EQ(boxes[0].Kind, TMsgDlgType::mtPlain);
    EXPECT_EQ(boxes[1].Text,
              "Source Code Not Saved.\r\nYou have not saved the source code.\r\n\r\nDo you want to save code now ?");
    EXPECT_TRUE(UlmarApplication::Terminated());
}

// Closing must not wait for a command that nothing will answer: here one sent without a reply
// time-out (as an erase is) to a meter that has gone silent.
TEST_F(TimeOutTest, ClosingAbandonsACommandWithoutATimeOut)
{
    Start();
    OpenTcp();
    core->switches.silentCount = -1;
    window->CommandQueue->Add("SR1000*");
    window->CommandQueue->Add("SR1001*");
    window->Timer1->SetInterval(0);
    ASSERT_TRUE(test::WaitUntil([&] { return Wire().size() == 1; }));
    window->OnPortClick();
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(Queue(), Lines{});
    EXPECT_EQ(Wire(), Lines{"SR1000*"});
}

}  // namespace
}  // namespace ulmar
