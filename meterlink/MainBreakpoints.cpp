// Breakpoints and the execution line: the gutter click that sets or clears a breakpoint in the
// meter, the execution-line mark that follows the execution-address replies, and the highlight of
// the execution line while the caret stands on it.
//
// ExecMark is an editor marker handle. -1 is no mark. A handle whose marker has left the gutter
// (markerLine gives -1) is a mark on no line, not visible: the state after the macro was started
// or halted, or after a reply that maps to no line. Both read as line 0 through ExecMarkLine.
#include "meterlink/BreakpointLogic.h"
#include "meterlink/BreakpointTexts.h"
#include "meterlink/LinkLogic.h"
#include "meterlink/PollReads.h"
#include "meterlink/StepKeeper.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

namespace {

// Marker numbers: the gutter images of ImageList2.
constexpr int kExecutionLineImage = 0;
constexpr int kBreakpointImage = 1;

// The execution-line mark leaves the gutter; its handle stays, as a mark on no line.
void TakeExecMarkFromGutter(TMain& main)
{
    if (main.ExecMarkLine() != 0) main.SynEdit->markerDeleteHandle(main.ExecMark);
}

// Every mark of a line goes, however many clicks put one there (QScintilla's markerDelete takes
// only one of each kind); the execution-line mark among them makes ExecMark none.
void ClearLineMarks(TMain& main, int line)
{
    if (main.ExecMarkLine() == line) main.ExecMark = -1;
    main.SynEdit->SendScintilla(QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(line - 1), -1L);
}

}  // namespace

void TMain::BindDebugEvents()
{
    // Only the line of the click matters, whichever sensitive margin took it.
    connect(SynEdit, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { SynMemo1GutterClick(line + 1); });
    connect(SynEdit, &QsciScintillaBase::SCN_PAINTED, this, [this] { SynEditPaint(); });
    BindWatchEvents();
}

int TMain::ExecMarkLine() const
{
    if (ExecMark < 0) return 0;
    return SynEdit->markerLine(ExecMark) + 1;
}

// Sets or clears the line's breakpoint. The meter learns of it through the queue only: nothing
// here waits for a reply.
void TMain::SynMemo1GutterClick(int line)
{
    // A download under way erases the macro the breakpoints would belong to.
    if (!MacroDownloaded || Downloading || !PortOpen()) {
        MessageDlg(texts::BreakpointsDisabled, TMsgDlgType::mtInformation, mbOK);
        return;
    }
    if (BreakPoints->Toggle(line)) SynEdit->markerAdd(line - 1, kBreakpointImage);
    else ClearLineMarks(*this, line);
    // A refused line still sends the pair the table left: 0 into its highest free register for a
    // line without code, the previous pair again when every register is in use. The reads of the
    // control register and the execution address are the poll's: a poll already running has
    // them queued, and a second pair would start a second poll beside it. A control read queued
    // already stands before the click's write, though: one more is queued once the write is
    // answered, so the window learns what the meter holds after it.
    const int base = ControlBase();
    const std::string controlRead = ReadCommandFor(ControlRegister);
    const int control = ArmedControlValue(base, BreakPoints->UsedSlots);
    const std::string controlWrite = WriteCommandFor(ControlRegister, IntToStr(control));
    const std::string addressRead = ReadCommandFor(IntToStr(WatchpointRegister));
    for (const std::string& command : GutterClickCommands(BreakPoints->LastSlot, BreakPoints->LastAddress,
                                                          ControlRegister, base, BreakPoints->UsedSlots,
                                                          WatchpointRegister)) {
        if (command == addressRead) {
            QueueReadOnce(*CommandQueue, command);
        } else if (command == controlRead) {
            if (!QueueReadOnce(*CommandQueue, command)) Step->Control.OweRead(CommandQueue->Entered());
        } else {
            CommandQueue->Add(command);
            if (command == controlWrite) Step->Control.Queued(control, CommandQueue->Entered());
        }
    }
}

// A reply to the read of the execution-address register: the mark moves to the line of that
// address, and while the macro runs the control register is read next, so the two are polled in
// turn. A reply that is no integer takes the old mark and places none, and no read follows here:
// false, and the caller treats the reply as the stray line it most likely was (the address is
// read again once the line is quiet).
bool TMain::ExecutionAddressReply(const std::string& reply)
{
    TakeExecMarkFromGutter(*this);
    if (!ParseReplyNumber(reply).IsInteger) return false;
    const int line = BreakPoints->AddressToLine(reply);
    if (line != 0) {
        // A line past the end of the text (an edit after the compile) takes no mark.
        ExecMark = SynEdit->markerAdd(line - 1, kExecutionLineImage);
        SetActiveLineColor(static_cast<int>(HighlightColor));
        SetCaret(line, CaretColumn());
        SynEdit->ensureLineVisible(line - 1);
    }
    // A closing polls nothing more.
    if (!MacroHalted && !Waits.ClosingPort()) QueueReadOnce(*CommandQueue, ReadCommandFor(ControlRegister));
    return true;
}

// After each repaint: the execution line keeps its colour while the caret stands on it.
void TMain::SynEditPaint()
{
    const int line = ExecMarkLine();
    SetActiveLineColor(line != 0 && CaretLine() == line ? static_cast<int>(HighlightColor) : clNone);
}

// Only a real change reaches the editor: every change repaints, and the paint handler sets the
// colour again.
void TMain::SetActiveLineColor(int color)
{
    if (color == ActiveLineColor) return;
    ActiveLineColor = color;
    const QColor shown = ColorToQColor(color);
    if (shown.isValid()) SynEdit->setCaretLineBackgroundColor(shown);
    SynEdit->setCaretLineVisible(shown.isValid());
}

}  // namespace ulmar
