// The download: the compiled image into the meter, every register read back and verified.

#include "meterlink/DownloadImage.h"
#include "meterlink/DownloadTexts.h"
#include "meterlink/EventWait.h"
#include "meterlink/LinkLogic.h"
#include "meterlink/MacroTexts.h"
#include "meterlink/MeterPort.h"
#include "meterlink/MsgErasingMacro.h"
#include "meterlink/ReplyTimer.h"
#include "meterlink/StepKeeper.h"
#include "parsers/ParseCompiled.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/StatusDisplay.h"

namespace ulmar {

namespace {

// Consecutive mismatching read-backs after which the next one is reported instead of compared.
constexpr int kMaxRetries = 6;

// What status panel 1 shows after a download: the serial port and its speed, or the TCP/IP peer
// (a com-port number and a baud rate would describe no TCP/IP link).
std::string DownloadLinkText(const TMain& main)
{
    const MeterPort& port = *main.ApdComPort1;
    if (port.DeviceLayer() == dlWinsock) return ConnectionText;
    return texts::ComPortOpen1 + port.PortName() + texts::ComPortOpen2 + IntToStr(port.Baud()) + texts::ComPortOpen3;
}

// The steps before the image is taken: a locked macro offered for erasure, and the compile
// question. False when the download ends there.
bool ImageReady(TMain& main)
{
    // Only an erase clears the lock: past the question, a macro that was locked has been erased.
    const bool wasLocked = main.MacroLocked;
    if (main.MacroLocked) {
        main.HandleLockedMacro();
        if (main.MacroLocked) return false;
    }
    if (!main.Compiled &&
        MessageDlg(texts::NotCompiledQuestion, TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes)
        main.Compile1Click();
    // Halting and erasing the meter for an image with nothing in it would destroy the macro there
    // and write nothing back.
    if (CompiledImage.empty()) {
        MessageDlg(std::string(texts::NothingToDownload) + (wasLocked ? texts::MacroErased : texts::MacroUnchanged),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

// The watches switched off and the meter identified anew. False when the download ends there.
bool MeterReady(TMain& main)
{
    if (main.PortOpen()) {
        main.SetAllWatches(false);
        main.WaitForQueue();
    }
    main.OpenPort();
    return main.PortOpen();
}

// The download's image is the one the link verifies against for as long as the download runs.
class ImageInUse {
public:
    ImageInUse(TMain& main, DownloadImage& image) : Main(main), Before(main.Downloading) { main.Downloading = &image; }
    ~ImageInUse() { Main.Downloading = Before; }
    ImageInUse(const ImageInUse&) = delete;
    ImageInUse& operator=(const ImageInUse&) = delete;

private:
    TMain& Main;
    DownloadImage* Before;
};

// Every register written and read back, in the image's order; the read-backs go to the
// verification, which may queue retries behind them, so the transfer lasts until the queue is
// empty (nothing polls meanwhile: the watches are off and the link is busy). Esc stops it where
// it is.
void TransferImage(TMain& main, const DownloadImage& image, const TMsgErasing& progress)
{
    main.Verifying = true;
    main.Timer1->SetInterval(MeterPort::DefaultReplyTimeOut);
    for (const auto& [reg, value] : image.Entries()) {
        main.CommandQueue->Add(WriteCommandFor(reg, value));
        main.CommandQueue->Add(ReadCommandFor(reg));
    }
    while (main.CommandQueue->Count() > 0 && progress.isVisible() && !main.LinkClosed())
        main.WaitForQueueOrClose(&progress);
    main.CommandQueue->Clear();
    main.Verifying = false;
}

// The macro left running, and locked when "Always Lock Macro" is checked. The lock box's handler
// stays quiet: the link is still marked busy.
void RunAndLock(TMain& main, const TMsgErasing& progress)
{
    main.LockMacro->setChecked(main.AlwaysLockMacro1->isChecked());
    const int running = main.ControlBase() & ~kControlHalted;
    main.QueueControlWrite(main.LockMacro->isChecked() ? running | kControlLocked : running);
    main.Status->SetMaximum(main.CommandQueue->Count());
    main.Status->ShowSoon();
    main.WaitForQueueOrClose(&progress);
    main.CommandQueue->Clear();
}

// A download that cannot go on ends as a cancelled one: the port closed, nothing said to be
// finished, no macro marked as downloaded.
void EndCancelled(TMain& main)
{
    main.ClosePort();
    main.EnableControls(true);
}

}  // namespace

// Every step may find the link closed under it (the serial line went away, a time-out question
// was answered No): nothing more is queued then, as nothing more would be sent.
void TMain::DownloadMacroClick()
{
    // It needs its replies before it goes on: it does not start inside another operation's wait.
    if (RefusedWhileWaiting()) return;
    if (!ImageReady(*this)) return;
    DownloadImage image(CompiledImage);
    const ImageInUse inUse(*this, image);
    if (!MeterReady(*this)) return;
    LinkBusy = true;
    // The macro of the last download is about to be erased: no breakpoints against it.
    MacroDownloaded = false;
    EnableControls(false);
    // A watch switched on during the identification would keep the transfer from ever ending.
    SetAllWatches(false);
    Memo1->clear();
    Memo1->appendPlainText(ToQ(texts::DownloadProgress));
    QueueControlWrite(ControlBase() | kControlHalted);
    WaitForQueue();
    if (!LinkClosed()) SendEraseCommand(texts::EraseMacroCommand);
    if (ApplicationTerminating()) return;
    if (LinkClosed()) return EndCancelled(*this);

    TMsgErasing progress(nullptr, texts::DownloadingData);
    progress.show();
    TransferImage(*this, image, progress);
    if (!LinkClosed()) RunAndLock(*this, progress);
    LinkBusy = false;
    // A source changed meanwhile is not what the meter now holds: no breakpoints against it.
    MacroDownloaded = image.MatchesSource();
    if (progress.ModalResult == mrCancel || LinkClosed()) {
        ClosePort();
    } else {
        SetStatusText(0, texts::DownloadFinished);
        Memo1->appendPlainText(ToQ(texts::DownloadFinished));
        SetStatusText(1, DownloadLinkText(*this));
    }
    EnableControls(true);
}

// The commands queued so far answered, as WaitForQueue. A closed window stops the wait before the
// next reply sends yet another command; so does a closed link, which sends nothing more.
void TMain::WaitForQueueOrClose(const QWidget* progress)
{
    const LinkWaits::Ticket ticket = LinkWaits::TicketFor(*CommandQueue);
    const LinkWaits::Hold waiting = Waits.Waiting();
    WaitForEvents([this, progress, ticket] {
        return LinkWaits::Answered(*CommandQueue, ticket) || !progress->isVisible() || LinkClosed();
    });
}

// A read of a register the image does not hold was not queued by the transfer (an execution
// address, a breakpoint register): there is nothing to compare it with and nothing to write back.
void TMain::VerifyDownload(const std::string& reg, const std::string& reply)
{
    const TCompiledImage& image = Downloading ? Downloading->Entries() : CompiledImage;
    if (image.find(reg) == image.end()) return;
    const std::string expected = ValueIn(image, reg);
    // A read-back that came amid lines nobody asked for may have been crowded out by them: it is
    // compared and, when it differs, written and read again, but never reported.
    if (VerifyRetries >= kMaxRetries && !Step->Strays.Noisy()) {
        VerifyRetries = 0;
        Memo1->appendPlainText(ToQ(texts::MismatchRegister + reg + texts::MismatchSent + expected +
                                   texts::MismatchReceived + reply));
        return;
    }
    if (DataMatches(expected, reply)) {
        VerifyRetries = 0;
        return;
    }
    if (VerifyRetries < kMaxRetries) ++VerifyRetries;
    CommandQueue->Add(WriteCommandFor(reg, expected));
    CommandQueue->Add(ReadCommandFor(reg));
}

// A meter may echo a value with a decimal point, leading zero, status letters, the ACK or the
// command's "*" around it: what is left once the value itself is taken out must be nothing, or a
// run of those characters. It only compares: the reply time-out stays as the link set it, so a
// meter that falls silent during the transfer is still noticed.
bool TMain::DataMatches(const std::string& expected, const std::string& received)
{
    if (received == expected) return true;
    std::string rest = received;
    const std::size_t point = rest.find('.');
    if (point != std::string::npos) rest.erase(point, 1);
    if (!expected.empty()) {
        const std::size_t at = rest.find(expected);
        if (at != std::string::npos) rest.erase(at, expected.size());
    }
    return rest.empty() || VerifyIgnoreChars.find(rest) != std::string::npos;
}

}  // namespace ulmar
