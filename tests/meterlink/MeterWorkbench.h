#pragma once
// The real main window against the simulated meter, in this process: over TCP/IP on 127.0.0.1 or
// over a pseudo-terminal as the serial port. The simulator lives on this thread, so every wait of
// the link (and every WaitUntil here) lets it answer.
//
// One bench serves every link test: as a local object (`MeterWorkbench bench(config);`), or as the
// gtest fixture `LinkTest` for tests that start the window themselves (`Start(config, key)`).

#include <gtest/gtest.h>

#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Workbench.h"
#include "meterlink/MeterPort.h"
#include "meterlink/PortPicker.h"
#include "meterlink/ReplyMatcher.h"
#include "meterlink/ReplyTimer.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar::test {

using Lines = std::vector<std::string>;

// The compiler key the link reads, matching the simulator's registers.
struct KeyOptions {
    std::string portRegister = "1001";
    std::string addressRegister = "1002";
    std::string versionMin = "4.00";
    std::string versionMax = "5.00";
    // "Device Info" values: name -> register.
    std::vector<std::pair<std::string, int>> deviceInfo;
    // Further values of the compiler key (registry text lines, CR LF ended).
    std::string extraLines;
};

// The default key with further values.
inline KeyOptions WithKeyLines(const std::string& extraLines)
{
    KeyOptions key;
    key.extraLines = extraLines;
    return key;
}

inline std::string Dword(int value)
{
    char text[20];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
    return text;
}

std::string CompilerKey(const KeyOptions& key);

// Lets a reply time-out end only once the simulated meter has had its turn. The meter lives on
// this thread, so a loaded machine could let the 100 ms serial time-out fall due before the meter
// read the command, or before the link read the reply. Before a tick is handled, everything
// ready to run does; a reply handled meanwhile spends the tick. Replies the meter holds back on
// purpose are timers not yet due, so their time-outs still come first.
class SettledTimeOuts : public QObject {
public:
    explicit SettledTimeOuts(ReplyTimer& timer);
    ~SettledTimeOuts() override;

    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QPointer<QTimer> Tick;
    bool Settling = false;
};

class MeterWorkbench {
public:
    // A fresh installation (with the stand-in compiler) and a meter with the given registers; the
    // main window is not started yet.
    explicit MeterWorkbench(sim::MeterConfig config = sim::MeterConfig(), const KeyOptions& key = KeyOptions());
    ~MeterWorkbench();

    // Starts over: a fresh installation, a meter with the given registers, and the main window on
    // them, its port not chosen yet.
    void Start(sim::MeterConfig config = sim::MeterConfig(), const KeyOptions& key = KeyOptions());

    // The main window started with its port set to the meter, not yet open: TCP/IP as the menu
    // item leaves it, or the serial port named as the settings name it.
    TMain& StartTcp();
    TMain& StartSerial();

    // On a started window: the TCP/IP transport chosen with the simulator as the peer (as the
    // TCP/IP item and its dialog leave it), or the serial transport on the simulator's
    // pseudo-terminal, picked when the port asks; the port not yet open.
    void ChooseTcp();
    void ChooseSerial();
    // The same, then the port opened; the wire starts empty.
    void OpenTcp();
    void OpenSerial();

    // F8 (the port opens and the meter is identified); F9; F7 with the stand-in compiler leaving
    // `cmp` as its compiled code.
    void OpenPort();
    void Download();
    void Compile(const std::string& cmp);

    // Ready for the user's next action: the main window started on the meter over TCP/IP or the
    // serial line, `cmp` compiled (nothing compiled when empty), the port opened (when `open`) and
    // found open; the boxes and the wire so far forgotten.
    enum class Line { Tcp, Serial };
    void Ready(const std::string& cmp, Line line = Line::Tcp, bool open = true);

    // The debug macro (lines 2 to 6 hold code at 100 to 116, the breakpoint section names them)
    // compiled, the port opened and the macro downloaded.
    static const Lines DebugMacroSource;
    static const std::string DebugMacroInfo;
    void DownloadDebugMacro();

    // The user drops a decimal watch of each register on the watch window, then switches all
    // watches on; the rows poll from then on.
    void WatchRegisters(const Lines& registers);

    // Adds commands and waits until the queue is empty again.
    void Exchange(const Lines& commands);
    // Waits until the queue is empty: the commands queued so far and whatever their replies queue
    // behind them (the window's own waits end with the commands queued before them). False when it
    // did not empty within the time given.
    bool Settle(int milliseconds = 30000);

    // The meter puts `bytes` on its line unasked (TCP/IP or the serial line, whichever is up).
    void SendUnasked(const std::string& bytes);

    // The commands the meter heard since the last Mark, as they came over the line.
    Lines Wire() const { return core->Log(); }
    void Mark() { core->ClearLog(); }
    Lines Queue() const { return window->CommandQueue->Strings(); }
    std::vector<std::string> BoxTexts() const { return fixture->Boxes.Texts(); }
    std::vector<std::string> MemoLines() const;

    // The visible progress window, if any.
    static QWidget* ProgressWindow();

    // The window's next reply time-out comes after 50 ms instead of the transport's own, once the
    // handler running now (which may set the time-out again) is over.
    void TimeOutSoon();

    // What a download that ended as cancelled leaves: `lastHeard` was the last command the meter
    // heard and no final control write followed, the port is closed, the queue empty, nothing is
    // said to be finished and the controls are back.
    void ExpectCancelledDownload(const std::string& lastHeard) const;

    std::unique_ptr<WorkbenchFixture> fixture;
    std::unique_ptr<sim::MeterCore> core;
    std::unique_ptr<sim::MeterTcpServer> server;
    std::unique_ptr<sim::MeterPty> pty;
    std::unique_ptr<TMain> window;
    // No reply time-out of the window races the meter.
    std::unique_ptr<SettledTimeOuts> timeOuts;

private:
    void Prepare(sim::MeterConfig config, const KeyOptions& key);
    void StartWindow();
    void PointAtServer();
};

// Ends a hang that a test expects not to happen, so that the test goes on to report it: after a
// generous while `act` runs once (it lets whatever waits end), and Fired tells that it had to.
class Rescue {
public:
    explicit Rescue(std::function<void()> act, int milliseconds = 15000);
    bool Fired() const { return fired; }

private:
    QTimer timer;
    bool fired = false;
};

// The bench as a gtest fixture.
class LinkTest : public ::testing::Test, public MeterWorkbench {};

// Answers the boxes from a script after letting the event loop run for a while, as a user who
// reads the question first: replies that arrive meanwhile are handled inside the box.
class PatientAnswerer {
public:
    explicit PatientAnswerer(int pumpMilliseconds);
    ~PatientAnswerer();

    int Pump;
    std::vector<int> Script;
    std::vector<MessageRecord> Shown;
    std::function<void(const MessageRecord&)> OnShown;
};

// An image of `count` registers from 2000 on; no value is 0, what an erased register reads.
struct Image {
    explicit Image(int count);
    std::string Cmp() const;
    // The n-th command of the transfer, as a healthy link sends it.
    std::string Command(int n) const;
    std::vector<std::pair<std::string, std::string>> values;
};

// What the meter holds that differs from the image, as "register=value".
Lines Differences(const sim::MeterCore& core, const Image& image);
// The "Warning ..." lines of the message pane.
Lines Warnings(const Lines& memo);

}  // namespace ulmar::test
