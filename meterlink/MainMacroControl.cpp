// Macro control: run and halt, single step, lock, erase and re-initialise, and the two options of
// the Edit menu that belong to them.
#include "meterlink/DlgEraseMacro.h"
#include "meterlink/LinkLogic.h"
#include "meterlink/LinkTexts.h"
#include "meterlink/MacroTexts.h"
#include "meterlink/MeterPort.h"
#include "meterlink/MsgErasingMacro.h"
#include "meterlink/ReplyTimer.h"
#include "meterlink/StepKeeper.h"
#include "platform/ScreenCursor.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/SettingsTexts.h"

namespace ulmar {

namespace {

constexpr int kInitTimeOut = 7500;

// The execution-line mark leaves the gutter; the handle stays, on no line, until the next
// execution-address reply replaces it.
void HideExecMark(TMain& main)
{
    if (main.ExecMark < 0 || main.SynEdit->markerLine(main.ExecMark) < 0) return;
    main.SynEdit->markerDeleteHandle(main.ExecMark);
}

}  // namespace

// The macro commands' menu items, tool buttons and check boxes. The lock box is also set by code
// (every control-register read, the download): its handler must run on every real change of its
// state, so both boxes hang on the change of state, not on the click.
void TMain::BindMacroEvents()
{
    connect(DownloadAll1, &QAction::triggered, this, [this] { DownloadMacroClick(); });
    connect(ToolButton7, &QToolButton::clicked, this, [this] { DownloadMacroClick(); });
    connect(MacroOnOff1, &QAction::triggered, this, [this] { ToggleMacro(); });
    connect(ToolButton10, &QToolButton::clicked, this, [this] { ToggleMacro(); });
    connect(SingleStep, &QCheckBox::toggled, this, [this] { SingleStepClick(); });
    connect(LockMacro, &QCheckBox::toggled, this, [this] { LockMacroClick(); });
    connect(ToolButton14, &QToolButton::clicked, this, [this] { EraseMacroSpace(); });
    // The option handlers toggle the check mark themselves: undo the toggle the menu made.
    connect(OEMEnabled, &QAction::triggered, this, [this](bool checked) {
        OEMEnabled->setChecked(!checked);
        OnClickOEMMode();
    });
    connect(AlwaysLockMacro1, &QAction::triggered, this, [this](bool checked) {
        AlwaysLockMacro1->setChecked(!checked);
        AlwaysLockMacro1Click();
    });
}

int TMain::ControlBase() const
{
    return Step->Control.Base(ControlValue);
}

void TMain::QueueControlWrite(int value)
{
    CommandQueue->Add(WriteCommandFor(ControlRegister, IntToStr(value)));
    Step->Control.Queued(value, CommandQueue->Entered());
    CommandQueue->Add(ReadCommandFor(ControlRegister));
}

void TMain::ToggleMacro()
{
    if (!PortOpen()) return;
    HideExecMark(*this);
    QueueControlWrite(MacroHalted ? ControlBase() & ~kControlHalted : ControlBase() | kControlHalted);
    WaitUnlessInsideWait();
}

void TMain::SingleStepClick()
{
    if (!PortOpen()) return;
    QueueControlWrite(SingleStep->isChecked() ? ControlBase() | kControlSingleStep : ControlBase() & ~kControlSingleStep);
    WaitUnlessInsideWait();
}

void TMain::LockMacroClick()
{
    if (!PortOpen() || LinkBusy) return;
    if (!LockMacro->isChecked()) {
        MessageDlg(texts::LockRemovedAtDownload, TMsgDlgType::mtInformation, mbOK);
        return;
    }
    if (MessageDlg(texts::LockQuestion, TMsgDlgType::mtWarning, mbYes | mbNo) != mrYes) {
        // Unchecking runs this handler again; LinkBusy keeps that run quiet.
        LinkBusy = true;
        LockMacro->setChecked(false);
        LinkBusy = false;
        return;
    }
    QueueControlWrite(ControlBase() | kControlLocked);
    WaitUnlessInsideWait();
}

// An erase needs its replies before it goes on: it does not start inside another operation's wait.
void TMain::EraseMacroSpace()
{
    if (RefusedWhileWaiting()) return;
    TDlgEraseWarning dialog(nullptr, OEMEnabled->isChecked());
    const int choice = RunModal(dialog);
    if (choice == mrCancel) {
        SetStatusText(0, texts::EraseAborted);
        return;
    }
    try {
        ApdComPort1->SetOpen(true);
    } catch (const std::exception&) {
        MessageDlg(texts::PortInUse, TMsgDlgType::mtWarning, mbOK);
    }
    if (!PortOpen()) return;
    SendEraseCommand(choice == mrEraseOem ? texts::EraseOemCommand : texts::EraseMacroCommand);
    // The link may have been closed meanwhile (the line went away, a time-out question answered No).
    if (!LinkClosed()) {
        CommandQueue->Add(ReadCommandFor(ControlRegister));
        WaitForQueue();
    }
    if (choice == mrOk && !LinkClosed()) {
        // The closing drops what is queued: no watch read may stand before the command.
        SetAllWatches(false);
        WaitForQueue();
        Timer1->SetInterval(kInitTimeOut);
        CommandQueue->Add(texts::InitCommand);
        ReinitPending = true;
        ClosePort();
    }
    SetDefaultCursor();
}

// Asked before the operation does anything, so a refused press leaves no trace but the box.
bool TMain::RefusedWhileWaiting()
{
    if (Waits.MayStart()) return false;
    MessageDlg(texts::MeterBusy, TMsgDlgType::mtInformation, mbOK);
    return true;
}

void TMain::SendEraseCommand(const std::string& command)
{
    SetHourglassCursor();
    // An erase takes as long as it takes: no reply time-out while the window shows.
    Timer1->SetInterval(0);
    {
        TMsgErasing window(nullptr);
        CommandQueue->Add(command);
        window.show();
        WaitForQueueOrClose(&window);
    }
    Timer1->SetInterval(MeterPort::DefaultReplyTimeOut);
    SetDefaultCursor();
}

void TMain::HandleLockedMacro()
{
    Timer1->SetEnabled(false);
    SetStatusText(0, texts::MacrosLocked);
    SetStatusText(1, ConnectionText);
    if (MessageDlg(texts::MacroLockedErase, TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes) {
        SendEraseCommand(texts::EraseMacroCommand);
        // Without the read-back (the link was closed meanwhile) the macro counts as still locked.
        if (!LinkClosed()) {
            CommandQueue->Add(ReadCommandFor(ControlRegister));
            // The read-back must not prompt about the lock it finds gone.
            LinkBusy = true;
            WaitForQueue();
            LinkBusy = false;
        }
    }
    EnableControls(true);
}

void TMain::OnClickOEMMode()
{
    OEMEnabled->setChecked(!OEMEnabled->isChecked());
    WriteCompilerOption(texts::ValueOEM, OEMEnabled->isChecked());
}

void TMain::AlwaysLockMacro1Click()
{
    WriteCompilerOption(texts::ValueMacroLock, !AlwaysLockMacro1->isChecked());
    AlwaysLockMacro1->setChecked(!AlwaysLockMacro1->isChecked());
    LockMacro->setVisible(!AlwaysLockMacro1->isChecked());
}

}  // namespace ulmar
