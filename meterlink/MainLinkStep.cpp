// The replies kept in step with the commands: every line the meter sends passes here before a
// reply handler sees it. See LinkSync.h for the signs of a shift and what the link does then.

#include "meterlink/LinkLogic.h"
#include "meterlink/LinkSync.h"
#include "meterlink/LinkTexts.h"
#include "meterlink/ReplyMatcher.h"
#include "meterlink/ReplyTimer.h"
#include "meterlink/StepKeeper.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "workbench/Main.h"

namespace ulmar {

// The matcher hands each line to `handler` once it has been found to be the reply to the command
// outstanding.
void TMain::ListenWith(void (TMain::*handler)(const std::string&))
{
    ApdDataPacket1->SetOnStringPacket([this, handler](const std::string& reply) {
        if (LineInStep(reply)) (this->*handler)(reply);
    });
}

// True when the line being delivered answers the command outstanding. A line nobody asked for,
// or one that arrived before the outstanding command was sent, is dropped, and the line must fall
// quiet before anything more goes out. So is a reply unlike what this meter answers to such a
// command (a stray line, with the true reply still to come): the command then goes out once more.
// A reply to a command that was sent again is taken, and the line must fall quiet before the next
// command goes out: the answers to its other copies may still come. So is a doubtful answer to an
// erase, or to a command sent again after a doubted reply.
bool TMain::LineInStep(const std::string& line)
{
    LinkSync& sync = Step->Sync;
    const std::string command = LinkIdle ? std::string() : WithoutNodeAddress(CurrentCommand);
    const bool lateOnPurpose = !LinkIdle && AnswersLateOnPurpose(command);
    switch (sync.Classify(ApdDataPacket1->DeliveringStamp(), !LinkIdle)) {
    case LineFate::Reply: {
        if (Step->Shapes.Doubt(command, line)) {
            SettleLine();
            return false;
        }
        // The meter may answer every copy of a command sent again: those answers are let arrive
        // before the next command is sent.
        if (!lateOnPurpose) Step->Pace.Answered(Step->Now());
        Step->Strays.Answered(Step->Now());
        // A reply that stands although unlike this meter's answers (an erase's, or a copy's after
        // a doubted reply) is most likely a stray line with the true answer still to come: it
        // counts as one, and the line falls quiet before the next command, as it does after a
        // command sent again.
        const bool inDoubt = Step->Shapes.TakenInDoubt();
        if (inDoubt) NoteStrayLine();
        if (sync.SettleAfterReply(lateOnPurpose) || inDoubt) Step->Settle();
        return true;
    }
    case LineFate::Unasked:
    case LineFate::Settling:
        // An answer the meter owed to a copy of the command answered last: expected, and dropped.
        if (Step->Pace.TakeOwed(Step->Now())) return false;
        NoteStrayLine();
        if (LinkIdle && sync.ReportUnasked()) Memo1->appendPlainText(ToQ(texts::UnaskedLinesDropped));
        if (LinkIdle) Step->Settle();
        return false;
    case LineFate::Early:
        SendWriteAgain();
        SettleLine();
        return false;
    }
    return false;
}

// After a sign of a shift: nothing more is sent (and no time-out runs) until the line has fallen
// quiet; the command outstanding then goes out again. A command the meter answers late on purpose
// is left to its answer.
void TMain::SettleLine()
{
    NoteStrayLine();
    if (!LinkIdle && AnswersLateOnPurpose(WithoutNodeAddress(CurrentCommand))) return;
    Timer1->SetEnabled(false);
    Step->Settle();
}

// The line taken for the reply of the write before the outstanding command may have been a stray
// one: the write goes out again first, once the line is quiet. Writing a value twice is harmless.
void TMain::SendWriteAgain()
{
    if (LinkIdle || AnswersLateOnPurpose(WithoutNodeAddress(CurrentCommand))) return;
    const std::string write = Step->LastWrite.TakeBack();
    if (!write.empty()) CommandQueue->PutBack(write);
}

// The line fell quiet: the head of the queue goes out, whether it went out before or not. A line
// that did not fall quiet within the wait's limit is a meter that prints: it is waited for until
// it is really quiet, however long that takes.
void TMain::LineFellQuiet()
{
    // Lines still coming: the wait was given up on after its limit.
    if (!Step->Strays.QuietFor(Step->Now(), Step->Pace.QuietMilliseconds())) {
        if (Step->Strays.NeverFellQuiet())
            QMetaObject::invokeMethod(this, [this] { MeterKeepsPrinting(); }, Qt::QueuedConnection);
        Step->Settle();
        return;
    }
    LinkIdle = true;
    CommandQueueChange();
}

// Every stray line counts towards a meter that prints; the first time it counts as printing the
// user is told, once the line's handling is over.
void TMain::NoteStrayLine()
{
    if (!Step->Strays.Stray(Step->Now())) return;
    QMetaObject::invokeMethod(this, [this] { MeterKeepsPrinting(); }, Qt::QueuedConnection);
}

// A download ends as Esc ends it (the meter may be left halted and partly written); the watches
// wait, as the link does, until the line falls quiet.
void TMain::MeterKeepsPrinting()
{
    if (Downloading && PortOpen()) ClosePort();
    MessageDlg(texts::MeterPrinting, TMsgDlgType::mtWarning, mbOK);
}

// One box at a time: errors that come while it is open go to the message pane.
void TMain::ReportLinkError(const std::string& message)
{
    if (!Step->ErrorBoxes.Open()) {
        Memo1->appendPlainText(ToQ(ErrorBoxText(message)));
        return;
    }
    ShowErrorBox(message);
    Step->ErrorBoxes.Closed();
}

}  // namespace ulmar
