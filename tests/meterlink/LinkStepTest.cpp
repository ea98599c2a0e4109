// The link in step with the meter: whatever stray lines the meter sends (a junk line, a late reply
// after a re-send, lines nobody asked for, a flood), each reply is attributed to the command it
// answers again once the line falls quiet, a lost command is still sent again, error boxes never
// pile up and the lines waiting to be handled stay few.
#include "MeterWorkbench.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

#include "FloodPeer.h"
#include "meterlink/LinkTexts.h"
#include "parsers/MapClasses.h"
#include "platform/Text.h"
#include "workbench/SymbolTree.h"

namespace ulmar {
namespace {

using test::Differences;
using test::Image;
using test::Lines;
using test::Warnings;

const char kTcpQuestion[] =
    "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry communications";
const char kSerialQuestion[] =
    "Cannot contact meter.\r\nPlease ensure meter is NOT in PRINT mode.\r\n\r\nDo you want to Retry communications?";
const char kFinished[] = "Downloading of Macro finished.";

// Runs `act` the first time the meter hears `command`.
class OnFirstHearing {
public:
    void Add(const std::string& command, std::function<void()> act) { Acts.push_back({command, std::move(act)}); }
    void operator()(const std::string& command)
    {
        for (Act& a : Acts)
            if (!a.done && a.command == command) {
                a.done = true;
                a.act();
            }
    }

private:
    struct Act {
        std::string command;
        std::function<void()> act;
        bool done = false;
    };
    std::vector<Act> Acts;
};

// Plays `script` as the meter hears each command, downloads `image` with every question answered
// Retry, and expects the meter to hold the whole image after a download reported finished.
void DownloadExpectingTheImage(test::MeterWorkbench& bench, OnFirstHearing& script, const Image& image)
{
    bench.core->observer = [&](const std::string& command, const sim::Reply&) { script(command); };
    bench.fixture->Boxes.Answer(mrRetry);

    bench.Download();

    EXPECT_EQ(Differences(*bench.core, image), Lines{});
    EXPECT_EQ(Warnings(bench.MemoLines()), Lines{});
    EXPECT_EQ(bench.MemoLines().back(), kFinished);
}

// --- downloads ---

struct StrayCase {
    const char* name;
    int junkAt;    // the transfer command whose reply comes behind a line of junk
    int lostAt;    // the transfer command the meter never hears, or on which the connection drops
    bool dropped;  // the connection drops instead
};
void PrintTo(const StrayCase& c, std::ostream* out) { *out << c.name; }

class DownloadInStepTest : public ::testing::TestWithParam<StrayCase> {};

// One junk line early in the transfer, and 80 commands later one command lost: the time-out
// sends it again (Retry), and the meter ends holding the whole image, with no warning.
TEST_P(DownloadInStepTest, AJunkLineAndALaterLostCommandLeaveTheImageInTheMeter)
{
    const StrayCase c = GetParam();
    const Image image(60);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
    OnFirstHearing script;
    script.Add(image.Command(c.junkAt - 1), [&] { bench.core->switches.garbageCount = 1; });
    script.Add(image.Command(c.lostAt - 1), [&] {
        if (c.dropped) bench.core->switches.hangUpOn = image.Command(c.lostAt);
        else bench.core->switches.silentCount = 1;
    });
    // Sooner than the 5 s a TCP/IP meter is given.
    script.Add(image.Command(c.lostAt), [&] { bench.TimeOutSoon(); });
    DownloadExpectingTheImage(bench, script, image);
    EXPECT_EQ(bench.BoxTexts(), Lines{kTcpQuestion}) << "the lost command timed out";
    EXPECT_TRUE(bench.window->PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Faults, DownloadInStepTest,
                         ::testing::Values(StrayCase{"JunkBeforeAWriteAckThenAWriteUnheard", 20, 100, false},
                                           StrayCase{"JunkBeforeAReadBackThenAWriteUnheard", 21, 101, false},
                                           StrayCase{"JunkBeforeAWriteAckThenTheLineDropped", 20, 100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write the meter never hears, while lines nobody asked for begin to come: the first is taken
// for the write's reply, the next shows the shift. The write is sent again with the read-back
// behind it, so the meter ends holding the image, with no warning.
TEST(DownloadInStepTest, AnUnheardWriteAnsweredByAStrayLineIsSentAgain)
{
    const Image image(40);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
    OnFirstHearing script;
    script.Add(image.Command(19), [&] { bench.core->switches.silentCount = 1; });
    script.Add(image.Command(20), [&] {
        bench.server->SendUnasked("PRINT 1\r\nPRINT 2\r\nPRINT 3\r\n");
    });
    DownloadExpectingTheImage(bench, script, image);
}

// A write answered 5.3 s late, after its 5 s time-out's Retry sent it again (both replies then come),
// and later one write the meter never hears: the image still ends in the meter, with no warning.
TEST(DownloadLateReplyTest, AReplyAfterTheRetryDoesNotHideALaterLostCommand)
{
    const Image image(40);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
    sim::Switches& switches = bench.core->switches;
    const std::string late = image.Command(10);
    OnFirstHearing script;
    script.Add(image.Command(39), [&] { switches.silentCount = 1; });
    script.Add(image.Command(40), [&] { bench.TimeOutSoon(); });
    bool lateSent = false;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        // Only the first reply to the write is late; the one to its re-send queues up behind it.
        switches.delayMs = 0;
        if (command == late && !lateSent) {
            lateSent = true;
            switches.delayMs = 5300;
        }
        script(command);
    };
    // Retry, and the time-out back at the 5 s of TCP/IP, as after a real time-out.
    Lines shown;
    SetMessageAnswerer([&](const MessageRecord& record) {
        shown.push_back(record.Text);
        TMain* main = bench.window.get();
        QTimer::singleShot(0, main, [main] { main->Timer1->SetInterval(MeterPort::DefaultReplyTimeOut); });
        return static_cast<int>(mrRetry);
    });

    bench.Download();
    SetMessageAnswerer(nullptr);

    EXPECT_EQ(Differences(*bench.core, image), Lines{});
    EXPECT_EQ(Warnings(bench.MemoLines()), Lines{});
    EXPECT_EQ(bench.MemoLines().back(), kFinished);
    EXPECT_EQ(shown, (Lines{kTcpQuestion, kTcpQuestion}));
    const Lines wire = bench.Wire();
    EXPECT_EQ(std::count(wire.begin(), wire.end(), late), 2);
    EXPECT_EQ(std::count(wire.begin(), wire.end(), image.Command(40)), 2) << "the lost write was sent again";
}

// A serial meter that answers 1.1 to 1.4 s late: the opening's hunt sends the version read again
// and again, and the meter answers every copy, some of them more than the meter's usual quiet
// apart. Those answers are dropped, so the port, address and control replies each answer their
// own read: the download leaves the image in the meter with no conversion box, no node address
// the meter never gave and no control bit it never had.
TEST(DownloadSlowSerialTest, AnswersToTheHuntsCopiesAreNotTakenForLaterReplies)
{
    const Image image(3);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp(), test::MeterWorkbench::Line::Serial, false));
    int heard = 0;
    bench.core->observer = [&](const std::string&, const sim::Reply&) {
        bench.core->switches.delayMs = heard++ % 2 == 0 ? 1100 : 1400;
    };
    // The hunt goes on where it left off when the download opens the port again, and may come
    // round to its question: Retry.
    bench.fixture->Boxes.Answer(mrRetry);

    bench.OpenPort();
    ASSERT_TRUE(test::WaitUntil([&] { return bench.window->PortOpen() && bench.Queue().empty(); }, 60000));
    bench.Download();

    EXPECT_EQ(Differences(*bench.core, image), Lines{});
    for (const std::string& box : bench.BoxTexts()) EXPECT_EQ(box, kSerialQuestion);
    EXPECT_EQ(bench.MemoLines().back(), kFinished);
    for (const std::string& command : bench.Wire()) {
        EXPECT_TRUE(command.rfind("SW", 0) == 0 || command.rfind("SR", 0) == 0) << command << ": a node address";
        if (command.rfind("SW1010,", 0) == 0) {
            EXPECT_TRUE(command == "SW1010,16*" || command == "SW1010,0*") << command << ": a control bit the meter never had";
        }
    }
}

// F8 on a serial meter that answers in 0.8 s: the hunt sends the version read every 100 ms until
// the first answer comes, and the meter answers every copy, one of the last later than the others.
// That late answer must not be taken for the port register's, nor the port register's for the
// address register's: the meter is identified with node address 0, and every later command goes
// out without one.
TEST(OpenSlowSerialTest, ALateAnswerToOneOfTheHuntsCopiesLeavesTheNodeAddressAlone)
{
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready("", test::MeterWorkbench::Line::Serial, false));
    bench.core->Write("1010", "24");
    int copies = 0;
    int late = 0;
    QElapsedTimer first;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        bench.core->switches.delayMs = 800;
        if (command != "SR1000*") return;
        if (copies++ == 0) first.start();
        // One of the last copies before the first answer comes is answered late.
        if (late == 0 && first.elapsed() >= 600) {
            late = copies;
            bench.core->switches.delayMs = 1400;
        }
    };
    bench.core->switches.delayMs = 800;
    bench.fixture->Boxes.Answer(mrRetry);

    bench.OpenPort();
    ASSERT_TRUE(test::WaitUntil([&] { return bench.window->PortOpen() && bench.Queue().empty(); }, 60000));
    bench.Exchange({"SR1010*"});
    bench.core->observer = nullptr;

    EXPECT_GT(late, 1);
    EXPECT_EQ(MeterAddress, "0");
    EXPECT_EQ(ControlValue, 24);
    for (const std::string& command : bench.Wire())
        EXPECT_TRUE(command.rfind("SR", 0) == 0) << command << ": a node address the meter never gave";
    EXPECT_EQ(bench.BoxTexts(), Lines{});
}

// --- debugging with watches on ---

enum { kActive = 0, kRegister = 2, kValue = 4 };

// Two watches polled (their values carry the lock bit, were they taken for the control
// register), two junk lines, then F5 twice: each row shows its own register again, the control
// register gets only the halt and the run, and nobody is asked about a lock.
TEST(WatchInStepTest, TwoJunkLinesThenF5TwiceLeaveEveryRowItsOwnRegister)
{
    sim::MeterConfig config;
    config.registers = {{"2000", "58"}, {"2001", "55"}};
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready(""));
    TMain& main = *bench.window;
    bench.WatchRegisters({"2000", "2001"});
    auto rowsRight = [&] { return main.WatchCell(kValue, 1) == "58" && main.WatchCell(kValue, 2) == "55"; };
    ASSERT_TRUE(test::WaitUntil(rowsRight));
    bench.Mark();

    // The script runs inside the waits of F5: the second F5 once the first has halted the macro,
    // and, once the rows have been right for a good many polls, the watches off (which lets a
    // wait for an empty queue end).
    int rightPolls = 0;
    bool secondF5 = false;
    QTimer script;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (clock.elapsed() > 20000) {  // given up: the waits end, and the checks below tell why
            script.stop();
            main.AllOff1->trigger();
            return;
        }
        if (!secondF5 && main.MacroHalted && bench.core->switches.garbageCount == 0) {
            secondF5 = true;
            // Not from inside the script's own tick: a timer does not tick inside its own handler.
            QTimer::singleShot(0, &main, [&main] { main.MacroOnOff1->trigger(); });
            return;
        }
        if (!secondF5 || main.MacroHalted) return;
        rightPolls = rowsRight() ? rightPolls + 1 : 0;
        if (rightPolls == 20) {
            script.stop();
            main.AllOff1->trigger();
        }
    });
    script.start(10);
    bench.core->switches.garbageCount = 2;

    main.MacroOnOff1->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return !script.isActive(); }, 30000));
    ASSERT_TRUE(test::WaitUntil([&] { return main.CommandQueue->Count() == 0; }));

    EXPECT_TRUE(rowsRight());
    EXPECT_EQ(bench.BoxTexts(), Lines{}) << "no lock question, no conversion error";
    Lines controlWrites;
    for (const std::string& command : bench.Wire())
        if (command.rfind("SW1010,", 0) == 0) controlWrites.push_back(command);
    // A write the line settled under goes out again: the halt may come twice, but only the halt
    // and then the run reach the control register.
    controlWrites.erase(std::unique(controlWrites.begin(), controlWrites.end()), controlWrites.end());
    EXPECT_EQ(controlWrites, (Lines{"SW1010,16*", "SW1010,0*"}));
    EXPECT_EQ(bench.core->Control(), 0);
    EXPECT_FALSE(main.MacroLocked);
    EXPECT_FALSE(main.LockMacro->isChecked());
}

// --- at the meter's own pace ---

// A meter answering slowly (TCP/IP or the serial line), or one whose replies come byte by byte.
struct PaceCase {
    const char* name;
    test::MeterWorkbench::Line line;
    int delayMs;       // each reply this late
    bool piecewise;    // each reply byte by byte, 2 ms apart
};
void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.name; }

void SetPace(sim::Switches& switches, const PaceCase& c, bool on)
{
    switches.delayMs = on ? c.delayMs : 0;
    switches.fragmentBytes = on && c.piecewise ? 1 : 0;
    switches.fragmentPauseMs = 2;
}

const PaceCase kPaceCases[] = {
    {"Tcp500ms", test::MeterWorkbench::Line::Tcp, 500, false},
    {"Tcp1200ms", test::MeterWorkbench::Line::Tcp, 1200, false},
    {"Serial500ms", test::MeterWorkbench::Line::Serial, 500, false},
    {"TcpPiecewise", test::MeterWorkbench::Line::Tcp, 0, true},
    {"SerialPiecewise", test::MeterWorkbench::Line::Serial, 0, true},
};

class PaceTest : public ::testing::TestWithParam<PaceCase> {};

bool RowsRight(const TMain& main)
{
    return main.WatchCell(4, 1) == "58" && main.WatchCell(4, 2) == "55";
}

// Two watch rows polled on registers holding 58 and 55, one junk line before a reply: once the
// meter has heard a few more reads, the rows show their own registers every time they are
// looked at, nobody is asked about a lock, and F5 twice writes the halt and the run alone.
TEST_P(PaceTest, WatchRowsKeepTheirOwnRegistersAfterAJunkLine)
{
    const PaceCase c = GetParam();
    sim::MeterConfig config;
    config.registers = {{"2000", "58"}, {"2001", "55"}};
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready("", c.line));
    TMain& main = *bench.window;
    SetPace(bench.core->switches, c, true);
    bench.WatchRegisters({"2000", "2001"});
    ASSERT_TRUE(test::WaitUntil([&] { return RowsRight(main); }, 30000));
    // A few polls at the meter's pace before the junk.
    int heard = 0;
    bench.core->observer = [&](const std::string&, const sim::Reply&) { ++heard; };
    ASSERT_TRUE(test::WaitUntil([&] { return heard >= 2; }, 30000));

    int after = 0;
    int wrong = 0;
    constexpr int kSettled = 2;
    constexpr int kSamples = 4;
    bench.core->observer = [&](const std::string&, const sim::Reply&) {
        if (bench.core->switches.garbageCount != 0) return;
        if (++after > kSettled && after <= kSettled + kSamples && !RowsRight(main)) ++wrong;
    };
    bench.core->switches.garbageCount = 1;
    ASSERT_TRUE(test::WaitUntil([&] { return after > kSettled + kSamples; }, 60000));
    bench.core->observer = nullptr;
    EXPECT_EQ(wrong, 0) << "samples with the rows out of step";
    EXPECT_EQ(bench.BoxTexts(), Lines{}) << "no lock question, no conversion error";

    // F5 twice; a slow meter's pace is known by now, and the test is kept short.
    if (c.delayMs > 0) SetPace(bench.core->switches, c, false);
    bench.Mark();
    main.MacroOnOff1->trigger();
    EXPECT_TRUE(main.MacroHalted);
    main.MacroOnOff1->trigger();
    EXPECT_FALSE(main.MacroHalted);
    Lines controlWrites;
    for (const std::string& command : bench.Wire())
        if (command.rfind("SW1010,", 0) == 0) controlWrites.push_back(command);
    EXPECT_EQ(controlWrites, (Lines{"SW1010,16*", "SW1010,0*"}));
    EXPECT_EQ(bench.core->Control(), 0);
    EXPECT_FALSE(main.LockMacro->isChecked());
    main.AllOff1->trigger();
    ASSERT_TRUE(bench.Settle());
    EXPECT_TRUE(RowsRight(main));
    EXPECT_EQ(bench.BoxTexts(), Lines{});
}

// A 30-register download at the meter's pace (slow around the fault, so the test stays short):
// a junk line before one acknowledgement, and the register after it, holding 999, keeps it after
// its first write, so it reads back wrong once. The meter ends holding the image, and "finished"
// is said only then, with no warning.
TEST_P(PaceTest, ADownloadWithAJunkLineAndAWrongReadBackLeavesTheImageInTheMeter)
{
    const PaceCase c = GetParam();
    const Image image(30);
    const int junkAt = 24;  // a write
    const std::string held = image.values[junkAt / 2 + 1].first;
    sim::MeterConfig config;
    config.registers = {{held, "999"}};
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp(), c.line));
    sim::Switches& switches = bench.core->switches;
    switches.lostWriteRegister = held;
    switches.lostWriteCount = 1;
    OnFirstHearing script;
    script.Add(image.Command(junkAt - 2), [&] { SetPace(switches, c, true); });
    script.Add(image.Command(junkAt - 1), [&] { switches.garbageCount = 1; });
    script.Add(image.Command(junkAt + 4), [&] { SetPace(switches, c, false); });
    DownloadExpectingTheImage(bench, script, image);
    EXPECT_EQ(bench.BoxTexts(), Lines{});
    EXPECT_TRUE(bench.window->PortOpen());
}

INSTANTIATE_TEST_SUITE_P(Meters, PaceTest, ::testing::ValuesIn(kPaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- writes answered by a line unlike the meter's own ---

struct WriteAnswerCase {
    const char* name;
    std::string answer;
    bool echo;
};
void PrintTo(const WriteAnswerCase& c, std::ostream* out) { *out << c.name; }

class WriteAnswerTest : public ::testing::TestWithParam<WriteAnswerCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
        bench.core->switches.writeAnswer = GetParam().answer;
        bench.core->switches.echoWrites = GetParam().echo;
    }
    const Image image{30};
    test::MeterWorkbench bench;
};

// Whatever a meter answers its writes with, a healthy download sends the same commands as to a
// meter that acknowledges them: not one more.
TEST_P(WriteAnswerTest, AHealthyDownloadSendsNotOneCommandMore)
{
    test::MeterWorkbench acknowledging;
    ASSERT_NO_FATAL_FAILURE(acknowledging.Ready(image.Cmp()));
    acknowledging.Download();
    ASSERT_EQ(acknowledging.MemoLines().back(), kFinished);

    bench.Download();

    EXPECT_EQ(bench.Wire(), acknowledging.Wire());
    EXPECT_EQ(Differences(*bench.core, image), Lines{});
    EXPECT_EQ(bench.MemoLines().back(), kFinished);
}

// A write the meter never hears, and a line of junk comes meanwhile: taken for the write's
// answer, it is unlike the meter's own, so the write goes out again and is read back; the register
// is not left erased behind a download that says it finished.
TEST_P(WriteAnswerTest, AJunkLineTakenForAnUnheardWriteLosesNoRegister)
{
    OnFirstHearing script;
    script.Add(image.Command(19), [&] { bench.core->switches.silentCount = 1; });
    script.Add(image.Command(20), [&] { bench.server->SendUnasked("#?!~junk~!?#\r\n"); });
    DownloadExpectingTheImage(bench, script, image);
    EXPECT_EQ(bench.BoxTexts(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Answers, WriteAnswerTest,
                         ::testing::Values(WriteAnswerCase{"Ack", sim::kAck, false},
                                           WriteAnswerCase{"Ok", "OK", false},
                                           WriteAnswerCase{"Star", "*", false},
                                           WriteAnswerCase{"EmptyLine", "", false},
                                           WriteAnswerCase{"Echo", "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- what one connection knows stays with it ---

// Lines 2 to 4 have code at 100, 104 and 108.
const char kDebugInfo[] = "BREAKPOINTS\r\n2 100\r\n3 104\r\n4 108\r\n";

struct ConnectionCase {
    const char* name;
    test::MeterWorkbench::Line line;
    int delayMs;
    bool piecewise;
};
void PrintTo(const ConnectionCase& c, std::ostream* out) { *out << c.name; }

class ConnectionStepTest : public ::testing::TestWithParam<ConnectionCase> {};

// Download, halt, a breakpoint, Close Port (its clearing ends with a control write), then F8 to a
// meter whose version reply is followed by one more line: the opening sends only its reads, on a
// meter slower than any fixed wait of the link and on a line that brings replies byte by byte.
TEST_P(ConnectionStepTest, AnOpeningAfterABreakpointClearingSendsOnlyItsReads)
{
    const ConnectionCase c = GetParam();
    test::MeterWorkbench bench;
    TMain& main = c.line == test::MeterWorkbench::Line::Serial ? bench.StartSerial() : bench.StartTcp();
    main.SetSourceLines({"start:", "a = 1", "b = 2", "c = 3", "end"});
    bench.fixture->Behave("debug.txt", kDebugInfo);
    bench.Compile("100: 1\r\n");
    bench.OpenPort();
    bench.Download();
    ASSERT_TRUE(main.MacroDownloaded);
    bench.core->switches.delayMs = c.delayMs;
    bench.core->switches.fragmentBytes = c.piecewise ? 1 : 0;
    bench.core->switches.fragmentPauseMs = 2;
    main.ToggleMacro();
    ASSERT_TRUE(main.MacroHalted);
    emit main.SynEdit->marginClicked(1, 1, Qt::NoModifier);
    ASSERT_TRUE(bench.Settle());
    ASSERT_TRUE(main.BreakpointsArmed);
    bench.Mark();
    bench.OpenPort();  // Close Port
    ASSERT_FALSE(main.PortOpen());
    ASSERT_FALSE(bench.Wire().empty());
    ASSERT_EQ(bench.Wire().back(), "SW1010,16*") << "the clearing ends with the control write";
    bench.Mark();
    bench.fixture->Boxes.Clear();

    bench.core->switches.trailingCount = 1;
    // A closed serial port is chosen again at the next opening: the user picks the same line.
    if (bench.pty) {
        const std::string path = bench.pty->SlavePath();
        SetPortPicker([path] { return std::optional<std::string>(path); });
    }
    bench.OpenPort();
    ASSERT_TRUE(bench.Settle());

    EXPECT_TRUE(main.PortOpen());
    EXPECT_EQ(MeterAddress, "0");
    Lines writes;
    for (const std::string& command : bench.Wire())
        if (command.rfind("SR", 0) != 0) writes.push_back(command);
    EXPECT_EQ(writes, Lines{});
    EXPECT_EQ(bench.BoxTexts(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Lines, ConnectionStepTest,
                         ::testing::Values(ConnectionCase{"Tcp", test::MeterWorkbench::Line::Tcp, 0, false},
                                           ConnectionCase{"Tcp1200ms", test::MeterWorkbench::Line::Tcp, 1200, false},
                                           ConnectionCase{"SerialByteByByte", test::MeterWorkbench::Line::Serial,
                                                          0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- a meter in PRINT mode, and a flood ---

class StrayLinesTest : public test::LinkTest {
protected:
    void OpenOnPeer()
    {
        Start();
        ASSERT_TRUE(peer.Listen());
        window->ApdComPort1->SetDeviceLayer(dlWinsock);
        window->ApdComPort1->SetWsAddress("127.0.0.1");
        window->ApdComPort1->SetWsPort(IntToStr(peer.Port()));
        window->TCPIP1->setChecked(true);
        OpenPort();
        ASSERT_TRUE(window->PortOpen());
        fixture->Boxes.Clear();
        window->Memo1->clear();
        meter.ClearLog();
    }

    long MemoCount(const std::string& text) const
    {
        const Lines memo = MemoLines();
        return std::count(memo.begin(), memo.end(), text);
    }

    sim::MeterCore meter;
    test::FloodPeer peer{meter};
};

const char kJunk[] = "#?!~junk~!?#";

// A meter left in PRINT mode answers the control read with junk and goes on sending junk: one
// error box at most is open at any time, however long the junk goes on and however long the user
// takes to answer it.
TEST_F(StrayLinesTest, JunkLinesNeverOpenOneErrorBoxInsideAnother)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnPeer());
    int open = 0;
    int mostOpen = 0;
    Lines shown;
    SetMessageAnswerer([&](const MessageRecord& record) {
        shown.push_back(record.Text);
        mostOpen = std::max(mostOpen, ++open);
        test::PumpEvents(5);
        --open;
        return static_cast<int>(mrOk);
    });
    meter.observer = [&](const std::string& command, const sim::Reply&) {
        if (command == "SW1010,16*") meter.switches.garbageCount = -1;
        if (command == "SR1010*") peer.Flood(kJunk, 400);
    };

    window->MacroOnOff1->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return !peer.Flooding() && window->ApdDataPacket1->PendingLines() == 0; }, 30000));
    test::PumpEvents(100);
    SetMessageAnswerer(nullptr);

    // A reply that is no number amid the junk is taken for junk: it opens no box of its own.
    EXPECT_LE(mostOpen, 1);
    EXPECT_LE(shown.size(), 1u);
    EXPECT_EQ(window->CommandQueue->Count(), 0);
}

// Lines nobody asked for, as fast as the connection takes them: they are dropped (the message
// pane says so once), the lines waiting to be handled stay few, and the link works on afterwards.
TEST_F(StrayLinesTest, AFloodOfUnaskedLinesIsDroppedAndStaysBounded)
{
    ASSERT_NO_FATAL_FAILURE(OpenOnPeer());
    std::size_t mostPending = 0;
    peer.OnTurn = [&] { mostPending = std::max(mostPending, window->ApdDataPacket1->PendingLines()); };

    peer.Flood("0", 300000);
    ASSERT_TRUE(test::WaitUntil([&] { return !peer.Flooding(); }, 120000));
    ASSERT_TRUE(test::WaitUntil([&] { return window->ApdDataPacket1->PendingLines() == 0; }, 30000));

    EXPECT_LE(mostPending, ReplyMatcher::MaxPendingLines);
    EXPECT_EQ(peer.LinesSent(), 300000);
    EXPECT_EQ(MemoCount("Lines the meter sent unasked were dropped."), 1) << "once for the burst";
    EXPECT_EQ(meter.Log(), Lines{}) << "nothing was sent meanwhile";

    window->MacroOnOff1->trigger();
    EXPECT_EQ(meter.Log(), (Lines{"SW1010,16*", "SR1010*"}));
    EXPECT_TRUE(window->MacroHalted);
    EXPECT_EQ(BoxTexts(), Lines{});
}

// --- the control register read under junk ---

// F5 with junk before the replies to the control register's read-back, sent once more and junk
// again: once the line is quiet the window reads it again, so the run/halt caption, the lock box
// and the halted flag agree with the meter, with no box for the junk and no write the user did
// not cause.
struct ControlJunkCase {
    const char* name;
    test::MeterWorkbench::Line line;
    bool fromHalted;  // the macro is halted first (a clean F5), the F5 under junk runs it
    int junkLines;    // replies preceded by a line of junk once the F5's write is heard
};
void PrintTo(const ControlJunkCase& c, std::ostream* out) { *out << c.name; }

class ControlJunkTest : public ::testing::TestWithParam<ControlJunkCase> {};

TEST_P(ControlJunkTest, TheRunHaltCaptionAgreesWithTheMeterOnceTheLineIsQuiet)
{
    const ControlJunkCase c = GetParam();
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready("", c.line));
    TMain& main = *bench.window;
    if (c.fromHalted) {
        main.MacroOnOff1->trigger();
        ASSERT_TRUE(test::WaitUntil([&] { return main.MacroHalted && main.CommandQueue->Count() == 0; }));
    }
    const std::string write = c.fromHalted ? "SW1010,0*" : "SW1010,16*";
    OnFirstHearing script;
    script.Add(write, [&] { bench.core->switches.garbageCount = c.junkLines; });
    bench.core->observer = [&](const std::string& command, const sim::Reply&) { script(command); };
    bench.Mark();

    main.MacroOnOff1->trigger();

    const bool halted = !c.fromHalted;
    const std::string caption = halted ? "Start Macro" : "Halt Macro";
    EXPECT_TRUE(test::WaitUntil(
        [&] { return main.CommandQueue->Count() == 0 && main.MacroOnOff1->text().toStdString() == caption; }, 30000));
    EXPECT_EQ(bench.core->switches.garbageCount, 0) << "every junk line was sent";
    EXPECT_EQ((bench.core->Control() & 16) != 0, halted);
    EXPECT_EQ(main.MacroHalted, halted);
    EXPECT_EQ(main.MacroOnOff1->text().toStdString(), caption);
    EXPECT_EQ(main.ToolButton10->text().toStdString(), halted ? texts::StartMacroButton : texts::HaltMacroButton);
    EXPECT_FALSE(main.LockMacro->isChecked());
    EXPECT_EQ(bench.BoxTexts(), Lines{}) << "no box for the junk";
    Lines controlWrites;
    for (const std::string& command : bench.Wire())
        if (command.rfind("SW1010,", 0) == 0) controlWrites.push_back(command);
    controlWrites.erase(std::unique(controlWrites.begin(), controlWrites.end()), controlWrites.end());
    EXPECT_EQ(controlWrites, Lines{write});
}

INSTANTIATE_TEST_SUITE_P(Lines, ControlJunkTest,
                         ::testing::Values(ControlJunkCase{"HaltTcp", test::MeterWorkbench::Line::Tcp, false, 2},
                                           ControlJunkCase{"HaltSerial", test::MeterWorkbench::Line::Serial, false, 2},
                                           ControlJunkCase{"RunSerial", test::MeterWorkbench::Line::Serial, true, 2},
                                           ControlJunkCase{"HaltTcpThreeJunkLines", test::MeterWorkbench::Line::Tcp, false, 3}),
                         [](const ::testing::TestParamInfo<ControlJunkCase>& info) { return info.param.name; });


// --- the erase under junk ---

// A download of the debug macro whose erase is answered behind a junk line (the reply after it
// gets one too when two are asked for), whole or byte by byte from a slower meter. The erase
// takes any line, but a junk line is no answer of this meter to a write: the download goes on in
// step once the line is quiet, the meter holds the image, the control writes are the download's
// own, and F5 afterwards halts the macro from what the meter holds, with the caption agreeing.
struct EraseJunkCase {
    const char* name;
    test::MeterWorkbench::Line line;
    int junkLines;  // replies preceded by a line of junk, from the erase's on
    int pieceBytes;  // each reply comes in pieces of this many bytes, 20 ms apart (0: whole)
    int delayMs;     // each reply this late
};
void PrintTo(const EraseJunkCase& c, std::ostream* out) { *out << c.name; }

class EraseJunkTest : public ::testing::TestWithParam<EraseJunkCase> {};

Lines ControlWrites(const Lines& wire)
{
    Lines writes;
    for (const std::string& command : wire)
        if (command.rfind("SW1010,", 0) == 0) writes.push_back(command);
    // A write sent once more is the same write.
    writes.erase(std::unique(writes.begin(), writes.end()), writes.end());
    return writes;
}

TEST_P(EraseJunkTest, ADownloadWhoseEraseIsAnsweredBehindJunkStaysInStep)
{
    const EraseJunkCase c = GetParam();
    test::MeterWorkbench bench;
    TMain& main = c.line == test::MeterWorkbench::Line::Serial ? bench.StartSerial() : bench.StartTcp();
    // The halt's read-back is the command before the erase.
    bool halted = false;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command == "SW1010,16*") halted = true;
        else if (halted && command == "SR1010*") {
            halted = false;
            bench.core->switches.garbageCount = c.junkLines;
        }
    };

    bench.core->switches.fragmentBytes = c.pieceBytes;
    bench.core->switches.fragmentPauseMs = 20;
    bench.core->switches.delayMs = c.delayMs;
    bench.DownloadDebugMacro();
    ASSERT_TRUE(bench.Settle());
    bench.core->observer = nullptr;
    bench.fixture->Boxes.Clear();

    EXPECT_EQ(bench.core->switches.garbageCount, 0) << "every junk line was sent";
    EXPECT_EQ(bench.core->EraseMacroCount(), 1);
    EXPECT_EQ(bench.core->Read("100"), "1");
    EXPECT_EQ(bench.MemoLines().back(), kFinished);
    EXPECT_EQ(Warnings(bench.MemoLines()), Lines{});
    EXPECT_EQ(ControlWrites(bench.Wire()), (Lines{"SW1010,16*", "SW1010,0*"}));
    EXPECT_EQ(bench.core->Control(), 0);
    EXPECT_EQ(ControlValue, bench.core->Control());
    EXPECT_EQ(main.MacroOnOff1->text().toStdString(), "Halt Macro");
    bench.Mark();

    main.MacroOnOff1->trigger();
    ASSERT_TRUE(bench.Settle());

    EXPECT_EQ(ControlWrites(bench.Wire()), Lines{"SW1010,16*"}) << "F5 halts what the meter holds";
    EXPECT_EQ(bench.core->Control(), 16);
    EXPECT_EQ(ControlValue, bench.core->Control());
    EXPECT_TRUE(main.MacroHalted);
    EXPECT_EQ(main.MacroOnOff1->text().toStdString(), "Start Macro");
    EXPECT_EQ(bench.BoxTexts(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EraseJunkTest,
    ::testing::Values(EraseJunkCase{"OneJunkLineTcp", test::MeterWorkbench::Line::Tcp, 1, 0, 0},
                      EraseJunkCase{"TwoJunkLinesSerial", test::MeterWorkbench::Line::Serial, 2, 0, 0},
                      EraseJunkCase{"OneJunkLineInPiecesSerial", test::MeterWorkbench::Line::Serial, 1, 7, 0},
                      EraseJunkCase{"TwoJunkLinesByteByByteTcp", test::MeterWorkbench::Line::Tcp, 2, 1, 100},
                      EraseJunkCase{"TwoJunkLinesByteByByteSerial", test::MeterWorkbench::Line::Serial, 2, 1, 300}),
    [](const ::testing::TestParamInfo<EraseJunkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace ulmar
