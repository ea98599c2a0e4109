// The command link engine of the real main window against the simulated meter: sending and
// progress, the node address on the wire, attribution of replies and the control register.
#include "MeterWorkbench.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTcpSocket>

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "parsers/ParseCompiled.h"
#include "platform/Text.h"

namespace ulmar {
namespace {

using test::Lines;

class LinkEngineTest : public test::LinkTest {
protected:
    // The meter's end of the line: the simulator's side of the connection, or the master side of
    // its pseudo-terminal.
    int MeterEnd() const
    {
        if (pty) {
            for (const QSocketNotifier* notifier : pty->findChildren<QSocketNotifier*>())
                if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled())
                    return static_cast<int>(notifier->socket());
        }
        if (server) {
            for (const QTcpSocket* socket : server->findChildren<QTcpSocket*>())
                if (socket->state() == QAbstractSocket::ConnectedState) return static_cast<int>(socket->socketDescriptor());
        }
        return -1;
    }

    // Waits, without processing a single event, until `count` bytes wait to be read at the
    // meter's end: only what the window has already handed to the line can arrive.
    static bool ArrivesWithoutEvents(int fd, int count)
    {
        QElapsedTimer waited;
        waited.start();
        int queued = 0;
        while (::ioctl(fd, FIONREAD, &queued) == 0 && queued < count && waited.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return queued >= count;
    }
};

TEST_F(LinkEngineTest, OneCommandGoesOutAtOnceAndItsReplyEmptiesThePanels)
{
    Start();
    OpenTcp();
    window->CommandQueue->Add("SR1000*");
    EXPECT_EQ(window->StatusText(0), "Remaining....0%");
    EXPECT_EQ(window->StatusText(1), "SR1000*");
    EXPECT_FALSE(window->LinkIdle);
    EXPECT_TRUE(window->Timer1->Enabled());
    EXPECT_EQ(window->ProgressBar1->value(), 99);

    // A command added while another is outstanding waits; only the bar moves, at the pace the
    // panels and the bar follow the link: seen while the meter holds the first command.
    bool barMoved = false;
    std::string panel1WhileHeld;
    core->observer = [&](const std::string&, const sim::Reply&) {
        if (core->Log().size() != 1) return;
        barMoved = test::WaitUntil([&] { return window->ProgressBar1->value() == 98; });
        panel1WhileHeld = window->StatusText(1);
    };
    window->CommandQueue->Add("SR1005*");
    EXPECT_EQ(window->StatusText(1), "SR1000*");

    window->WaitForQueue();
    core->observer = nullptr;
    EXPECT_TRUE(barMoved);
    EXPECT_EQ(panel1WhileHeld, "SR1000*");
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1005*"}));
    EXPECT_EQ(window->StatusText(0), "");
    EXPECT_EQ(window->StatusText(1), "");
    EXPECT_EQ(window->ProgressBar1->maximum(), 100);
    EXPECT_EQ(window->ProgressBar1->value(), 100);
    EXPECT_TRUE(window->LinkIdle);
    EXPECT_FALSE(window->Timer1->Enabled());
}

// The command leaves at once, before the window updates anything or its event loop turns again:
// the line, not the window, sets the pace.
TEST_F(LinkEngineTest, AQueuedCommandIsOnTheLineBeforeTheWindowGoesOn)
{
    for (const bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial line" : "TCP/IP");
        Start();
        if (serial) OpenSerial();
        else OpenTcp();
        const int meterEnd = MeterEnd();
        ASSERT_GE(meterEnd, 0);
        window->CommandQueue->Add("SR1000*");
        EXPECT_TRUE(ArrivesWithoutEvents(meterEnd, 7));
        window->WaitForQueue();
        EXPECT_EQ(Wire(), Lines{"SR1000*"});
    }
}

TEST_F(LinkEngineTest, TheBarGrowsToTheLongestQueue)
{
    Start();
    OpenTcp();
    // The bar follows the link at a pace a person can read, so it is looked at while the meter
    // holds a command. While it holds the first, all 200 are queued: only a send looks at the
    // queue's length, so the maximum stays. While it holds the 51st, 150 are queued (that one
    // included) and the bar shows 49 of the longest queue's 199 answered, with the command and
    // what remains in the panels.
    struct Held {
        int maximum = -1, value = -1;
        std::string remaining, command;
    };
    std::map<std::size_t, Held> held;
    core->observer = [&](const std::string&, const sim::Reply&) {
        const std::size_t heard = core->Log().size();
        if (heard != 1 && heard != 51) return;
        const int queued = window->CommandQueue->Count();
        const int maximum = heard == 1 ? 100 : 199;
        const int answered = std::max(0, maximum - queued);
        test::WaitUntil([&] {
            return window->ProgressBar1->maximum() == maximum && window->ProgressBar1->value() == answered;
        });
        held[heard] = {window->ProgressBar1->maximum(), window->ProgressBar1->value(), window->StatusText(0),
                       window->StatusText(1)};
    };
    window->CommandQueue->Add("SR1000*");
    for (int i = 0; i < 199; ++i) window->CommandQueue->Add("SR1005*");
    window->WaitForQueue();
    core->observer = nullptr;
    EXPECT_EQ(held[1].maximum, 100) << "only a send looks at the queue's length";
    EXPECT_EQ(held[1].value, 0);
    EXPECT_EQ(held[51].maximum, 199) << "the bar grew as the queue drained";
    EXPECT_EQ(held[51].value, 199 - 150);
    EXPECT_EQ(held[51].remaining, "Remaining....76%");
    EXPECT_EQ(held[51].command, "SR1005*");
    EXPECT_EQ(Wire().size(), 200u);
    EXPECT_EQ(window->ProgressBar1->maximum(), 100);
    EXPECT_EQ(window->ProgressBar1->value(), 100);
}

TEST_F(LinkEngineTest, TheNodeAddressIsInsertedOnTheWireAndRepliesAreStillAttributed)
{
    sim::MeterConfig meter;
    meter.address = 12;
    meter.control = 16;
    Start(meter);
    OpenTcp();
    EXPECT_EQ(MeterAddress, "12");
    core->Write("1010", "18");
    Exchange({"SR1010*", "SW1005,3*"});
    EXPECT_EQ(Wire(), (Lines{"S12R1010*", "S12W1005,3*"}));
    EXPECT_EQ(window->CurrentCommand, "S12W1005,3*");
    EXPECT_EQ(Queue(), Lines{}) << "the queue keeps the commands without the address";
    EXPECT_EQ(ControlValue, 18);
    EXPECT_EQ(core->Read("1005"), "3");
}

TEST_F(LinkEngineTest, ControlRepliesAreMaskedAndDecodedIntoTheFlagsAndCaptions)
{
    struct Case {
        int meter;
        int value;
        bool halted, armed, locked;
        const char* item;
        const char* button;
        int image;
    };
    const Case cases[] = {{95, 31, true, true, true, "Start Macro", "Start Macro  F5", 7},
                          {64, 0, false, false, false, "Halt Macro", "Halt Macro     F5", 6},
                          {304, 48, true, false, false, "Start Macro", "Start Macro  F5", 7}};
    Start();
    OpenTcp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        core->Write("1010", IntToStr(c.meter));
        window->LinkBusy = true;  // no execution-address poll, no lock prompt
        Exchange({"SR1010*"});
        EXPECT_EQ(ControlValue, c.value);
        EXPECT_EQ(window->MacroHalted, c.halted);
        EXPECT_EQ(window->BreakpointsArmed, c.armed);
        EXPECT_EQ(window->MacroLocked, c.locked);
        EXPECT_EQ(window->LockMacro->isChecked(), c.locked);
        EXPECT_EQ(FromQ(window->MacroOnOff1->text()), c.item);
        EXPECT_EQ(FromQ(window->ToolButton10->text()), c.button);
        EXPECT_EQ(TMain::ImageIndex(window->ToolButton10), c.image);
    }
}

// Armed breakpoints and a running macro: the control register and the execution address are read
// in turn, until a multi-command operation holds the link.
TEST_F(LinkEngineTest, ArmedBreakpointsPollTheExecutionAddressUnlessTheLinkIsBusy)
{
    sim::MeterConfig meter;
    meter.trace = {"10", "20", "30"};
    Start(meter);
    OpenTcp();
    core->Write("1010", "8");
    window->LinkBusy = true;
    Exchange({"SR1010*"});
    EXPECT_EQ(Wire(), Lines{"SR1010*"});

    core->ClearLog();
    window->LinkBusy = false;
    window->CommandQueue->Add("SR1010*");
    ASSERT_TRUE(test::WaitUntil([&] { return Wire().size() >= 6; }));
    window->LinkBusy = true;
    ASSERT_TRUE(Settle());
    const Lines wire = Wire();
    for (size_t i = 0; i < wire.size(); ++i) EXPECT_EQ(wire[i], i % 2 == 0 ? "SR1010*" : "SR1011*") << i;
    EXPECT_EQ(wire.back(), "SR1010*") << "the poll stops at a control reply";

    // A halted macro: the execution address is read once more and the poll ends there.
    core->ClearLog();
    window->LinkBusy = false;
    core->Write("1010", "24");
    Exchange({"SR1010*"});
    EXPECT_EQ(Wire(), (Lines{"SR1010*", "SR1011*"}));
}

TEST_F(LinkEngineTest, AWriteReplyOnlyMovesTheQueue)
{
    Start();
    OpenTcp();
    const int control = ControlValue;
    const std::string address = MeterAddress;
    core->Write("1010", "95");
    Exchange({"SW1010,95*"});
    EXPECT_EQ(ControlValue, control);
    EXPECT_EQ(MeterAddress, address);
    EXPECT_TRUE(window->LinkIdle);
    EXPECT_FALSE(window->Timer1->Enabled());
    EXPECT_EQ(window->Timer1->Interval(), 5000);
}

// During a download the read-backs belong to the verification (and the watch rows): the control
// register is not decoded and the node address stays.
TEST_F(LinkEngineTest, WhileVerifyingNumericReadsDoNotTouchTheLinkState)
{
    Start();
    OpenTcp();
    core->Write("1010", "95");
    core->Write("1002", "9");
    CompiledImage = {{"1010", "95"}, {"1002", "9"}, {"1001", "1"}};
    window->Verifying = true;
    Exchange({"SR1010*", "SR1002*", "SR1001*"});
    window->Verifying = false;
    EXPECT_EQ(ControlValue, 0);
    EXPECT_FALSE(window->MacroLocked);
    EXPECT_EQ(MeterAddress, "0");
    EXPECT_EQ(Queue(), Lines{});
}

// Every read reply reaches the watch row of its register, the register's letters compared
// without regard to case.
TEST_F(LinkEngineTest, EveryReadReplyReachesItsWatchRow)
{
    Start();
    OpenTcp();
    window->StringGrid1->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Off")));
    window->StringGrid1->setItem(1, 2, new QTableWidgetItem(QStringLiteral("a")));
    window->StringGrid1->setItem(2, 0, new QTableWidgetItem(QStringLiteral("Off")));
    window->StringGrid1->setItem(2, 2, new QTableWidgetItem(QStringLiteral("1010")));
    core->Write("A", "hello");
    core->Write("1010", "16");
    Exchange({"SRA*", "SR1010*"});
    EXPECT_EQ(window->FindWatchRow("A"), 1);
    EXPECT_EQ(window->FindWatchRow("1010"), 2);
    EXPECT_EQ(window->FindWatchRow("77"), 0);
    EXPECT_EQ(FromQ(window->StringGrid1->item(1, 4)->text()), "hello");
    EXPECT_EQ(FromQ(window->StringGrid1->item(2, 4)->text()), "16");
}

// The replies the link needs as numbers: a bad one is reported once, skips only its own test,
// and the rest of the handling (the watch row among it) still runs.
TEST_F(LinkEngineTest, ARepliedTextThatIsNoNumberIsReportedOnceAndSkipsOnlyItsTest)
{
    struct Case {
        const char* command;
        const char* reply;
        bool reported;
        int control;
        const char* address;
        const char* addressRegister;
        Lines queued;
    };
    const Case cases[] = {
        {"SR1010*", "x7", true, 21, "0", "1002", {}},
        {"SR1010*", "7", false, 7, "0", "1002", {}},
        {"SR1001*", "3", false, 21, "0", "1004", {"SR1004*"}},
        {"SR1001*", "abc", true, 21, "0", "1002", {}},
        {"SR1002*", "007", false, 21, "7", "1002", {}},
        {"SR1002*", "-3", false, 21, "0", "1002", {}},
        {"SR1002*", "4.10", true, 21, "0", "1002", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.reply);
        Start();
        window->LinkBusy = true;
        ControlValue = 21;
        MeterAddress = "0";
        window->StringGrid1->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Off")));
        window->StringGrid1->setItem(1, 2, new QTableWidgetItem(ToQ(std::string(c.command).substr(2, 4))));
        window->CurrentCommand = c.command;
        window->AckWritten(c.reply);
        EXPECT_EQ(BoxTexts(), c.reported ? Lines{"'" + std::string(c.reply) + "' is not a valid integer value."}
                                         : Lines{});
        EXPECT_EQ(ControlValue, c.control);
        EXPECT_EQ(MeterAddress, c.address);
        EXPECT_EQ(AddressRegister, c.addressRegister);
        EXPECT_EQ(Queue(), c.queued);
        EXPECT_EQ(FromQ(window->StringGrid1->item(1, 4)->text()), c.reply) << "the watch row is still updated";
        window.reset();
    }
}

// Once a negative reply had become the node address, no later command could be taken apart again.
TEST_F(LinkEngineTest, ANegativeNodeAddressLeavesTheCommandsAsTheyWere)
{
    Start();
    OpenTcp();
    core->Write("1002", "-4");
    Exchange({"SR1002*"});
    EXPECT_EQ(MeterAddress, "0");
    core->ClearLog();
    Exchange({"SR1000*"});
    EXPECT_EQ(Wire(), Lines{"SR1000*"});
    EXPECT_EQ(BoxTexts(), Lines{});
}

// Identification acts on the version read only. A reply to any other command (the version read
// may have been answered by a substitute reply) takes that command off the queue, so a waiting
// opening is not held up for ever; the meter is not accepted by it.
TEST_F(LinkEngineTest, DuringIdentificationARepliedOtherCommandLeavesTheQueue)
{
    struct Case {
        const char* outstanding;
        const char* reply;
    };
    const Case cases[] = {{"SR1001*", "1"}, {"SW1999 INIT*", "0"}, {"SR1010*", "16"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outstanding);
        Start();
        window->CommandQueue->Add(c.outstanding);
        window->CommandQueue->Add("SR1002*");
        window->IDMeter(c.reply);
        EXPECT_EQ(Queue(), Lines{"SR1002*"});
        EXPECT_EQ(window->CurrentCommand, "SR1002*") << "the next command went out";
        EXPECT_FALSE(window->LinkConnected);
        EXPECT_EQ(ControlValue, 0) << "nothing is decoded before the meter is accepted";
        EXPECT_EQ(FromQ(window->ToolButton12->text()), "Open Port");
        EXPECT_EQ(BoxTexts(), Lines{});
    }
}

// A reply to a command the parser cannot take apart stops before the queue is touched.
TEST_F(LinkEngineTest, AMalformedCommandStopsTheReplyHandlerBeforeTheQueue)
{
    Start();
    window->CommandQueue->Add("SR1000*");
    const int before = window->CommandQueue->Count();
    window->CurrentCommand = "XR1*";
    EXPECT_THROW(window->AckWritten("1"), Exception);
    EXPECT_EQ(window->CommandQueue->Count(), before);
}

}  // namespace
}  // namespace ulmar
