// The command queue: sending, framing and attribution of the meter's replies, the identification
// of the meter, and the reply time-outs with the serial hunt.

#include "meterlink/EventWait.h"
#include "meterlink/LinkLogic.h"
#include "meterlink/LinkTexts.h"
#include "meterlink/MacroTexts.h"
#include "meterlink/MeterPort.h"
#include "meterlink/MsgDeviceInfo.h"
#include "meterlink/PollReads.h"
#include "meterlink/ReplyMatcher.h"
#include "meterlink/ReplyTimer.h"
#include "meterlink/StepKeeper.h"
#include "platform/ScreenCursor.h"
#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseCommands.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/StatusDisplay.h"

namespace ulmar {

// ---------------------------------------------------------------- sending

// Runs on every change of the queue: sends the head when the link is idle. A run of commands
// that starts or ends is shown at once; the panels and the bar follow everything in between at a
// pace a person can read.
void TMain::CommandQueueChange()
{
    // While the line settles after a sign of a shift, nothing goes out.
    const bool idle = LinkIdle && !Step->Settling();
    const bool sending = idle && CommandQueue->Count() > 0;
    const bool runEnds = idle && CommandQueue->Count() == 0;
    if (idle) {
        if (CommandQueue->Count() > 0) {
            SendHead();
        } else {
            // A closed port has nothing to discard (and a TCP/IP port would connect again).
            if (PortOpen()) {
                ApdComPort1->FlushInBuffer();
                ApdComPort1->FlushOutBuffer();
            }
            Status->SetText(0, "");
            Status->SetText(1, "");
            Status->SetMaximum(100);
        }
    }
    Status->SetValue(ProgressPosition(Status->Maximum(), CommandQueue->Count()));
    if (runEnds) Status->ShowWhenReplyDone();
    else if (sending && !Status->HandlingReply()) Status->Show();
    else Status->ShowSoon();
}

// The queue keeps the command as it was queued; CurrentCommand keeps it as sent, with the node
// address, so a re-send repeats exactly what went out. Without room in the output buffer nothing
// is written now and the reply time-out deals with the command.
void TMain::SendHead()
{
    CurrentCommand = WithNodeAddress((*CommandQueue)[0], MeterAddress);
    try {
        ApdDataPacket1->SetEnabled(true);
        if (ApdComPort1->OutBuffFree() >= static_cast<int>(CurrentCommand.size()))
            ApdComPort1->PutString(CurrentCommand);
        Step->Sync.Sent(ApdDataPacket1->LinesCut());
        Step->Pace.Sent(Step->Now());
        Step->Strays.Sent();
        LinkIdle = false;
        ++SendSerial;
        Status->SetText(1, CurrentCommand);
        if (Status->Maximum() < CommandQueue->Count()) Status->SetMaximum(CommandQueue->Count());
        Status->SetText(0, RemainingText(std::max(0, Status->Value()), Status->Maximum()));
        Timer1->SetEnabled(true);
    } catch (const std::exception&) {
        SendFailed();
    }
}

// The port failed under a write. The link cannot go on, but an unsaved source must not be lost
// with it: the port is closed and the queue emptied, then the main window closes through its
// normal close sequence, which asks about the source. The application ends once the window has
// closed.
void TMain::SendFailed()
{
    Timer1->SetEnabled(false);
    LinkIdle = false;  // nothing more goes out
    ApdComPort1->SetOpen(false);
    ShowMessage(texts::SendFailed);
    CommandQueue->Clear();
    ClosePort();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (close()) UlmarApplication::Terminate();
        },
        Qt::QueuedConnection);
}

// A time-out handler's re-send: only while the command it timed out (counted by `sent`) is still
// the one outstanding; a reply that came meanwhile (during a question) has answered it. True when
// the command was written again.
bool TMain::ResendOutstanding(unsigned sent)
{
    // A line settling sends the command again itself once it is quiet.
    if (LinkIdle || SendSerial != sent || !PortOpen() || Step->Settling()) return false;
    try {
        if (ApdComPort1->OutBuffFree() < static_cast<int>(CurrentCommand.size())) return false;
        ApdComPort1->PutString(CurrentCommand);
        Step->Sync.Resent();
        Step->Pace.SentAgain(Step->Now(), Timer1->Interval());
    } catch (const std::exception&) {
        SendFailed();
        return false;
    }
    return true;
}

// The one wait of every multi-command operation: window messages are processed until the
// commands queued so far have been answered, so handlers (replies, time-outs, the user) run
// inside it. Commands queued meanwhile (the next reads of watches, the execution line's poll) are
// not waited for. An application that is ending, or a link that was closed, stops waiting:
// nothing will answer the commands any more.
void TMain::WaitForQueue()
{
    const LinkWaits::Ticket ticket = LinkWaits::TicketFor(*CommandQueue);
    const LinkWaits::Hold waiting = Waits.Waiting();
    WaitForEvents([this, ticket] {
        return LinkWaits::Answered(*CommandQueue, ticket) || UlmarApplication::Terminated() || LinkClosed();
    });
}

void TMain::WaitUnlessInsideWait()
{
    if (!Waits.InsideWait()) WaitForQueue();
}

// ---------------------------------------------------------------- replies

// Both reply handlers begin alike: the reply answers the command last sent.
void TMain::BeginReply()
{
    Timer1->SetEnabled(false);
    LinkIdle = true;
    Timer1->SetInterval(MeterPort::DefaultReplyTimeOut);
    // The re-initialise mark belongs to its command: once that is answered it is spent.
    if (WithoutNodeAddress(CurrentCommand) == texts::InitCommand) ReinitPending = false;
    CommandParser->Parse(CurrentCommand);
}

// The reply event while a connection is being identified. It acts on the version read alone; a
// reply to any other command (the version read may have been answered by a substitute reply)
// takes that command off the queue, so the opening goes on instead of waiting for ever.
void TMain::IDMeter(const std::string& reply)
{
    const StatusDisplay::ReplyHandling handling(*Status);
    BeginReply();
    if (CommandQueue->Count() > 0) SetDefaultCursor();
    const bool isRead = CommandParser->IsRead;
    const std::string reg = CommandParser->Register;
    if (isRead) {
        ConnectionText = ApdComPort1->DeviceLayer() == dlWinsock
                             ? TcpDescription(ApdComPort1->WsAddress(), ApdComPort1->WsPort())
                             : SerialDescription(ApdComPort1->PortName(), ApdComPort1->Baud(), ParityName);
    }
    if (isRead && reg == IntToStr(VersionRegister)) {
        if (!HasVersionShape(reply)) VersionReadAgain(ReadCommandFor(reg));
        else if (VersionAccepted(reply, VersionMinSetting, VersionMaxSetting)) AcceptVersion(reply);
        else RefuseVersion();
        return;
    }
    if (CommandQueue->Count() > 0) CommandQueue->Delete(0);
}

void TMain::AcceptVersion(const std::string& version)
{
    ListenWith(&TMain::AckWritten);
    LinkConnected = true;
    SetConnectCaption(texts::ClosePortButton, 9);
    SingleStep->setVisible(SupportsSingleStep(version));
    if (CommandQueue->Count() > 0) CommandQueue->Delete(0);
}

void TMain::RefuseVersion()
{
    EndIdentification(texts::VersionMismatch);
}

// The meter cannot be worked with: the user is told why (unless he has been already), and the
// port closes.
void TMain::EndIdentification(const std::string& message)
{
    if (!message.empty()) MessageDlg(message, TMsgDlgType::mtError, mbOK);
    CommandQueue->Clear();
    ClosePort();
    ConnectionText = texts::PortClosedDescription;
}

namespace {

// The window needs this read's reply, and a stray line may have taken its place: it goes out
// again first once the line is quiet (the line settles already). True when it will.
bool ReadAgainOnceQuiet(TMain& main, const std::string& read)
{
    if (!main.PortOpen() || main.Waits.ClosingPort() || !main.Step->Rereads.Again(read)) return false;
    TStringList& queue = *main.CommandQueue;
    if (queue.Count() == 0 || queue[0] != read) queue.PutBack(read);
    return true;
}

}  // namespace

// The version read was answered by a line that is no version at all: a stray line (a macro that
// prints, say), with the meter's version most likely still to come. It says nothing about the
// firmware: the version is read once more when the line is quiet. A meter that keeps answering
// so is given up on; amid its stray lines it is told to be printing (once), not to be of the
// wrong version.
void TMain::VersionReadAgain(const std::string& read)
{
    const bool amidStrays = Step->Strays.Noisy();
    SettleLine();
    if (ReadAgainOnceQuiet(*this, read) || !PortOpen() || Waits.ClosingPort()) return;
    if (!amidStrays) {
        RefuseVersion();
        return;
    }
    if (Step->Strays.AnswersOnlyStrays()) MessageDlg(texts::MeterPrinting, TMsgDlgType::mtWarning, mbOK);
    EndIdentification("");
}

// The reply event once the meter is identified. The head leaves the queue first, so the next
// command is on its way while this reply is handed on.
void TMain::AckWritten(const std::string& reply)
{
    const StatusDisplay::ReplyHandling handling(*Status);
    BeginReply();
    if (CommandQueue->Count() > 0) {
        Step->LastWrite.Answered((*CommandQueue)[0], !CommandParser->IsRead);
        CommandQueue->Delete(0);
        // A control write whose read went before it is answered: its own read goes out now (a
        // closing reads nothing more).
        if (Step->Control.ReadDue(CommandQueue->Left()) && !Waits.ClosingPort())
            QueueReadOnce(*CommandQueue, ReadCommandFor(ControlRegister));
    }
    if (CommandQueue->Count() > 0) SetDefaultCursor();
    if (!CommandParser->IsRead) return;
    // Copies: the hand-offs may run nested replies that parse other commands.
    const std::string reg = CommandParser->Register;
    const bool numeric = CommandParser->NumericRegister;
    bool badNumber = false;
    if (Verifying) VerifyDownload(reg, reply);
    else if (numeric) badNumber = DispatchNumericRead(reg, reply);
    const int row = FindWatchRow(reg);
    // While the meter prints, the reply may be one of its lines: the row waits and reads again.
    if (row != 0 && Step->Strays.Printing()) WatchWaits(row);
    else if (row != 0) UpdateWatchRow(row, reply);
    // A reply that is no number where one is read may belong to another command: the line settles
    // before the next command goes out. Reported last: the box runs its own event loop, and the
    // reply's work is done by then.
    if (!badNumber) {
        if (numeric) Step->Rereads.Answered(ReadCommandFor(reg));
        return;
    }
    // Amid stray lines the reply was most likely one of them: no box for it.
    const bool amidStrays = Step->Strays.Noisy();
    SettleLine();
    if (ReadAgainOnceQuiet(*this, ReadCommandFor(reg))) return;
    if (!amidStrays) ReportLinkError(InvalidIntegerMessage(reply));
}

// The reads the link itself cares about, each test independent of the others. A reply that is no
// integer where one is needed skips that test only; true when that happened.
bool TMain::DispatchNumericRead(const std::string& reg, const std::string& reply)
{
    bool badNumber = false;
    if (reg == ControlRegister) {
        const ReplyNumber value = ParseReplyNumber(reply);
        if (value.IsInteger) DecodeControlReply(value.Value);
        else badNumber = true;
    }
    if (reg == PortRegister) {
        const ReplyNumber port = ParseReplyNumber(reply);
        if (!port.IsInteger) {
            badNumber = true;
        } else {
            const std::string addressRegister = AddressRegisterFor(port.Value, AddressOffset);
            const std::string refusal = PortReplyRefusal(reply, addressRegister, PortRegister);
            if (!refusal.empty()) {
                EndIdentification(refusal);
                return false;
            }
            AddressRegister = addressRegister;
            CommandQueue->Add(ReadCommandFor(AddressRegister));
        }
    }
    if (reg == AddressRegister) {
        // Every later command carries the node address, and the meter's reply is attributed by
        // taking that command apart again: only a whole number of 0 or more will do.
        const ReplyNumber address = ParseReplyNumber(reply);
        if (!address.IsInteger) badNumber = true;
        else if (address.Value >= 0) MeterAddress = IntToStr(address.Value);
    }
    if (reg == IntToStr(WatchpointRegister)) {
        if (!ExecutionAddressReply(reply)) badNumber = true;
    } else if (FrmDeviceInfo) {
        for (int row = 0; row < FrmDeviceInfo->StringGrid1->rowCount(); ++row)
            if (FrmDeviceInfo->Cell(2, row) == reg) FrmDeviceInfo->SetCell(1, row, reply);
    }
    return badNumber;
}

// The control register: masked, decoded into the flags, the lock check box and the run/halt
// captions. While breakpoints are armed the execution address is read next (the execution-line
// branch reads the control register again), unless a multi-command operation runs.
void TMain::DecodeControlReply(int value)
{
    const ControlState control = DecodeControl(value);
    ControlValue = control.Value;
    // The read answered is the command that left the queue last: nothing ran since it left.
    Step->Control.ReadAnswered(CommandQueue->Left());
    MacroHalted = control.Halted;
    BreakpointsArmed = control.Armed;
    MacroLocked = control.Locked;
    LockMacro->setChecked(MacroLocked);
    if (MacroHalted) {
        MacroOnOff1->setText(texts::StartMacroItem);
        ToolButton10->setText(texts::StartMacroButton);
        SetImageIndex(ToolButton10, 7);
    } else {
        MacroOnOff1->setText(texts::HaltMacroItem);
        ToolButton10->setText(texts::HaltMacroButton);
        SetImageIndex(ToolButton10, 6);
    }
    if (BreakpointsArmed && !LinkBusy) QueueReadOnce(*CommandQueue, ReadCommandFor(IntToStr(WatchpointRegister)));
}

// ---------------------------------------------------------------- time-outs

// The re-initialise command is the one outstanding: a meter gives no reply to it, so a time-out
// answers it in the meter's place.
bool TMain::ReinitOutstanding() const
{
    return ReinitPending && !LinkIdle && WithoutNodeAddress(CurrentCommand) == texts::InitCommand;
}

// A serial meter stayed silent: the next parity and baud rate are tried with the same command.
// A re-initialised meter gives no reply at all and comes back at 9600 baud without parity.
void TMain::SerialTimeOut()
{
    Timer1->SetEnabled(false);
    SetHourglassCursor();
    if (ReinitOutstanding()) {
        ReinitPending = false;
        AckWritten("0");
        ApdComPort1->SetParity(pNone);
        ParityName = texts::ParityNone;
        ApdComPort1->SetBaud(9600);
        Timer1->SetInterval(100);
        SetStatusText(1, ConnectionText);
        return;
    }
    if (ClosingGivesUp()) return;
    const unsigned sent = SendSerial;
    const HuntStep step = NextHuntSetting(ApdComPort1->Baud(), ApdComPort1->Parity());
    ApdComPort1->SetParity(step.Parity);
    ParityName = ParityText(step.Parity);
    if (step.Parity == pNone) {
        ApdComPort1->SetBaud(step.Baud);
        Timer1->SetInterval(step.Interval);
    }
    if (HuntCycleComplete(ApdComPort1->Baud(), ApdComPort1->Parity()) &&
        MessageDlg(texts::SerialNoReply, TMsgDlgType::mtWarning, mbNo | mbRetry) != mrRetry) {
        BreakPoints->Reset();
        GiveUpLink();
        ConnectionText = texts::MeterNotFound;
        SetDefaultCursor();
    }
    if (ResendOutstanding(sent)) {
        ConnectionText = LookingForMeterText(ApdComPort1->Baud(), ParityName);
        Timer1->SetEnabled(true);
    }
    SetStatusText(1, ConnectionText);
}

// A TCP/IP meter stayed silent: the user decides. A re-initialise command is answered in the
// meter's place first. Retry sends the outstanding command again, over a new connection to the
// same peer when the meter dropped the old one; when none can be made, the question comes again.
void TMain::TcpTimeOut()
{
    Timer1->SetEnabled(false);
    SetHourglassCursor();
    const unsigned sent = SendSerial;
    if (ReinitOutstanding()) AckWritten("0");
    else if (ClosingGivesUp()) return;
    for (;;) {
        const int answer = MessageDlg(texts::TcpNoReply, TMsgDlgType::mtWarning, mbYes | mbNo | mbRetry);
        if (answer == mrYes) {
            GiveUpLink();
            if (close()) UlmarApplication::Terminate();
            return;
        }
        if (answer == mrNo) {
            ConnectionText = texts::MeterNotFound;
            GiveUpLink();
            return;
        }
        if (LinkIdle || SendSerial != sent) return;  // answered meanwhile, or nothing was outstanding
        if (Reconnected()) break;
    }
    ResendOutstanding(sent);
    if (!Step->Settling()) Timer1->SetEnabled(true);
}

// The TCP/IP connection is there again: still open, or made anew to the same peer.
bool TMain::Reconnected()
{
    if (PortOpen()) return true;
    try {
        ApdComPort1->SetOpen(true);
    } catch (const std::exception&) {
        return false;
    }
    return PortOpen();
}

// While the port closes, a meter that stays silent is neither hunted for nor asked about: the
// command is given up with whatever waits behind it, and the closing goes on without clearing the
// breakpoint registers of a meter that does not listen.
bool TMain::ClosingGivesUp()
{
    if (!Waits.ClosingPort()) return false;
    LinkConnected = false;
    AbandonOutstanding();
    SetDefaultCursor();
    return true;
}

// The meter does not answer (the user gave up, or its line went away): nothing queued will be
// answered, and the breakpoint registers are not cleared on a meter that does not listen.
void TMain::GiveUpLink()
{
    LinkConnected = false;
    CommandQueue->Clear();
    ClosePort();
}

}  // namespace ulmar
