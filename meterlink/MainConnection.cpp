// Opening and closing the port, the choice of transport, the device information, and the enabling
// of the main window's controls by link state.
#include <QProgressBar>
#include <QStackedWidget>

#include "meterlink/ClosingQueue.h"
#include "meterlink/DlgTCPIPSetup.h"
#include "meterlink/LinkLogic.h"
#include "meterlink/LinkTexts.h"
#include "meterlink/MeterPort.h"
#include "meterlink/MsgDeviceInfo.h"
#include "meterlink/MsgErasingMacro.h"
#include "meterlink/ReplyMatcher.h"
#include "meterlink/ReplyTimer.h"
#include "meterlink/StepKeeper.h"
#include "platform/ScreenCursor.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MainTexts.h"

namespace ulmar {

// ---------------------------------------------------------------- components and events

// The port (serial at first; 9600 baud, no TCP/IP peer), its reply matcher (disabled) and the
// reply time-out (disabled).
void TMain::BuildLinkComponents()
{
    ApdComPort1 = new MeterPort(this);
    ApdComPort1->setObjectName(QStringLiteral("ApdComPort1"));
    ApdDataPacket1 = new ReplyMatcher(this);
    ApdDataPacket1->setObjectName(QStringLiteral("ApdDataPacket1"));
    ApdDataPacket1->SetComPort(ApdComPort1);
    Timer1 = new ReplyTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(250);
    Step = new StepKeeper(*ApdDataPacket1, this);
    Step->OnQuiet = [this] { LineFellQuiet(); };
}

// The connection's menu items (the connect tool button performs Connect1), and the events the
// form gives the matcher and the time-out.
void TMain::BindLinkEvents()
{
    connect(Connect1, &QAction::triggered, this, [this] { OnPortClick(); });
    connect(Serial1, &QAction::triggered, this, [this] { OnClickSerial(); });
    connect(TCPIP1, &QAction::triggered, this, [this] { OnClickTCP(); });
    connect(DeviceInfo, &QAction::triggered, this, [this] { DeviceInfoClick(); });
    Timer1->SetOnTimer([this] { SerialTimeOut(); });
    ListenWith(&TMain::IDMeter);
    // Queued: the port reports it from inside its own read notification.
    connect(ApdComPort1, &MeterPort::LineLost, this, [this] { SerialLineLost(); }, Qt::QueuedConnection);
    BindDebugEvents();
}

bool TMain::PortOpen() const
{
    return ApdComPort1->Open();
}

// The reply matcher is enabled by every opening and every send, and disabled only by a closing.
bool TMain::LinkClosed() const
{
    return !LinkIdle && !ApdDataPacket1->Enabled();
}

void TMain::SetConnectCaption(const char* caption, int image)
{
    ToolButton12->setText(QString::fromLatin1(caption));
    Connect1->setText(QString::fromLatin1(caption));
    SetImageIndex(ToolButton12, image);
}

// ---------------------------------------------------------------- open and close

void TMain::OnPortClick()
{
    try {
        // A connection the meter dropped still counts as open to the user ("Close Port"): the
        // click closes the link instead of starting a new opening behind the caption's back.
        if (PortOpen() || LinkConnected) ClosePort();
        else OpenPort();
    } catch (const std::exception&) {
        MessageDlg(texts::MeterNotFound, TMsgDlgType::mtWarning, mbOK);
        CommandQueue->Clear();
        EnableControls(true);
        SetStatusText(1, "");
        LinkBusy = false;
    }
}

// Identifies the meter (also on a port that is open already) and reads its device information.
void TMain::OpenPort()
{
    if (RefusedWhileWaiting()) return;
    ListenWith(&TMain::IDMeter);
    // A new connection, or the same one identified anew: nothing of the old one counts (a write
    // of the old connection is never sent again on this one). On a line that stays open, the
    // answers the meter still owes are let arrive before the version is read.
    if (PortOpen()) Step->Renew();
    else Step->Reset();
    ApdDataPacket1->SetEnabled(true);
    try {
        if (ApdComPort1->DeviceLayer() == dlWin32) {
            Timer1->SetOnTimer([this] { SerialTimeOut(); });
            Timer1->SetInterval(100);
            ApdComPort1->SetPromptForPort(true);
            ApdComPort1->SetOpen(true);
        } else {
            Timer1->SetOnTimer([this] { TcpTimeOut(); });
            Timer1->SetInterval(MeterPort::DefaultReplyTimeOut);
        }
        LinkIdle = true;
        LinkConnected = false;
        // On TCP/IP this first use of the port makes the connection.
        ApdComPort1->FlushInBuffer();
        ApdComPort1->FlushOutBuffer();
        SetConnectCaption(texts::ConnectingButton, 9);
        LinkBusy = true;
        CommandQueue->Add(ReadCommandFor(IntToStr(VersionRegister)));
        CommandQueue->Add(ReadCommandFor(PortRegister.empty() ? AddressRegister : PortRegister));
        CommandQueue->Add(ReadCommandFor(ControlRegister));
        WaitForQueue();
        // The register the port register named is read next: every later command carries the
        // node address it holds.
        WaitForQueue();
        ReadDeviceInformation();
        WaitForQueue();
        EnableControls(true);
        SetStatusText(1, ConnectionText);
        LinkBusy = false;
    } catch (const std::exception& e) {
        // A device the system refused (one the user may not open, say) is told with its reason.
        const auto* refused = dynamic_cast<const EPortRefused*>(&e);
        MessageDlg(texts::NoPortSelected + (refused ? texts::ReasonSeparator + refused->Message : std::string()),
                   TMsgDlgType::mtWarning, mbOK);
        RollBackOpening();
    }
}

// The device-information rows are read while their window shows (when it is to show at every
// opening), so the user sees them fill.
void TMain::ReadDeviceInformation()
{
    if (!PortOpen() || !DeviceInfo->isVisible() || !FrmDeviceInfo) return;
    for (int row = 0; row < FrmDeviceInfo->StringGrid1->rowCount(); ++row)
        CommandQueue->Add(ReadCommandFor(FrmDeviceInfo->Cell(2, row)));
    if (ShowDeviceInfo) DeviceInfoClick();
}

// An opening that failed leaves no trace on the connect command, and no operation is left
// marked as running; a port that did not open is back in the closed state.
void TMain::RollBackOpening()
{
    LinkBusy = false;
    if (PortOpen()) return;
    SetConnectCaption(texts::OpenPortButton, 8);
    LinkIdle = false;
    LinkConnected = false;
    ApdDataPacket1->SetEnabled(false);
    Timer1->SetEnabled(false);
}

// Always ends. The user's commands queued before it still go out, in order, and the polls do not
// (ClosingQueue.h); a download or an erase under way ends as Esc ends it. Then the breakpoint
// registers are cleared. A meter that stays silent holds the closing up for one reply time-out,
// and what follows that command is dropped (ClosingGivesUp). A closing asked for while one runs
// is left to that one.
void TMain::ClosePort()
{
    if (Waits.ClosingPort()) return;
    const LinkWaits::ClosingHold closing = Waits.Closing();
    const std::set<std::string> polls = PollCommands();
    SetAllWatches(false);
    MacroDownloaded = false;
    LinkBusy = true;
    // Its wait ends with its window; nothing it queued is sent.
    if (CancelProgressWindows()) AbandonOutstanding();
    AbandonStalledCommand();
    KeepWhatClosingSends(polls);
    WaitForQueue();
    if (PortOpen() && LinkConnected && BreakPoints->UsedSlots != 0) ClearBreakpointRegisters();
    ApdComPort1->SetOpen(false);
    ApdDataPacket1->SetEnabled(false);
    Timer1->SetEnabled(false);
    ApdComPort1->SetPromptForPort(false);
    // No port chosen: the next serial opening asks again.
    ApdComPort1->SetPortName("");
    LinkIdle = false;
    LinkConnected = false;
    ReinitPending = false;
    Step->Reset();
    ++SendSerial;
    CommandQueue->Clear();
    SetStatusText(0, "");
    SetStatusText(1, texts::PortClosedStatus);
    SetConnectCaption(texts::OpenPortButton, 8);
    SetImageIndex(ToolButton10, -1);
    ToolButton10->setText(QString::fromLatin1(texts::MacroStateButton));
    MeterAddress = "0";
    EnableControls(true);
}

// The serial line went away under the link (an adapter pulled out, the far end of a terminal
// closed): nothing sent will be answered. The user is told which port failed and why, and the
// link closes as any closing does, abandoning what was outstanding or queued; the next F8 offers
// the port picker again. A port opened again meanwhile, or a link closed already, is left alone.
void TMain::SerialLineLost()
{
    if (PortOpen() || LinkClosed()) return;
    Timer1->SetEnabled(false);
    MessageDlg(LineLostText(ApdComPort1->PortName(), ApdComPort1->LastError()), TMsgDlgType::mtError, mbOK);
    GiveUpLink();
    ConnectionText = texts::PortClosedDescription;
}

// A command that nothing will answer must not hold the closing up: one that is no longer queued
// (the queue was cleared under it), one without a running reply time-out (a time-out question
// was answered, an erase waits without one, a verified read-back switched it off), or one on a
// port that is not open. Whatever waits behind it goes with it. A command whose time-out runs
// (the re-initialise) is still waited for.
void TMain::AbandonStalledCommand()
{
    if (Step->Settling()) {
        // Nothing goes out until the line is quiet, and nothing waits for it now.
        Step->Cancel();
        Timer1->SetEnabled(false);
        CommandQueue->Clear();
        LinkIdle = true;
        return;
    }
    if (LinkIdle) return;
    const bool stalled = CommandQueue->Count() == 0 || !Timer1->Running() || !PortOpen();
    if (stalled) AbandonOutstanding();
}

// The command on its way will not be waited for: it goes, with everything behind it.
void TMain::AbandonOutstanding()
{
    Timer1->SetEnabled(false);
    CommandQueue->Clear();  // the link is not idle: nothing is sent meanwhile
    LinkIdle = true;
}

// The queue keeps the command on its way to the meter and, behind it, what the closing sends.
// Taken from the end, so nothing is sent before the queue is in its final order.
void TMain::KeepWhatClosingSends(const std::set<std::string>& polls)
{
    const int keep = LinkIdle ? 0 : 1;
    const std::vector<std::string> all = CommandQueue->Strings();
    const std::vector<std::string> sent = SentOnClosing({all.begin() + keep, all.end()}, polls);
    if (keep == 0) CommandQueue->Clear();
    while (CommandQueue->Count() > keep) CommandQueue->Delete(CommandQueue->Count() - 1);
    for (const std::string& command : sent) CommandQueue->Add(command);
}

// Clears exactly the breakpoint registers the breakpoint table hands out, then the armed bit
// (no read-back follows).
void TMain::ClearBreakpointRegisters()
{
    for (int32_t slot : BreakPoints->SlotRegisters())
        CommandQueue->Add(WriteCommandFor(IntToStr(slot), "0"));
    const int disarmed = ControlBase() & ~kControlArmed;
    CommandQueue->Add(WriteCommandFor(ControlRegister, IntToStr(disarmed)));
    Step->Control.Queued(disarmed, CommandQueue->Entered());
    WaitForQueue();
}

// ---------------------------------------------------------------- enabling

// Idle or busy, by the port and source state; later entries follow the states set before them.
void TMain::EnableControls(bool idle)
{
    // The bar takes the tool bar's place at the tool bar's height: the window below keeps its
    // layout, so starting and ending a run repaints that strip, not the whole window.
    ToolBarPlace->setCurrentWidget(idle ? static_cast<QWidget*>(ToolBar1) : ProgressPage);
    for (QAction* item : {New1, Open1, SaveAs1}) item->setEnabled(idle);
    Compile1->setEnabled(idle);
    Connection1->setEnabled(idle);
    const bool meterCommands = idle && PortOpen();
    ToolButton10->setEnabled(meterCommands);
    SingleStep->setEnabled(meterCommands && MacroDownloaded);
    for (QWidget* control : {static_cast<QWidget*>(LockMacro), static_cast<QWidget*>(ToolButton14),
                             static_cast<QWidget*>(ToolButton7)})
        control->setEnabled(meterCommands);
    for (QAction* item : {DeviceInfo, DownloadAll1, MacroOnOff1}) item->setEnabled(meterCommands);
    ToolButton3->setEnabled(idle && Modified);
    Save1->setEnabled(idle && Modified);
    for (QAction* item : {WatchOnOff1, AllOn1, AllOff1}) item->setEnabled(idle);
    if (idle) SetDefaultCursor();
    else SetHourglassCursor();
}

// ---------------------------------------------------------------- transports

void TMain::OnClickSerial()
{
    ClosePort();
    ApdComPort1->SetDeviceLayer(dlWin32);
    Timer1->SetOnTimer([this] { SerialTimeOut(); });
    Serial1->setChecked(true);
    ConnectionText = texts::SerialPortClosed;
    Connect1->setEnabled(true);
    ToolButton12->setEnabled(true);
}

void TMain::OnClickTCP()
{
    ClosePort();
    ApdComPort1->SetOpen(false);
    ApdComPort1->SetDeviceLayer(dlWinsock);
    Timer1->SetOnTimer([this] { TcpTimeOut(); });
    TCPIP1->setChecked(true);
    ConnectionText = texts::TcpIpPortClosed;
    const bool peerChosen = ApdComPort1->WsAddress() != texts::NoAddress;
    Connect1->setEnabled(peerChosen);
    ToolButton12->setEnabled(peerChosen);
    SetupTcpIp();
}

// The dialog's result is not looked at: an address chosen by any way of closing it connects. An
// empty address names no peer (the port would find none to open).
void TMain::SetupTcpIp()
{
    TDlgTcpIp dialog(nullptr);
    dialog.exec();
    if (dialog.Address == texts::NoAddress || dialog.Address.empty()) return;
    ApdComPort1->SetWsAddress(dialog.Address);
    ApdComPort1->SetWsPort(IntToStr(dialog.Port));
    Connect1->setEnabled(true);
    ToolButton12->setEnabled(true);
    OpenPort();
}

// ---------------------------------------------------------------- device information

void TMain::DeviceInfoClick()
{
    if (!FrmDeviceInfo) return;
    FrmDeviceInfo->exec();
    ShowDeviceInfo = FrmDeviceInfo->CheckBox1->isChecked();
    OpenSettingsKey();
    Registry->WriteBool(texts::ValueShowDeviceInfo, ShowDeviceInfo);
    Registry->CloseKey();
}

}  // namespace ulmar
