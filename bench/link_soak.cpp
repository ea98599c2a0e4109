// The link soak: the real main window against the simulated meter, over TCP/IP on 127.0.0.1 or a
// pseudo-terminal as the serial line, for a given time, with a seeded random mix of meter faults
// (silence, late replies, some later than the reply time-out, fragments, a line that delivers
// replies byte by byte, junk lines, dropped connections, wrong read-backs, unheard commands, a
// short flood of lines nobody asked for) and of user actions during the operations, every box
// answered as a user would. The meter answers at its own pace: its reply time is drawn for each
// stretch (each download, each stretch of debugging) or for each reply, 0 to 1,500 ms unless
// told otherwise.
//
//   link_soak (--downloads | --debug) [--transport tcp|serial] [--minutes M | --seconds S]
//             [--seed N] [--hang-seconds H] [--registers N,N,...] [--reply-ms LOW,HIGH]
//             [--reply-time stretch|reply] [--faults NAME,NAME,...]
//
// --downloads: downloads of 64,000- and 4,000-register images (or the sizes given; fewer when the
// meter is slow, so that one download takes about 45 seconds at most), with faults at
// random commands, a key typed into the editor, Esc on the progress window; after each, the
// meter's registers are compared with the image the download started with.
// --debug: run/halt (F5), single step, gutter breakpoints, watches switched on and off, Close Port
// and Open Port, downloads of the small debug macro, with faults at random times.
// --faults narrows the faults to those named (see the usage text), "flood" among them; none at all
// with --faults none. --trace-unfinished shows the last events of every download that ends
// without "finished"; --trace-box TEXT those before the first three boxes that hold TEXT.
// After each stretch of faults the meter is left alone for a few seconds, then the watch rows, the
// run/halt caption, the lock box and the breakpoint marks are held against the meter. An operation
// that does not end within the hang bound is reported and the soak stops.
// A line of figures is printed every minute and the whole of them at the end.
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MeterWorkbench.h"
#include "SoakFaults.h"
#include "SoakProbe.h"
#include "parsers/MapClasses.h"
#include "parsers/ParseBreakpoints.h"
#include "workbench/MainGlobals.h"
#include "workbench/SymbolTree.h"

namespace {

using namespace ulmar;
using namespace ulmar::bench;

constexpr int kFirstRegister = 5000;
constexpr int kQuietMs = 3000;          // the meter left alone this long before the comparison
constexpr int kLastLateReplyMs = 6500;  // the latest a late reply comes after its fault
constexpr int kAgreeWithinMs = 10000;   // the comparison is repeated this long until all agree
constexpr std::size_t kExamples = 12;
constexpr qint64 kPerBoxMs = 6000;
constexpr int kBoxesExcused = 20;
constexpr int kBehindBoxMs = 50;  // how often a user action waiting behind a message box looks again
// An erase has no reply time-out: a meter that never heard it keeps its window open until the
// user gives up on it with Esc, as a user at the meter would after this long.
constexpr qint64 kEraseGivenUpMs = 60000;
// A download of a slow meter holds no more registers than its replies bring in this time.
constexpr int kDownloadBudgetMs = 45000;
constexpr int kFewestRegisters = 10;
// Below this reply time the meter counts as fast: the image keeps its size.
constexpr int kFastReplyMs = 5;

const char* const kFinished = "Downloading of Macro finished.";
const char* const kMismatch = "Warning: Data doesn't match.";

// The debug macro: lines 2 to 6 hold code at 100 to 116; the meter passes 90 to 124 in turn.
const std::vector<std::string> kSource = {"start:", "a = 1", "b = 2", "c = 3", "d = 4", "e = 5", "", "end"};
const std::string kDebugInfo = "BREAKPOINTS\r\n2 100\r\n3 104\r\n4 108\r\n5 112\r\n6 116\r\n";
const std::vector<std::pair<int, std::string>> kLineAddresses = {{2, "100"}, {3, "104"}, {4, "108"},
                                                                  {5, "112"}, {6, "116"}};
// Watched registers; each value has bits the control register never holds, so one written there
// shows.
const std::vector<std::pair<std::string, std::string>> kWatches = {
    {"2000", "33"}, {"2001", "49"}, {"2002", "141"}, {"2003", "97"}};
const std::vector<std::string> kBreakpointRegisters = {"1021", "1022", "1023", "1024"};

enum WatchColumn { kActive = 0, kRegister = 2, kValue = 4 };

struct Options {
    bool downloads = true;
    bool serial = false;
    ReplyTime replyTime;
    std::vector<Fault> faults;  // empty: all of them
    bool floods = true;
    bool noFaults = false;
    bool traceUnfinished = false;
    std::string traceBox;  // the events before the first boxes holding this text are shown
    qint64 seconds = 60;
    unsigned seed = 0;
    int hangSeconds = 120;
    std::vector<int> sizes = {64000, 4000};
};

bool ParseFaults(const std::string& list, Options& options)
{
    options.floods = false;
    if (list == "none") {
        options.noFaults = true;
        return true;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(',', from);
        const std::string name = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        Fault fault;
        if (name == "flood") options.floods = true;
        else if (FaultByShortName(name, fault)) options.faults.push_back(fault);
        else return false;
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    // Only floods: the other faults are none.
    options.noFaults = options.faults.empty();
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    options.seed = std::random_device()();
    bool mode = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool value = i + 1 < argc;
        if (arg == "--downloads" || arg == "--debug") {
            options.downloads = arg == "--downloads";
            mode = true;
        } else if (arg == "--transport" && value && (std::strcmp(argv[i + 1], "tcp") == 0 ||
                                                     std::strcmp(argv[i + 1], "serial") == 0)) {
            options.serial = std::strcmp(argv[++i], "serial") == 0;
        } else if (arg == "--reply-time" && value && (std::strcmp(argv[i + 1], "stretch") == 0 ||
                                                      std::strcmp(argv[i + 1], "reply") == 0)) {
            options.replyTime.PerReply = std::strcmp(argv[++i], "reply") == 0;
        } else if (arg == "--reply-ms" && value) {
            const char* text = argv[++i];
            const char* comma = std::strchr(text, ',');
            options.replyTime.LowMs = std::clamp(std::atoi(text), 0, 60000);
            options.replyTime.HighMs = comma ? std::clamp(std::atoi(comma + 1), 0, 60000) : options.replyTime.LowMs;
            if (options.replyTime.HighMs < options.replyTime.LowMs) return false;
        } else if (arg == "--trace-box" && value) {
            options.traceBox = argv[++i];
        } else if (arg == "--trace-unfinished") {
            options.traceUnfinished = true;
        } else if (arg == "--faults" && value) {
            if (!ParseFaults(argv[++i], options)) return false;
        } else if (arg == "--minutes" && value) {
            options.seconds = 60 * std::max(0L, std::atol(argv[++i]));
        } else if (arg == "--seconds" && value) {
            options.seconds = std::max(0L, std::atol(argv[++i]));
        } else if (arg == "--seed" && value) {
            options.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--hang-seconds" && value) {
            options.hangSeconds = std::max(10, std::atoi(argv[++i]));
        } else if (arg == "--registers" && value) {
            options.sizes.clear();
            for (const char* p = argv[++i]; *p; ++p) {
                options.sizes.push_back(std::max(1, std::atoi(p)));
                while (p[1] && *p != ',') ++p;
            }
        } else {
            return false;
        }
    }
    return mode && !options.sizes.empty();
}

std::string Seconds(qint64 ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

class Soak {
public:
    Soak(const Options& options, SoakApplication& app);
    int Run();

private:
    // --- Operations: each a user action handled in the event loop, watched for hangs.
    struct ActiveOp {
        std::string Name;
        qint64 Start;
        qint64 BoundMs;
        int BoxesAtStart;
    };
    class OpScope {
    public:
        OpScope(Soak& soak, std::string name, qint64 boundMs) : S(soak)
        {
            S.Active.push_back({std::move(name), SoakClock(), boundMs, S.Boxes->Shown});
        }
        ~OpScope() { S.Active.pop_back(); }

    private:
        Soak& S;
    };
    void Do(const std::string& name, const std::function<void()>& action, qint64 boundMs = 0);
    void Later(int ms, const std::string& name, std::function<void()> action);
    void Idle(int ms);
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(Random) < p; }
    bool TimeLeft() const { return SoakClock() - Began < Opt.seconds * 1000; }

    // --- User actions.
    void PressF5();
    void ToggleSingleStep();
    void ClickGutter();
    void ToggleWatch();
    void ClosePortOrOpen();
    void PressF9();
    void TypeKey();
    void EscapeProgress();

    // --- The two soaks.
    void SetUp();
    void DownloadsSoak();
    void OneDownload(int registers);
    void VerifyImage(const std::vector<std::pair<std::string, std::string>>& image, bool finished, int registers);
    void DebugSoak();
    void FaultStretch(qint64 ms);
    void ArmFaultsUntil(qint64 end);
    void ChooseLine();
    void LineBack();
    std::string Pace() const;
    void Arm(Fault fault);
    // The last things that happened (polls left out), for a person who looks into a hang or a
    // disagreement.
    void Trace(const std::string& what);
    bool IsPoll(const std::string& command, const sim::Reply& reply) const;
    void PrintTrace() const;

    // --- After the faults stop.
    void QuietAndCompare();
    std::vector<std::string> Disagreements() const;
    std::set<std::string> MarkedAddresses() const;

    // --- Figures.
    void Watchdog();
    void EndUnansweredErase(qint64 now);
    void Hang(const ActiveOp& op);
    void PrintMinute();
    void PrintFinal();

    const Options Opt;
    SoakApplication& App;
    std::mt19937 Random;
    test::MeterWorkbench Bench;
    TMain* W = nullptr;
    sim::MeterCore* Core = nullptr;
    QObject Holder;
    QTimer Dog;
    std::vector<ActiveOp> Active;
    unsigned Generation = 0;
    qint64 Began = 0;
    int Minutes = 0;
    int LastControl = 0;
    // Close Port and a download clear the meter's breakpoint registers and leave the marks and the
    // table as they were, by design: the addresses marked then may or may not be in the meter until their line
    // is clicked again.
    std::set<std::string> StaleMarks;
    bool AddressReported = false;
    long DownloadCommands = 0;
    qint64 F9Lasts = 0;  // how long F9's control writes may come after the press
    std::vector<std::pair<long, Fault>> Plan;  // faults at command counts of the download under way

    std::unique_ptr<BoxAnswerer> Boxes;
    std::unique_ptr<ControlAudit> Audit;
    std::unique_ptr<FaultInjector> Faults;
    std::unique_ptr<Flood> Flooder;

    // Figures.
    int Downloads = 0, Finished = 0, Cancelled = 0, FinishedWithDifference = 0, Warnings = 0;
    long RegistersVerified = 0, RegistersDiffering = 0;
    qint64 EraseSince = 0;
    int ErasesGivenUp = 0;
    int Checks = 0, Agreeing = 0, Hangs = 0, MarksCompared = 0, LinesBack = 0, TracedBoxes = 0;
    std::map<std::string, int> Actions;
    std::deque<std::string> Recent;
    std::vector<std::string> DifferenceExamples, DisagreementExamples;
};

Soak::Soak(const Options& options, SoakApplication& app)
    : Opt(options), App(app), Random(options.seed), Bench(sim::MeterConfig())
{
}

// ---------------------------------------------------------------- operations

// Runs the action as the handler of an event, as a key or a click would run, and waits at the
// top of the event loop until it is over.
void Soak::Do(const std::string& name, const std::function<void()>& action, qint64 boundMs)
{
    bool done = false;
    const qint64 bound = boundMs > 0 ? boundMs : Opt.hangSeconds * 1000LL;
    QTimer::singleShot(0, &Holder, [&] {
        OpScope scope(*this, name, bound);
        ++Actions[name];
        Trace("user: " + name);
        action();
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// An action at a later moment of the operation under way; none once that operation is over.
void Soak::Later(int ms, const std::string& name, std::function<void()> action)
{
    const unsigned generation = Generation;
    QTimer::singleShot(ms, &Holder, [this, generation, name, action = std::move(action)] {
        if (generation != Generation) return;
        // A message box is modal: the user reaches the window behind it only once it is answered.
        if (Boxes->AnyOpen()) {
            Later(kBehindBoxMs, name, action);
            return;
        }
        OpScope scope(*this, name, Opt.hangSeconds * 1000LL);
        ++Actions[name];
        Trace("user: " + name);
        action();
    });
}

void Soak::Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---------------------------------------------------------------- user actions

void Soak::PressF5()
{
    if (!W->MacroOnOff1->isEnabled()) return;
    Audit->Expect("F5", kHalt, W->MacroHalted ? 0 : kHalt, ControlValue);
    W->MacroOnOff1->trigger();
}

void Soak::ToggleSingleStep()
{
    if (!W->SingleStep->isEnabled()) return;
    const bool next = !W->SingleStep->isChecked();
    Audit->Expect("single step", kStep, next ? kStep : 0, ControlValue);
    W->SingleStep->setChecked(next);
}

void Soak::ClickGutter()
{
    const int line = Between(1, static_cast<int>(kSource.size()));
    const int belief = ControlValue;
    // The click takes a mark away in the table and in the meter alike.
    for (const auto& [marked, address] : kLineAddresses)
        if (marked == line && W->MacroDownloaded && W->PortOpen()) StaleMarks.erase(address);
    Trace("gutter click on line " + std::to_string(line));
    emit W->SynEdit->marginClicked(1, line - 1, Qt::NoModifier);
    if (W->MacroDownloaded && W->PortOpen())
        Audit->Expect("gutter click", kArmed, BreakPoints->UsedSlots > 0 ? kArmed : 0, belief);
}

void Soak::ToggleWatch()
{
    if (Chance(0.15)) {
        (Chance(0.5) ? W->AllOn1 : W->AllOff1)->trigger();
        return;
    }
    W->SetWatchRow(Between(1, static_cast<int>(kWatches.size())));
    W->WatchOnOff1->trigger();
}

void Soak::ClosePortOrOpen()
{
    if (!W->Connect1->isEnabled()) return;
    if (W->PortOpen() || W->LinkConnected) {
        Audit->Expect("Close Port", kArmed, 0, ControlValue);
        const std::set<std::string> marked = MarkedAddresses();
        StaleMarks.insert(marked.begin(), marked.end());
    }
    W->Connect1->trigger();
}

void Soak::PressF9()
{
    if (!W->DownloadAll1->isEnabled()) return;
    // The download's erase empties the meter's breakpoint registers and leaves the marks, as Close
    // Port does.
    const std::set<std::string> marked = MarkedAddresses();
    StaleMarks.insert(marked.begin(), marked.end());
    Audit->Expect("F9 halts", kHalt, kHalt, ControlValue, F9Lasts);
    Audit->Expect("F9 runs", kHalt | kLock, 0, ControlValue, F9Lasts);
    // A download that cannot go on (a meter that keeps printing) ends as Esc ends it: the port
    // closes, and the closing clears the breakpoints as Close Port does.
    Audit->Expect("F9 ends as Esc ends it", kArmed, 0, ControlValue, F9Lasts);
    W->SetStatusText(0, "");
    W->DownloadAll1->trigger();
}

void Soak::TypeKey()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(W->SynEdit, &press);
    QCoreApplication::sendEvent(W->SynEdit, &release);
}

void Soak::EscapeProgress()
{
    QWidget* progress = test::MeterWorkbench::ProgressWindow();
    if (!progress) return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(progress, &press);
}

// ---------------------------------------------------------------- set-up

void Soak::SetUp()
{
    sim::MeterConfig config;
    for (const auto& [reg, value] : kWatches) config.registers[reg] = value;
    for (int address = 90; address <= 124; address += 2) config.trace.push_back(std::to_string(address));
    Bench.Start(config);
    W = Bench.window.get();
    Core = Bench.core.get();
    Faults = std::make_unique<FaultInjector>(*Core, Random, Opt.replyTime);
    if (!Opt.faults.empty()) Faults->Allow(Opt.faults);
    ChooseLine();
    Boxes = std::make_unique<BoxAnswerer>(Random);
    std::vector<std::string> watched, addresses;
    for (const auto& watch : kWatches) watched.push_back(watch.first);
    for (const auto& line : kLineAddresses) addresses.push_back(line.second);
    Audit = std::make_unique<ControlAudit>("1010", watched, kBreakpointRegisters, addresses);
    Core->observer = [this](const std::string& command, const sim::Reply& reply) {
        const int uncaused = Audit->Uncaused + Audit->OtherUncaused;
        Audit->Heard(command, !reply.lines.empty(), LastControl);
        LastControl = Core->Control();
        Faults->Heard(command, reply);
        // The last queued command on the wire: whatever the user asked for has gone out.
        if (W->CommandQueue->Count() <= 1) Audit->QueueEmpty();
        if (!IsPoll(command, reply)) {
            std::string replies;
            for (const std::string& line : reply.lines) replies += " \"" + sim::Printable(line) + "\"";
            Trace("heard " + command + " ->" + (replies.empty() ? " nothing" : replies) + " in " +
                  std::to_string(Core->switches.delayMs) + " ms" + (reply.hangUp ? ", then hangs up" : ""));
        }
        if (Audit->Uncaused + Audit->OtherUncaused > uncaused && uncaused < 2) {
            std::printf("UNCAUSED WRITE %s\n", Audit->Examples.back().c_str());
            PrintTrace();
            std::fflush(stdout);
        }
        ++DownloadCommands;
        while (!Plan.empty() && Plan.front().first <= DownloadCommands) {
            Arm(Plan.front().second);
            Plan.erase(Plan.begin());
        }
    };
    // A wait three deep or more: what led there.
    App.Deeper = [this](int depth) {
        if (depth < 3) return;
        std::printf("WAITS NESTED %d DEEP (operations under way:", depth);
        for (const ActiveOp& op : Active) std::printf(" \"%s\"", op.Name.c_str());
        std::printf(")\n");
        PrintTrace();
        std::fflush(stdout);
    };
    Boxes->Trace = [this](const std::string& text) {
        Trace(sim::Printable(text));
        if (!Opt.traceBox.empty() && text.find(Opt.traceBox) != std::string::npos && TracedBoxes++ < 3) {
            std::printf("BOX \"%s\"\n", sim::Printable(text).c_str());
            PrintTrace();
            std::fflush(stdout);
        }
    };
    W->SetSourceLines(kSource);
    Bench.fixture->Behave("debug.txt", kDebugInfo);
    QObject::connect(&Dog, &QTimer::timeout, &Holder, [this] { Watchdog(); });
    Dog.start(500);
}

// TCP/IP to the simulator, or its pseudo-terminal as the serial port. A dropped connection hangs
// the terminal up for good, as a pulled-out adapter; the meter comes back as a new device, which
// the port picker then names.
void Soak::ChooseLine()
{
    if (!Opt.serial) {
        Bench.ChooseTcp();
        sim::MeterTcpServer* server = Bench.server.get();
        Flooder = std::make_unique<Flood>([server](const QByteArray& bytes) { return server->SendUnasked(bytes); });
        QObject::connect(server, &sim::MeterTcpServer::ClientConnected, &Holder, [this] { Faults->Connected(); });
        return;
    }
    Bench.ChooseSerial();
    sim::MeterPty* pty = Bench.pty.get();
    SetPortPicker([pty]() -> std::optional<std::string> {
        if (!pty->IsOpen()) return std::nullopt;
        return pty->SlavePath();
    });
    Flooder = std::make_unique<Flood>([pty](const QByteArray& bytes) { return pty->SendUnasked(bytes); });
    QObject::connect(pty, &sim::MeterPty::HungUp, &Holder, [this] { QTimer::singleShot(0, &Holder, [this] { LineBack(); }); });
}

void Soak::LineBack()
{
    if (Bench.pty->IsOpen()) return;
    if (!Bench.pty->Open()) {
        std::printf("the pseudo-terminal cannot be opened again: %s\n", Bench.pty->ErrorText().toStdString().c_str());
        QTimer::singleShot(1000, &Holder, [this] { LineBack(); });
        return;
    }
    ++LinesBack;
    Faults->Connected();
}

void Soak::Arm(Fault fault)
{
    Faults->Arm(fault);
    Trace(std::string("fault: ") + FaultName(fault));
}

void Soak::Trace(const std::string& what)
{
    constexpr std::size_t kRecent = 120;
    Recent.push_back(Seconds(SoakClock() - Began) + ": " + what);
    if (Recent.size() > kRecent) Recent.pop_front();
}

// A watch row's read or the execution-address poll answered as the meter holds it: there are
// thousands of them, and they tell nothing.
bool Soak::IsPoll(const std::string& command, const sim::Reply& reply) const
{
    if (reply.hangUp || reply.lines.size() != 1 || command.size() < 4 || command.rfind("SR", 0) != 0) return false;
    const std::string reg = command.substr(2, command.size() - 3);
    const bool watched = std::any_of(kWatches.begin(), kWatches.end(), [&](const auto& w) { return w.first == reg; });
    return (watched || reg == "1011") && reply.lines[0] == Core->Read(reg);
}

void Soak::PrintTrace() const
{
    std::printf("the window: port %s, link %s, current command \"%s\", queue (%d):", W->PortOpen() ? "open" : "closed",
                W->LinkIdle ? "idle" : "awaiting a reply", W->CurrentCommand.c_str(), W->CommandQueue->Count());
    const std::vector<std::string> queue = W->CommandQueue->Strings();
    for (std::size_t i = 0; i < queue.size() && i < 12; ++i) std::printf(" %s", queue[i].c_str());
    std::printf("%s; status \"%s\" \"%s\"\nthe last events (polls answered rightly left out):\n", queue.size() > 12 ? " ..." : "",
                W->StatusText(0).c_str(), W->StatusText(1).c_str());
    for (const std::string& line : Recent) std::printf("  %s\n", line.c_str());
}

std::string Soak::Pace() const
{
    return "reply time up to " + std::to_string(Faults->StretchMaxMs()) + " ms";
}

// ---------------------------------------------------------------- downloads

void Soak::DownloadsSoak()
{
    Do("Open Port", [this] { W->Connect1->trigger(); });
    for (int round = 0; TimeLeft(); ++round) {
        Faults->NewStretch();
        int registers = Opt.sizes[static_cast<std::size_t>(Between(0, static_cast<int>(Opt.sizes.size()) - 1))];
        const int replyMs = Faults->StretchMaxMs();
        if (replyMs >= kFastReplyMs) registers = std::min(registers, std::max(kFewestRegisters, kDownloadBudgetMs / (2 * replyMs)));
        OneDownload(registers);
        if (Chance(0.08)) Do("Close Port", [this] { ClosePortOrOpen(); });
    }
}

void Soak::OneDownload(int registers)
{
    // After Close Port the user opens the port again before pressing F9.
    if (!W->PortOpen() && !W->LinkConnected) Do("Open Port", [this] { W->Connect1->trigger(); });
    std::vector<std::pair<std::string, std::string>> image;
    std::string cmp;
    for (int i = 0; i < registers; ++i) {
        image.emplace_back(std::to_string(kFirstRegister + i), std::to_string(Between(0, 65535)));
        cmp += image.back().first + ": " + image.back().second + "\r\n";
    }
    Bench.fixture->Behave("compile.cmp", cmp);
    Do("F7", [this] { W->Compile2->trigger(); });

    // Faults at random commands of the transfer, user actions at random moments of it.
    Plan.clear();
    const long commands = 2L * registers + 8;
    for (int k = Opt.noFaults ? 0 : Between(0, 3); k > 0; --k)
        Plan.emplace_back(std::uniform_int_distribution<long>(1, commands)(Random), Faults->Pick());
    std::sort(Plan.begin(), Plan.end());
    const int replyMs = Faults->ReplyMaxMs();
    const int span = std::max(2000, registers / 4 + registers * Faults->StretchMaxMs() * 7 / 4);
    if (Chance(0.2)) Later(Between(100, span), "key typed during a download", [this] { TypeKey(); });
    if (Chance(0.05)) Later(Between(100, span), "Esc on the progress window", [this] { EscapeProgress(); });
    if (Chance(0.12) && Opt.floods) Later(Between(100, span), "flood", [this] { Flooder->Start(1500); });
    DownloadCommands = 0;
    F9Lasts = Opt.hangSeconds * 1000LL + registers * (5LL + 2LL * replyMs);
    Do("F9", [this] { PressF9(); }, F9Lasts);
    ++Generation;
    Plan.clear();
    Faults->Stop();
    const std::vector<std::string> memo = Bench.MemoLines();
    const bool finished = std::count(memo.begin(), memo.end(), kFinished) > 0 && W->StatusText(0) == kFinished;
    Warnings += static_cast<int>(std::count_if(memo.begin(), memo.end(),
                                               [](const std::string& l) { return l.rfind(kMismatch, 0) == 0; }));
    VerifyImage(image, finished, registers);
    QuietAndCompare();
}

void Soak::VerifyImage(const std::vector<std::pair<std::string, std::string>>& image, bool finished, int registers)
{
    ++Downloads;
    if (!finished) {
        ++Cancelled;
        if (Opt.traceUnfinished) {
            std::printf("DOWNLOAD %d ENDED WITHOUT \"finished\"\n", Downloads);
            PrintTrace();
            std::fflush(stdout);
        }
        return;
    }
    ++Finished;
    long differing = 0;
    std::string first;
    for (const auto& [reg, value] : image) {
        const std::string held = Core->Read(reg);
        if (held == value) {
            ++RegistersVerified;
            continue;
        }
        if (differing++ == 0) first = "register " + reg + " holds \"" + held + "\", the image " + value;
    }
    RegistersDiffering += differing;
    if (differing == 0) return;
    ++FinishedWithDifference;
    if (FinishedWithDifference <= 2) {
        std::printf("FINISHED WITH A DIFFERENCE: %s (%d differ)\n", first.c_str(), int(differing));
        PrintTrace();
        std::fflush(stdout);
    }
    if (DifferenceExamples.size() < kExamples)
        DifferenceExamples.push_back("download " + std::to_string(Downloads) + " (" + std::to_string(registers) +
                                     " registers, " + Pace() + ") at " + Seconds(SoakClock()) + ": " +
                                     std::to_string(differing) +
                                     " differ, " + first);
}

// ---------------------------------------------------------------- debugging

void Soak::DebugSoak()
{
    Bench.fixture->Behave("compile.cmp", "100: 1\r\n");
    Do("F7", [this] { W->Compile2->trigger(); });
    Do("Open Port", [this] { W->Connect1->trigger(); });
    Do("F9", [this] { PressF9(); });
    for (const auto& [reg, value] : kWatches) {
        QTreeWidgetItem* node =
            AddNode(W->TreeView1, nullptr, "W" + reg, new TKelNodeData(reg, "D", "", "W" + reg, "", 0, "", 0));
        W->TreeView1->setCurrentItem(node);
        W->WatchDropLabel(W->TreeView1);
    }
    Do("all watches on", [this] { W->AllOn1->trigger(); });
    while (TimeLeft()) {
        Faults->NewStretch();
        // The small macro's download: a few dozen commands, some of them met by faults.
        F9Lasts = 60000 + 40LL * Faults->ReplyMaxMs();
        FaultStretch(1000LL * Between(30, 75));
        QuietAndCompare();
    }
}

// User actions one after the other, some with a second one inside the first one's wait, while
// faults come at random moments.
void Soak::FaultStretch(qint64 ms)
{
    Faults->ReadBackTargets.clear();
    for (const auto& watch : kWatches) Faults->ReadBackTargets.push_back(watch.first);
    const qint64 end = SoakClock() + ms;
    ArmFaultsUntil(end);
    // Not bound to one action, as Later is: the flood comes whatever the user is doing then.
    if (Chance(0.35) && Opt.floods)
        QTimer::singleShot(Between(1000, static_cast<int>(ms)), &Holder, [this] {
            ++Actions["flood"];
            Flooder->Start(1500);
        });
    const std::vector<std::pair<const char*, std::function<void()>>> actions = {
        {"F5", [this] { PressF5(); }},
        {"single step", [this] { ToggleSingleStep(); }},
        {"gutter click", [this] { ClickGutter(); }},
        {"watch on/off", [this] { ToggleWatch(); }},
        {"Close Port / Open Port", [this] { ClosePortOrOpen(); }},
        {"F9", [this] { PressF9(); }},
    };
    const std::vector<int> weights = {30, 10, 25, 20, 3, 3};
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    while (SoakClock() < end && TimeLeft()) {
        int chosen = pick(Random);
        if (!W->MacroDownloaded && W->PortOpen() && Chance(0.5)) chosen = 5;
        if (!W->PortOpen() && Chance(0.5)) chosen = 4;
        if (Chance(0.25)) {
            const int inner = pick(Random);
            Later(Between(20, 400), std::string(actions[static_cast<std::size_t>(inner)].first) + " inside a wait",
                  actions[static_cast<std::size_t>(inner)].second);
        }
        Do(actions[static_cast<std::size_t>(chosen)].first, actions[static_cast<std::size_t>(chosen)].second);
        Idle(Between(100, 2500));
        ++Generation;
    }
}

// The next fault a few seconds on, while the stretch lasts.
void Soak::ArmFaultsUntil(qint64 end)
{
    const int wait = Between(1500, 7000);
    if (SoakClock() + wait >= end || Opt.noFaults) return;
    QTimer::singleShot(wait, &Holder, [this, end] {
        if (!TimeLeft()) return;
        Arm(Faults->Pick());
        ArmFaultsUntil(end);
    });
}

// ---------------------------------------------------------------- after the faults

// The faults stop, the user waits, then what the window shows is held against the meter, over and
// over for a while until all of it agrees.
void Soak::QuietAndCompare()
{
    ++Generation;
    Plan.clear();
    Faults->Stop();
    Faults->ReadBackTargets.clear();
    // The simulator logs every command; the soak has no use for it, and it would grow the memory.
    Core->ClearLog();
    const qint64 stopped = SoakClock();
    // Everything the meter may still send for commands on the wire takes up to two of its replies.
    const int slack = 2 * Faults->ReplyMaxMs();
    while (Flooder->Active()) Idle(100);
    for (int waited = 0; Opt.serial && !Bench.pty->IsOpen() && waited < 10000; waited += 100) Idle(100);
    // As a user would: F8 again while the opening fails (a fault during the identification).
    for (int attempt = 0; attempt < 3 && !W->PortOpen(); ++attempt) Do("Open Port", [this] { W->Connect1->trigger(); });
    for (qint64 waited = 0; waited < 60000; waited += 100) {
        const qint64 now = SoakClock();
        if (!Boxes->AnyOpen() && now - Boxes->LastClosed() >= kQuietMs + slack && now - stopped >= kQuietMs + slack &&
            now - Faults->LastFault >= kLastLateReplyMs + slack)
            break;
        Idle(100);
    }
    ++Checks;
    std::vector<std::string> differences;
    // A slow meter takes a round of the watch polls to bring every row up to date.
    for (int waited = 0; waited <= kAgreeWithinMs + 10 * Faults->ReplyMaxMs(); waited += 250) {
        differences = Disagreements();
        if (differences.empty()) break;
        Idle(250);
    }
    if (W->MacroDownloaded) ++MarksCompared;
    if (differences.empty()) {
        ++Agreeing;
        return;
    }
    std::string text = Seconds(SoakClock()) + " (" + Pace() + "):";
    for (const std::string& d : differences) text += " " + d + ";";
    if (DisagreementExamples.size() < 2) {
        std::printf("DISAGREEMENT at %s\n", text.c_str());
        PrintTrace();
        std::fflush(stdout);
    }
    if (DisagreementExamples.size() < kExamples) DisagreementExamples.push_back(text);
}

std::set<std::string> Soak::MarkedAddresses() const
{
    std::set<std::string> marked;
    for (const auto& [line, address] : kLineAddresses)
        if (W->SynEdit->markersAtLine(line - 1) & 0x02) marked.insert(address);
    return marked;
}

std::vector<std::string> Soak::Disagreements() const
{
    std::vector<std::string> out;
    if (!W->PortOpen()) return {"the port is closed"};
    const int control = Core->Control();
    const std::string caption = W->MacroOnOff1->text().toStdString();
    const std::string expected = (control & kHalt) ? "Start Macro" : "Halt Macro";
    if (caption != expected) out.push_back("caption \"" + caption + "\" with control " + std::to_string(control));
    if (W->LockMacro->isChecked() != bool(control & kLock))
        out.push_back("lock box " + std::string(W->LockMacro->isChecked() ? "on" : "off") + " with control " +
                      std::to_string(control));
    for (int row = 1; row <= static_cast<int>(kWatches.size()); ++row) {
        if (W->WatchCell(kActive, row) != "On") continue;
        const std::string reg = W->WatchCell(kRegister, row);
        if (W->WatchCell(kValue, row) != Core->Read(reg))
            out.push_back("watch row " + std::to_string(row) + " (" + reg + ") shows \"" + W->WatchCell(kValue, row) +
                          "\", the meter holds " + Core->Read(reg));
    }
    if (!W->MacroDownloaded) return out;
    const std::set<std::string> marked = MarkedAddresses();
    std::set<std::string> held;
    for (const std::string& reg : kBreakpointRegisters)
        if (Core->Read(reg) != "0") held.insert(Core->Read(reg));
    bool agree = std::includes(marked.begin(), marked.end(), held.begin(), held.end());
    for (const std::string& address : marked)
        if (!held.count(address) && !StaleMarks.count(address)) agree = false;
    if (!agree) {
        std::string text = "breakpoint marks at";
        for (const std::string& a : marked) text += " " + a;
        text += ", the meter holds";
        for (const std::string& a : held) text += " " + a;
        out.push_back(text);
    }
    return out;
}

// ---------------------------------------------------------------- figures

void Soak::Watchdog()
{
    const qint64 now = SoakClock();
    if (W->CommandQueue->Count() == 0) Audit->QueueEmpty();
    // Each time-out question the user answers inside the operation lengthens it by a reply
    // time-out and the reading, up to a point: a link that keeps asking while the meter answers
    // is stuck as well.
    EndUnansweredErase(now);
    // The meter answers to node address 0 only: any other address was read from a reply that was
    // not the address register's.
    if (MeterAddress != "0" && !AddressReported) {
        AddressReported = true;
        std::printf("NODE ADDRESS \"%s\" at %s\n", MeterAddress.c_str(), Seconds(now - Began).c_str());
        PrintTrace();
    }
    for (const ActiveOp& op : Active)
        if (now - op.Start > op.BoundMs + kPerBoxMs * std::min(kBoxesExcused, Boxes->Shown - op.BoxesAtStart)) Hang(op);
    if ((now - Began) / 60000 > Minutes) {
        ++Minutes;
        PrintMinute();
    }
}

void Soak::EndUnansweredErase(qint64 now)
{
    const bool erasing = test::MeterWorkbench::ProgressWindow() && W->CurrentCommand.rfind("SW1999 ERASE", 0) == 0;
    if (!erasing || Boxes->AnyOpen()) {
        EraseSince = erasing ? EraseSince : 0;
        return;
    }
    if (EraseSince == 0) EraseSince = now;
    if (now - EraseSince < kEraseGivenUpMs) return;
    EraseSince = 0;
    ++ErasesGivenUp;
    Trace("user: Esc on an erase window open for " + Seconds(kEraseGivenUpMs));
    EscapeProgress();
}

void Soak::Hang(const ActiveOp& op)
{
    ++Hangs;
    std::printf("HANG: \"%s\" has not ended %s after it began (at %s); %zu operations under way\n", op.Name.c_str(),
                Seconds(SoakClock() - op.Start).c_str(), Seconds(op.Start - Began).c_str(), Active.size());
    PrintTrace();
    PrintFinal();
    std::fflush(stdout);
    std::_Exit(2);
}

void Soak::PrintMinute()
{
    std::printf("[%d min] downloads %d (finished %d), registers verified %ld, finished with a difference %d, "
                "uncaused control writes %d, agreement %d of %d, boxes %d, max wait nesting %d, rss %ld MB, %s\n",
                Minutes, Downloads, Finished, RegistersVerified, FinishedWithDifference, Audit->Uncaused, Agreeing,
                Checks, Boxes->Shown, App.MaxSleepingDepth(), ReadMemory().RssKb / 1024, Pace().c_str());
    std::fflush(stdout);
}

void Soak::PrintFinal()
{
    const Memory memory = ReadMemory();
    std::printf("link soak %s over %s, seed %u, %lld minutes asked, %s run\n", Opt.downloads ? "--downloads" : "--debug",
                Opt.serial ? "serial (pseudo-terminal)" : "TCP/IP", Opt.seed, Opt.seconds / 60,
                Seconds(SoakClock() - Began).c_str());
    std::printf("meter reply time: %s; longest drawn %d ms\n", Opt.replyTime.Describe().c_str(),
                Faults->LongestReplyMs);
    if (Opt.serial) std::printf("serial line hung up and back as a new device: %d times\n", LinesBack);
    std::printf("downloads made: %d (finished %d, ended without \"finished\" %d)\n", Downloads, Finished, Cancelled);
    std::printf("registers verified in the meter after each download: %ld (differing in finished downloads: %ld)\n",
                RegistersVerified, RegistersDiffering);
    std::printf("downloads reported \"%s\" while a register differs: %d\n", kFinished, FinishedWithDifference);
    for (const std::string& e : DifferenceExamples) std::printf("  %s\n", e.c_str());
    std::printf("\"Data doesn't match\" warnings: %d\n", Warnings);
    std::printf("control-register writes the user did not cause: %d (of %d heard)\n", Audit->Uncaused,
                Audit->ControlWrites);
    std::printf("watch or breakpoint register writes the user did not cause: %d\n", Audit->OtherUncaused);
    for (const std::string& e : Audit->Examples) std::printf("  %s\n", e.c_str());
    std::printf("agreement a few seconds after the faults stop (watch rows, caption, lock box, breakpoint marks): "
                "%d of %d checks agree (breakpoint marks compared in %d; a mark left by Close Port or a download may be missing "
                "in the meter)\n",
                Agreeing, Checks, MarksCompared);
    for (const std::string& e : DisagreementExamples) std::printf("  %s\n", e.c_str());
    std::printf("hangs: %d\n", Hangs);
    std::printf("erase windows the user closed with Esc after %s without an answer: %d\n",
                Seconds(kEraseGivenUpMs).c_str(), ErasesGivenUp);
    std::printf("max wait nesting: %d (boxes nested at most %d, answered at once %d)\n", App.MaxSleepingDepth(),
                Boxes->MaxNesting, Boxes->AnsweredAtOnce);
    std::printf("flood: %d floods, %ld lines; peak memory: VmHWM %ld MB, VmRSS before the first flood %ld MB, "
                "at most %ld MB during the floods, %ld MB now\n",
                Flooder->Floods, Flooder->Lines, memory.PeakKb / 1024, std::max(0L, Flooder->BeforeRssKb) / 1024,
                Flooder->MaxRssKb / 1024, memory.RssKb / 1024);
    std::printf("faults: %s\n", Faults->Summary().c_str());
    std::printf("replies delivered byte by byte: %ld\n", Faults->PiecewiseReplies);
    std::string actions;
    for (const auto& [name, count] : Actions) actions += (actions.empty() ? "" : ", ") + name + " " + std::to_string(count);
    std::printf("user actions: %s\n", actions.c_str());
    std::printf("boxes: %d (lock questions nobody asked for %d, \"Macro is Locked\" %d)\n", Boxes->Shown,
                Boxes->LockQuestions, Boxes->LockedFound);
    for (const std::string& line : Boxes->Summary(8)) std::printf("  %s\n", line.c_str());
    std::fflush(stdout);
}

int Soak::Run()
{
    SetUp();
    Began = SoakClock();
    std::printf("link soak %s over %s, seed %u, %lld s, meter reply time %s\n",
                Opt.downloads ? "--downloads" : "--debug", Opt.serial ? "serial" : "TCP/IP", Opt.seed,
                static_cast<long long>(Opt.seconds), Opt.replyTime.Describe().c_str());
    std::fflush(stdout);
    if (Opt.downloads) DownloadsSoak();
    else DebugSoak();
    Dog.stop();
    PrintFinal();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    SoakApplication app(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: link_soak (--downloads | --debug) [--transport tcp|serial] "
                             "[--minutes M | --seconds S] [--seed N] [--hang-seconds H] [--registers N,N,...] "
                             "[--reply-ms LOW,HIGH] [--reply-time stretch|reply] [--faults NAME,...|none] [--trace-unfinished] [--trace-box TEXT]\n"
                             "fault names: %s,flood\n",
                     FaultShortNames().c_str());
        return 2;
    }
    SetCommandLine({});
    std::string command = "link_soak";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    std::printf("%s\n", command.c_str());
    Soak soak(options, app);
    return soak.Run();
}
