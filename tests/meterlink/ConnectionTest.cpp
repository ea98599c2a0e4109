// Opening and closing the port over TCP/IP and over a pseudo-terminal, the identification, the
// device information, the transports and the enabling of the controls.
#include "MeterWorkbench.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "meterlink/DlgTCPIPSetup.h"
#include "meterlink/MsgDeviceInfo.h"
#include "platform/ScreenCursor.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace ulmar {
namespace {

using test::Lines;

// Adds to LinkTest helpers to set breakpoints, read the port button's caption and act on the modal
// TCP/IP dialog.
class ConnectionTest : public test::LinkTest {
protected:
    // Sets `count` breakpoints in the table (lines 1.. with code).
    void UseBreakpoints(int count)
    {
        for (int line = 1; line <= count; ++line) {
            BreakPoints->LineAddresses[line] = 100 + line;
            ASSERT_TRUE(BreakPoints->Toggle(line));
        }
    }

    // The tests read this caption as the port state: "Close Port" while open, "Open Port" while
    // closed.
    std::string Caption() const { return FromQ(window->ToolButton12->text()); }

    // Acts on the TCP/IP dialog once it shows (modally, inside the call that follows).
    void OnTcpDialog(std::function<void(TDlgTcpIp&)> act)
    {
        // The dialog runs its own modal loop inside the call that opens it, so a 5 ms timer owned
        // by the window looks for it from within that loop. The timer stops before act and is
        // deleted later rather than at once, because it is still inside its own timeout slot, so
        // act runs only once.
        auto* poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
            auto* dialog = qobject_cast<TDlgTcpIp*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll->stop();
            poll->deleteLater();
            act(*dialog);
        });
        poll->start(5);
    }
};

TEST_F(ConnectionTest, OpeningOverTcpIpIdentifiesTheMeterAndReadsItsAddressThroughThePortRegister)
{
    sim::MeterConfig meter;
    meter.port = 2;
    meter.address = 7;
    meter.control = 0x12;
    Start(meter);
    ChooseTcp();
    window->OnPortClick();
    // The address register is the port register's reply plus 1001: here 2 + 1001 = 1003, read
    // after the version (1000), the port register (1001) and the control register (1010).
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1003*"}));
    EXPECT_EQ(AddressRegister, "1003");
    EXPECT_EQ(MeterAddress, "7");
    EXPECT_EQ(ControlValue, 0x12);
    EXPECT_TRUE(window->MacroHalted);
    EXPECT_TRUE(window->LockMacro->isChecked());
    EXPECT_EQ(Caption(), "Close Port");
    EXPECT_EQ(FromQ(window->Connect1->text()), "Close Port");
    EXPECT_EQ(TMain::ImageIndex(window->ToolButton12), 9);
    EXPECT_FALSE(window->SingleStep->isHidden()) << "4.10 knows the single step";
    EXPECT_EQ(ConnectionText, " TCP/IP: 127.0.0.1:" + IntToStr(server->Port()));
    EXPECT_EQ(window->StatusText(1), ConnectionText);
    EXPECT_FALSE(window->LinkBusy);
    EXPECT_TRUE(window->LinkConnected);
    EXPECT_TRUE(window->ToolButton10->isEnabled());
    EXPECT_EQ(BoxTexts(), Lines{});

    // The next commands carry the node address.
    core->ClearLog();
    // From here on the node address 7 goes in after the leading S, so SR1000* goes out as
    // S7R1000*.
    Exchange({"SR1000*"});
    EXPECT_EQ(Wire(), Lines{"S7R1000*"});
}

TEST_F(ConnectionTest, WithoutAPortRegisterTheAddressRegisterIsReadDirectly)
{
    sim::MeterConfig meter;
    meter.portRegister = "";
    meter.address = 3;
    test::KeyOptions key;
    key.portRegister = "";
    Start(meter, key);
    ChooseTcp();
    window->OnPortClick();
    // With no port register in either the meter or the key, the address comes straight from 1002,
    // and it is read before the control register, not after it.
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1002*", "SR1010*"}));
    EXPECT_EQ(MeterAddress, "3");
    EXPECT_EQ(AddressRegister, "1002");
}

TEST_F(ConnectionTest, OpeningOverAPseudoTerminalDescribesTheSerialLink)
{
    Start();
    ChooseSerial();
    window->OnPortClick();
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*"}));
    EXPECT_EQ(Caption(), "Close Port");
    // A serial opening describes the link by the pseudo-terminal's slave path, followed by the
    // baud rate and parity in brackets.
    EXPECT_EQ(ConnectionText, " Com Port: " + pty->SlavePath() + "[9600:None]");
    EXPECT_EQ(window->StatusText(1), ConnectionText);
    EXPECT_EQ(window->Timer1->Interval(), 5000);
    EXPECT_TRUE(window->PortOpen());

    // A second click closes the port and empties the port name, so the next opening has to pick
    // the port again.
    window->OnPortClick();
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(window->ApdComPort1->PortName(), "") << "the next opening asks for the port again";
    EXPECT_FALSE(window->ApdComPort1->PromptForPort());
}

TEST_F(ConnectionTest, AVersionOutsideTheRangeIsRefusedAndClosesThePort)
{
    struct Case {
        const char* version;
        bool accepted;
        bool singleStep;
    };
    // 4.00, 5.00 and 10.2 are refused. 4.5 and 4.01 are accepted, and only 4.5 shows the single
    // step.
    const Case cases[] = {{"4.00", false, false}, {"5.00", false, false}, {"10.2", false, false},
                          {"4.5", true, true},    {"4.01", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        sim::MeterConfig meter;
        meter.version = c.version;
        Start(meter);
        ChooseTcp();
        window->OnPortClick();
        EXPECT_EQ(window->PortOpen(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(BoxTexts(), Lines{});
            EXPECT_EQ(window->SingleStep->isHidden(), !c.singleStep);
        } else {
            ASSERT_EQ(fixture->Boxes.Boxes().size(), 1u);
            EXPECT_EQ(fixture->Boxes.Boxes()[0].Text, "Compiler and meter versions do not match");
            EXPECT_EQ(fixture->Boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
            // A refusal stops the identification after the version read: nothing follows SR1000*.
            EXPECT_EQ(Wire(), Lines{"SR1000*"});
            EXPECT_EQ(ConnectionText, "Port Closed.");
            EXPECT_EQ(window->StatusText(1), "Port Closed.");
            EXPECT_EQ(Caption(), "Open Port");
            EXPECT_EQ(TMain::ImageIndex(window->ToolButton12), 8);
            EXPECT_FALSE(window->LinkBusy);
            EXPECT_EQ(Queue(), Lines{});
        }
        // The window and server are dropped at the end of each case so that the next Start begins
        // without them.
        window.reset();
        server.reset();
    }
}

// A port register whose reply, with the address offset, names the port register itself (a reply
// of 0 here: 0 + 1002 - 1) would have every reply of it read it again, for ever. The
// identification ends there instead, naming the reply, and the port closes as after a refused
// version.
TEST_F(ConnectionTest, APortReplyNamingThePortRegisterItselfEndsTheIdentification)
{
    // A port value of 0 gives 0 + 1001 = 1001, the port register itself. If the rescue ever runs,
    // it writes 1, which would point to 1002 and let a looping identification end. The test
    // expects it never had to.
    sim::MeterConfig meter;
    meter.port = 0;
    Start(meter);
    ChooseTcp();
    const test::Rescue rescue([this] { core->Write("1001", "1"); });

    OpenPort();

    EXPECT_FALSE(rescue.Fired()) << "the port register was read again and again";
    const Lines wire = Wire();
    // Exactly one read of the port register is allowed, and the whole wire is printed if the count
    // is off.
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "SR1001*"), 1) << ::testing::PrintToString(wire);
    ASSERT_EQ(fixture->Boxes.Boxes().size(), 1u);
    EXPECT_EQ(fixture->Boxes.Boxes()[0].Text,
              "Cannot read meter address.\r\nPort register value 0 points to the Port register itself.");
    EXPECT_EQ(fixture->Boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(ConnectionText, "Port Closed.");
    EXPECT_EQ(window->StatusText(1), "Port Closed.");
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_EQ(Queue(), Lines{});
    // The failed identification leaves the meter address at "0".
    EXPECT_EQ(MeterAddress, "0");
}

// Close Port always ends: the polls still queued are dropped, and a meter that stays silent holds
// the closing up for one reply time-out, without hunting for it or asking about it; the
// breakpoint registers of a meter that does not listen are not cleared. A meter that answers
// gets them cleared.
TEST_F(ConnectionTest, ClosePortDropsQueuedPollsAndGivesUpOnASilentMeterAfterOneTimeOut)
{
    Start();
    OpenTcp();
    ControlValue = 0x1A;
    UseBreakpoints(2);
    // A count of -1 keeps the meter silent until the rescue or the second half of the test sets it
    // back to 0.
    core->switches.silentCount = -1;
    window->Timer1->SetInterval(200);
    // A thousand queued polls would keep the link busy for a long time if the closing sent them.
    for (int read = 0; read < 1000; ++read) window->CommandQueue->Add("SR1011*");
    const test::Rescue rescue([this] { core->switches.silentCount = 0; });

    // With the port open, OpenPort acts as the port button and closes it.
    OpenPort();

    EXPECT_FALSE(rescue.Fired()) << "the closing waited for the meter";
    EXPECT_EQ(BoxTexts(), Lines{});
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(Queue(), Lines{});
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_EQ(window->StatusText(1), "Port closed.");
    // The poll timer must be stopped, or it would go on queueing reads to a closed port.
    EXPECT_FALSE(window->Timer1->Running());

    // A meter that answers gets the breakpoint registers cleared, and none of the dropped reads.
    core->switches.silentCount = 0;
    ChooseTcp();
    OpenPort();
    ASSERT_TRUE(window->PortOpen());
    // The table keeps its two slots over a closing.
    ASSERT_EQ(BreakPoints->UsedSlots, 2) << "the table keeps them over a closing";
    ControlValue = 0x1A;
    for (int read = 0; read < 1000; ++read) window->CommandQueue->Add("SR1011*");
    Mark();
    OpenPort();
    const Lines wire = Wire();
    // At most the read already on its way when the closing began reaches the wire.
    EXPECT_LE(std::count(wire.begin(), wire.end(), "SR1011*"), 1);
    ASSERT_GE(wire.size(), 5u);
    // Four clears go out, 1021 to 1024, though only two breakpoints are in use, followed by the
    // control word: 0x1A is 26, and 18 is 26 with the 0x08 bit cleared.
    EXPECT_EQ(std::vector<std::string>(wire.end() - 5, wire.end()),
              (Lines{"SW1021,0*", "SW1022,0*", "SW1023,0*", "SW1024,0*", "SW1010,18*"}));
    EXPECT_FALSE(window->PortOpen());
}

// A second identification on the open port (as the download makes) that the meter now refuses:
// its breakpoint registers are not cleared through a link that was not accepted, and nothing
// waits for replies that will not come.
TEST_F(ConnectionTest, ARefusedVersionWithBreakpointsInUseClosesWithoutClearingThem)
{
    Start();
    OpenTcp();
    UseBreakpoints(2);
    // Changing the version register makes the second identification on the open port refuse the
    // meter.
    core->Write("1000", "3.00");
    window->OpenPort();
    EXPECT_FALSE(window->PortOpen());
    // Only the version read goes out: no breakpoint clears and no control write.
    EXPECT_EQ(Wire(), Lines{"SR1000*"});
    EXPECT_EQ(BoxTexts(), Lines{"Compiler and meter versions do not match"});
    EXPECT_EQ(BreakPoints->UsedSlots, 2) << "the table keeps them: they are still set in the meter";
}

TEST_F(ConnectionTest, ClosingClearsTheBreakpointRegistersTheTableHandsOut)
{
    Start();
    OpenTcp();
    ControlValue = 0x1A;
    UseBreakpoints(2);
    window->OnPortClick();
    // The same sequence as the answering meter above: four clears, then 0x1A with 0x08 cleared,
    // written as 18.
    EXPECT_EQ(Wire(), (Lines{"SW1021,0*", "SW1022,0*", "SW1023,0*", "SW1024,0*", "SW1010,18*"}));
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(window->StatusText(0), "");
    EXPECT_EQ(window->StatusText(1), "Port closed.");
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_EQ(FromQ(window->Connect1->text()), "Open Port");
    EXPECT_EQ(TMain::ImageIndex(window->ToolButton12), 8);
    // The Macro State button loses its image after the closing and goes back to its plain text.
    EXPECT_EQ(TMain::ImageIndex(window->ToolButton10), -1);
    EXPECT_EQ(FromQ(window->ToolButton10->text()), "Macro State");
    EXPECT_EQ(MeterAddress, "0");
    EXPECT_FALSE(window->LinkIdle);
    // After a closing the link reads as busy and not idle, and stays so until the next opening.
    EXPECT_TRUE(window->LinkBusy) << "until the next opening";
    EXPECT_FALSE(window->MacroDownloaded);
    EXPECT_EQ(BreakPoints->UsedSlots, 2) << "the table is reset by the source operations";
}

TEST_F(ConnectionTest, ClosingWithoutBreakpointsSendsNothingAndAClosedPortSendsNoClears)
{
    Start();
    OpenTcp();
    window->OnPortClick();
    // No breakpoints and a control value that was never set produce no writes at all.
    EXPECT_EQ(Wire(), Lines{});
    UseBreakpoints(1);
    // Once the port is closed, ClosePort sends nothing, even with a breakpoint set.
    window->ClosePort();
    EXPECT_EQ(Wire(), Lines{});
    EXPECT_EQ(BoxTexts(), Lines{});
}

TEST_F(ConnectionTest, AfterClosingTheNextOpeningStartsWithoutANodeAddress)
{
    sim::MeterConfig meter;
    meter.address = 5;
    Start(meter);
    OpenTcp();
    EXPECT_EQ(MeterAddress, "5");
    window->OnPortClick();
    window->OnPortClick();
    // The reads carry no node address, though the last address known was 5, and the address is
    // read from 1002 again.
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*"}));
    EXPECT_EQ(MeterAddress, "5");
}

// A failed opening used to leave "Connecting" on the connect command and the link marked busy.
TEST_F(ConnectionTest, AFailedOpeningIsReportedAndLeavesTheLinkClosed)
{
    Start();
    // No port chosen in the port picker.
    SetPortPicker([] { return std::optional<std::string>(); });
    window->OnPortClick();
    EXPECT_EQ(BoxTexts(), Lines{"No Com Port was selected."});
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_EQ(TMain::ImageIndex(window->ToolButton12), 8);
    EXPECT_FALSE(window->LinkBusy);
    EXPECT_FALSE(window->PortOpen());

    // A TCP/IP peer that refuses the connection.
    fixture->Boxes.Clear();
    ChooseTcp();
    server.reset();
    // Once the server is gone, the port number points to a listener that refuses connections.
    const test::RefusingPort nobody;
    window->ApdComPort1->SetWsPort(IntToStr(nobody.Number()));
    window->OnPortClick();
    EXPECT_EQ(BoxTexts(), Lines{"No Com Port was selected."});
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_FALSE(window->LinkBusy);
    // A failed opening leaves the link not idle, so a command added to the queue stays there and
    // the timer stays off.
    EXPECT_FALSE(window->LinkIdle) << "nothing is sent to a port that is not open";
    window->CommandQueue->Add("SR1000*");
    EXPECT_EQ(Queue(), Lines{"SR1000*"});
    EXPECT_FALSE(window->Timer1->Enabled());
}

// A failure late in the opening (here the settings cannot be written when the device-information
// window closes) must not leave the link marked as running a multi-command operation.
TEST_F(ConnectionTest, AFailureLateInTheOpeningClearsTheBusyMark)
{
    test::KeyOptions key;
    key.deviceInfo = {{"Serial", 1003}};
    Start(sim::MeterConfig(), key);
    ShowDeviceInfo = true;
    // The device-information window is shown modally inside OnPortClick, so a 10 ms timer acts on
    // it from within that modal loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!FrmDeviceInfo->isVisible()) return;
        // The settings file is overwritten with a key header that is never closed, just before
        // Close is clicked.
        fixture->Install.WriteFile("registry.reg", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\r\n");
        FrmDeviceInfo->Button1->click();
    });
    closer.start(10);
    ChooseTcp();
    window->OnPortClick();
    EXPECT_EQ(BoxTexts(), Lines{"No Com Port was selected."});
    EXPECT_FALSE(window->LinkBusy);
    // The port itself stays open and the button reads Close Port, yet LinkBusy is cleared.
    EXPECT_TRUE(window->PortOpen());
    EXPECT_EQ(Caption(), "Close Port");
}

TEST_F(ConnectionTest, DeviceInformationRowsAreReadAtEveryOpening)
{
    sim::MeterConfig meter;
    meter.registers = {{"1003", "SN-0042"}, {"1004", "UM-7"}};
    test::KeyOptions key;
    key.deviceInfo = {{"Serial", 1003}, {"Model", 1004}};
    Start(meter, key);
    ASSERT_NE(FrmDeviceInfo, nullptr);
    OpenTcp();
    // Cell takes the column first, then the row. Model comes out in row 0 and Serial in row 1, not
    // in the key's order.
    EXPECT_EQ(FrmDeviceInfo->Cell(0, 0), "Model");
    EXPECT_EQ(FrmDeviceInfo->Cell(1, 0), "UM-7");
    EXPECT_EQ(FrmDeviceInfo->Cell(0, 1), "Serial");
    EXPECT_EQ(FrmDeviceInfo->Cell(1, 1), "SN-0042");
    EXPECT_FALSE(FrmDeviceInfo->isVisible());
    EXPECT_TRUE(window->DeviceInfo->isEnabled());

    core->Write("1004", "UM-8");
    window->OpenPort();
    // Opening again on the open port repeats the identification and reads both rows again, 1004
    // before 1003, so the new model value shows.
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*", "SR1004*", "SR1003*"}));
    EXPECT_EQ(FrmDeviceInfo->Cell(1, 0), "UM-8");
}

// A window that goes away with its port still open to an addressed meter leaves nothing behind:
// the next window in the same process identifies a meter without a node address, and makes a
// device-information window of its own.
TEST_F(ConnectionTest, AWindowMadeAfterAnotherHasGoneStartsFromTheBeginning)
{
    sim::MeterConfig addressed;
    addressed.address = 5;
    addressed.registers = {{"1003", "SN-0042"}};
    test::KeyOptions key;
    key.deviceInfo = {{"Serial", 1003}};
    Start(addressed, key);
    OpenTcp();
    ASSERT_EQ(MeterAddress, "5");
    ASSERT_TRUE(window->PortOpen());

    // The second Start builds a new window against a meter with no address, while the first
    // window's port was left open.
    sim::MeterConfig plain;
    plain.registers = {{"1003", "SN-0043"}};
    Start(plain, key);
    ASSERT_NE(FrmDeviceInfo, nullptr);
    // The new device-information window belongs to the new window.
    EXPECT_EQ(FrmDeviceInfo->parent(), window.get());
    ChooseTcp();
    OpenPort();
    EXPECT_TRUE(window->PortOpen());
    // None of these reads carries the node address 5 of the earlier window.
    EXPECT_EQ(Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*", "SR1003*"}));
    EXPECT_EQ(FrmDeviceInfo->Cell(1, 0), "SN-0043");
}

// "Show on Port open": the window is shown modally while its reads are answered, and what the
// user leaves in its check box is kept in the settings.
TEST_F(ConnectionTest, TheDeviceInformationWindowShowsWhileItsRowsFill)
{
    sim::MeterConfig meter;
    meter.registers = {{"1003", "SN-0042"}};
    meter.address = 4;
    test::KeyOptions key;
    key.deviceInfo = {{"Serial", 1003}};
    Start(meter, key);
    ShowDeviceInfo = true;
    FrmDeviceInfo->CheckBox1->setChecked(true);
    bool shownModally = false;
    std::string seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // The timer waits until the window is showing and its first row is filled, so it acts only
        // after the read has been answered.
        if (!FrmDeviceInfo->isVisible() || FrmDeviceInfo->Cell(1, 0).empty()) return;
        shownModally = QApplication::activeModalWidget() == FrmDeviceInfo;
        seen = FrmDeviceInfo->Cell(1, 0);
        FrmDeviceInfo->CheckBox1->setChecked(false);
        FrmDeviceInfo->Button1->click();
    });
    closer.start(10);
    ChooseTcp();
    window->OnPortClick();
    EXPECT_TRUE(shownModally);
    EXPECT_EQ(seen, "SN-0042");
    // The device-information read is the last command sent, and it carries the node address 4.
    EXPECT_EQ(Wire().back(), "S4R1003*");
    EXPECT_FALSE(ShowDeviceInfo);
    // What the user leaves in the check box is written to the settings under "Show Device Info".
    TRegistry registry;
    registry.OpenKey("SOFTWARE\\Kelmora\\Compiler", false);
    EXPECT_FALSE(registry.ReadBool("Show Device Info"));
    registry.CloseKey();
}

// 5 rows of 24 pixels without grid lines and the 32-pixel panel: 157 pixels of client height.
TEST_F(ConnectionTest, TheDeviceInformationWindowTakesTheHeightOfItsRows)
{
    TFrmDeviceInfo form(nullptr);
    form.SetRowCount(5);
    form.resize(400, 100);
    form.FormShow();
    EXPECT_EQ(form.height(), 157);
    EXPECT_EQ(form.maximumHeight(), 157);
    EXPECT_EQ(form.StringGrid1->columnWidth(2), 0);
    // The 400-pixel width is split into 260 and 140, and the third column is hidden with a width
    // of 0.
    EXPECT_EQ(form.StringGrid1->columnWidth(0), 260);
    EXPECT_EQ(form.StringGrid1->columnWidth(1), 140);
    // The button is centred on the first quarter of the width (100 pixels) and the check box on
    // the third quarter (300 pixels).
    EXPECT_EQ(form.Button1->x(), 400 / 4 - form.Button1->width() / 2);
    EXPECT_EQ(form.CheckBox1->x(), 400 * 3 / 4 - form.CheckBox1->width() / 2);
    EXPECT_EQ(FromQ(form.windowTitle()), "Device Information");
    EXPECT_EQ(FromQ(form.Button1->text()), "Close");
    EXPECT_EQ(FromQ(form.CheckBox1->text()), "Show on Port open");
    EXPECT_GE(form.minimumWidth(), 250);
}

// --- enabling ---

struct Enabled {
    // The calls below fill these fields by position, so their order must match that of the brace
    // lists.
    bool progress, toolBar, files, compiler, connection, macroState, singleStep, meterCommands, save, watches;
};

// isVisibleTo is checked against the window itself, so the answer does not depend on whether the
// window is shown on screen.
void ExpectControls(const TMain& w, const Enabled& e)
{
    // What the window would show: the bar and the tool bar share one place.
    EXPECT_EQ(w.ProgressBar1->isVisibleTo(&w), e.progress);
    EXPECT_EQ(w.ToolBar1->isVisibleTo(&w), e.toolBar);
    for (const QAction* item : {w.New1, w.Open1, w.SaveAs1}) EXPECT_EQ(item->isEnabled(), e.files);
    EXPECT_EQ(w.Compile1->isEnabled(), e.compiler);
    EXPECT_EQ(w.Connection1->isEnabled(), e.connection);
    EXPECT_EQ(w.ToolButton10->isEnabled(), e.macroState);
    EXPECT_EQ(w.SingleStep->isEnabled(), e.singleStep);
    for (const QWidget* control : {static_cast<const QWidget*>(w.LockMacro), static_cast<const QWidget*>(w.ToolButton14),
                                   static_cast<const QWidget*>(w.ToolButton7)})
        EXPECT_EQ(control->isEnabled(), e.meterCommands);
    // (A hidden item reads as disabled: this compiler key has no device information.)
    for (const QAction* item : {w.DownloadAll1, w.MacroOnOff1}) EXPECT_EQ(item->isEnabled(), e.meterCommands);
    EXPECT_EQ(w.ToolButton3->isEnabled(), e.save);
    EXPECT_EQ(w.Save1->isEnabled(), e.save);
    for (const QAction* item : {w.WatchOnOff1, w.AllOn1, w.AllOff1}) EXPECT_EQ(item->isEnabled(), e.watches);
}

TEST_F(ConnectionTest, ControlsFollowTheIdlePortAndSourceState)
{
    Start();
    window->EnableControls(false);
    // While busy, the progress bar takes the tool bar's place, every control is disabled and the
    // hourglass shows.
    ExpectControls(*window, {true, false, false, false, false, false, false, false, false, false});
    EXPECT_TRUE(HourglassCursorShown());

    window->EnableControls(true);
    // Idle without a port: files, compiler, connection and watches are enabled. Save follows
    // Modified, and the meter controls stay off.
    ExpectControls(*window, {false, true, true, true, true, false, false, false, false, true});
    EXPECT_FALSE(HourglassCursorShown());
    window->Modified = true;
    window->EnableControls(true);
    EXPECT_TRUE(window->Save1->isEnabled());
    window->Modified = false;

    OpenTcp();
    // An open port enables the macro state and the meter commands. The single step also needs a
    // downloaded macro.
    ExpectControls(*window, {false, true, true, true, true, true, false, true, false, true});
    window->MacroDownloaded = true;
    window->EnableControls(true);
    EXPECT_TRUE(window->SingleStep->isEnabled());
    window->EnableControls(false);
    ExpectControls(*window, {true, false, false, false, false, false, false, false, false, false});
}

// --- transports ---

TEST_F(ConnectionTest, SerialAndTcpIpItemsCloseThePortAndSwitchTheTransport)
{
    Start();
    OpenTcp();
    int dialogs = 0;
    // Rejecting the dialog still closes the open port, and the TCP/IP peer chosen before stays in
    // place.
    OnTcpDialog([&](TDlgTcpIp& dialog) {
        ++dialogs;
        dialog.reject();
    });
    window->OnClickTCP();
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(window->PortOpen());
    EXPECT_TRUE(window->TCPIP1->isChecked());
    EXPECT_EQ(window->ApdComPort1->DeviceLayer(), dlWinsock);
    EXPECT_EQ(ConnectionText, "TCP/IP Port Closed.");
    EXPECT_TRUE(window->Connect1->isEnabled()) << "the peer chosen before is still set";

    // Switching to serial changes the device layer and the status text without opening anything.
    window->OnClickSerial();
    EXPECT_TRUE(window->Serial1->isChecked());
    EXPECT_FALSE(window->TCPIP1->isChecked());
    EXPECT_EQ(window->ApdComPort1->DeviceLayer(), dlWin32);
    EXPECT_EQ(ConnectionText, "Serial Port Closed.");
    EXPECT_TRUE(window->Connect1->isEnabled());
    EXPECT_TRUE(window->ToolButton12->isEnabled());
}

TEST_F(ConnectionTest, TheTcpIpDialogLeftWithoutAnAddressOpensNothing)
{
    Start();
    OnTcpDialog([](TDlgTcpIp& dialog) { dialog.reject(); });
    window->OnClickTCP();
    EXPECT_FALSE(window->Connect1->isEnabled());
    EXPECT_FALSE(window->ToolButton12->isEnabled());
    EXPECT_FALSE(window->PortOpen());
    EXPECT_EQ(window->ApdComPort1->WsAddress(), "0.0.0.0");
}

TEST_F(ConnectionTest, AnAddressTypedIntoTheTcpIpDialogConnects)
{
    Start();
    server = std::make_unique<sim::MeterTcpServer>(*core);
    ASSERT_TRUE(server->Listen(0));
    const int port = server->Port();
    OnTcpDialog([port](TDlgTcpIp& dialog) {
        // The check box is clicked, then the port and address are filled in, then OK connects at
        // once.
        dialog.CheckBox1->click();
        dialog.Edit1->setValue(port);
        QTest::keyClicks(dialog.ComboBox1->lineEdit(), QStringLiteral("127.0.0.1"));
        dialog.Button1->click();
    });
    window->OnClickTCP();
    EXPECT_EQ(window->ApdComPort1->WsAddress(), "127.0.0.1");
    EXPECT_EQ(window->ApdComPort1->WsPort(), IntToStr(port));
    EXPECT_TRUE(window->PortOpen());
    EXPECT_EQ(Caption(), "Close Port");
    EXPECT_TRUE(window->Connect1->isEnabled());
}

}  // namespace
}  // namespace ulmar

namespace ulmar::test {
namespace {

TEST_F(ConnectionTest, CloseAfterTheMeterDroppedTheConnectionClosesInsteadOfReopening)
{
    Start();
    OpenTcp();
    // The meter drops the connection after one exchange, and the test waits until the port itself
    // reports closed.
    core->switches.dropAfter = 1;
    Exchange({"SR1000*"});
    ASSERT_TRUE(WaitUntil([&] { return !window->ApdComPort1->Open(); }));
    core->ClearLog();
    // A click then only updates the window to closed: nothing is sent and the port is not
    // reopened.
    window->OnPortClick();
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_FALSE(window->LinkConnected);
    EXPECT_EQ(Wire(), Lines{});
}

}  // namespace
}  // namespace ulmar::test
