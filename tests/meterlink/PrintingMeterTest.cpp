// A meter that keeps sending lines nobody asked for (a macro left printing): the user is told once,
// a download ends as Esc ends it, the watches wait, and the junk is never taken for a value.
#include "MeterWorkbench.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>

#include "parsers/MapClasses.h"
#include "workbench/SymbolTree.h"

namespace ulmar {
namespace {

using test::Lines;
using Line = test::MeterWorkbench::Line;

const char kPrinting[] =
    "The meter keeps sending lines nobody asked for; a macro may be printing.\r\nPlease ensure meter is NOT in PRINT mode.";
const char kFinished[] = "Downloading of Macro finished.";
const char kTcpQuestion[] =
    "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry communications";
const char kCompiled[] = "Code compiled succesfully.";
const char kUnasked[] = "Lines the meter sent unasked were dropped.";

struct JunkCase {
    const char* name;
    int everyMs;       // a line of junk this often (0: none)
    bool beforeReply;  // a line of junk before every reply
    Line line = Line::Tcp;
};
void PrintTo(const JunkCase& c, std::ostream* out) { *out << c.name; }

// The junk begins at once: a stream's first line comes with the next reply, not one period later,
// when a fast line may have finished the whole transfer.
void StartJunk(sim::MeterCore& core, const JunkCase& c)
{
    core.switches.junkEveryMs = c.everyMs;
    core.switches.garbageCount = c.beforeReply ? -1 : 1;
}

const auto kJunkCases = ::testing::Values(JunkCase{"Every50ms", 50, false}, JunkCase{"Every10ms", 10, false},
                                          JunkCase{"BeforeEveryReply", 0, true},
                                          JunkCase{"Every50msSerial", 50, false, Line::Serial},
                                          JunkCase{"BeforeEveryReplySerial", 0, true, Line::Serial});

class PrintingDownloadTest : public ::testing::TestWithParam<JunkCase> {};

// The junk begins with the transfer of a 2,000-register image. The download ends as a cancelled
// one: the port closed, nothing said to be finished, no macro marked as downloaded, one box that
// says why, and no warning about a register whose read-back only the junk crowded out.
TEST_P(PrintingDownloadTest, TheDownloadEndsAsEscEndsItWithOneBox)
{
    const JunkCase c = GetParam();
    const test::Image image(2000);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp(), c.line));
    TMain& main = *bench.window;
    bool started = false;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (started || command != image.Command(0)) return;
        started = true;
        StartJunk(*bench.core, c);
    };
    const test::Rescue rescue(
        [&] {
            bench.core->switches = sim::Switches();
            if (QWidget* progress = test::MeterWorkbench::ProgressWindow()) progress->close();
        },
        60000);

    bench.Download();

    EXPECT_FALSE(rescue.Fired()) << "the download ended by itself";
    EXPECT_TRUE(started);
    EXPECT_EQ(bench.BoxTexts(), Lines{kPrinting});
    EXPECT_FALSE(main.PortOpen());
    EXPECT_FALSE(main.MacroDownloaded);
    const Lines memo = bench.MemoLines();
    EXPECT_EQ(std::count(memo.begin(), memo.end(), kFinished), 0);
    EXPECT_EQ(test::Warnings(memo), Lines{});
    EXPECT_EQ(main.StatusText(0), "");
}

INSTANTIATE_TEST_SUITE_P(Junk, PrintingDownloadTest, kJunkCases,
                         [](const auto& info) { return std::string(info.param.name); });

enum { kValue = 4 };

class PrintingWatchTest : public ::testing::TestWithParam<JunkCase> {};

// Two watches poll when the junk begins. Once the meter counts as printing the user is told,
// once, and the rows wait with what they show (never the junk); once the meter stops printing the
// rows follow the meter again.
TEST_P(PrintingWatchTest, TheWatchesWaitAndTheUserIsToldOnce)
{
    const JunkCase c = GetParam();
    sim::MeterConfig config;
    config.registers = {{"2000", "58"}, {"2001", "55"}};
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready("", c.line));
    TMain& main = *bench.window;
    bench.WatchRegisters({"2000", "2001"});
    auto rows = [&] { return Lines{main.WatchCell(kValue, 1), main.WatchCell(kValue, 2)}; };
    ASSERT_TRUE(test::WaitUntil([&] { return rows() == Lines{"58", "55"}; }));
    Lines before = rows();
    Lines seen;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        for (const std::string& value : rows())
            if (value != before[0] && value != before[1] && std::find(seen.begin(), seen.end(), value) == seen.end())
                seen.push_back(value);
    });
    sample.start(1);

    StartJunk(*bench.core, c);
    ASSERT_TRUE(test::WaitUntil([&] { return !bench.BoxTexts().empty(); }, 30000));
    // The meter goes on printing a while after the box.
    const std::size_t polls = bench.Wire().size();
    before = rows();
    seen.clear();
    test::PumpEvents(1000);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(bench.BoxTexts(), Lines{kPrinting});
    EXPECT_EQ(seen, Lines{}) << "no row showed anything new while the meter printed";
    // Junk before every reply leaves the line quiet between exchanges: the polls go on there.
    if (c.everyMs > 0) {
        EXPECT_LE(bench.Wire().size(), polls + 2) << "the watches wait";
    }

    bench.core->switches.junkEveryMs = 0;
    bench.core->switches.garbageCount = 0;
    bench.core->Write("2000", "61");
    bench.core->Write("2001", "62");
    EXPECT_TRUE(test::WaitUntil([&] { return rows() == Lines{"61", "62"}; }, 30000)) << "the rows follow the meter again";
    EXPECT_EQ(bench.BoxTexts(), Lines{kPrinting});
    main.AllOff1->trigger();
}

INSTANTIATE_TEST_SUITE_P(Junk, PrintingWatchTest, kJunkCases,
                         [](const auto& info) { return std::string(info.param.name); });


struct OpeningCase {
    const char* name;
    int everyMs;          // a line of junk this often once the opening begins (0: none)
    int before;           // replies a line of junk comes before (-1: every reply)
    const char* version;  // what the meter holds in its version register
    bool connected;       // the meter is identified in the end
    std::size_t versionReads;  // if not: how often the version was read
    Lines boxes;
    Line line = Line::Tcp;
};
void PrintTo(const OpeningCase& c, std::ostream* out) { *out << c.name; }

const char kMismatch[] = "Compiler and meter versions do not match";

class PrintingOpeningTest : public ::testing::TestWithParam<OpeningCase> {};

// The user opens the port while the meter prints: a line of junk comes before the answer to the
// version read. The junk is no version at all, so it says nothing about the meter's firmware: the
// version is read again once the line is quiet. A meter that keeps printing is told once; once it
// stops the opening goes on. A version outside the range is still refused at once. A meter that
// puts junk before every answer is given up on as a printing one, without a version box.
TEST_P(PrintingOpeningTest, JunkBeforeTheVersionIsNoVersionMismatch)
{
    const OpeningCase c = GetParam();
    sim::MeterConfig config;
    config.version = c.version;
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready("", c.line, false));
    TMain& main = *bench.window;
    bench.core->switches.junkEveryMs = c.everyMs;
    bench.core->switches.garbageCount = c.before;
    // The user reads a box, then stops the printing macro.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!bench.BoxTexts().empty()) bench.core->switches.junkEveryMs = 0;
    });
    user.start(5);
    const test::Rescue rescue([&] { bench.core->switches = sim::Switches(); }, 60000);

    bench.OpenPort();
    ASSERT_TRUE(test::WaitUntil([&] { return main.CommandQueue->Count() == 0 && !main.LinkBusy; }, 60000));

    EXPECT_FALSE(rescue.Fired()) << "the opening ended by itself";
    EXPECT_EQ(bench.BoxTexts(), c.boxes);
    EXPECT_EQ(main.PortOpen(), c.connected);
    EXPECT_EQ(main.LinkConnected, c.connected);
    const Lines wire = bench.Wire();
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire[0], "SR1000*");
    if (c.connected) {
        EXPECT_EQ(std::count(wire.begin(), wire.end(), "SR1010*"), 1) << "the opening went on to its end";
    } else {
        EXPECT_EQ(wire, Lines(c.versionReads, "SR1000*")) << "the version read again, then refused";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Junk, PrintingOpeningTest,
    ::testing::Values(OpeningCase{"JunkBeforeTheVersion", 0, 1, "4.10", true, 0, {}},
                      OpeningCase{"Every50ms", 50, 1, "4.10", true, 0, {kPrinting}},
                      OpeningCase{"JunkBeforeAVersionOutOfRange", 0, 1, "3.99", false, 2, {kMismatch}},
                      OpeningCase{"JunkBeforeEveryReply", 0, -1, "4.10", false, 9, {kPrinting}},
                      OpeningCase{"JunkBeforeTheVersionSerial", 0, 1, "4.10", true, 0, {}, Line::Serial},
                      OpeningCase{"Every50msSerial", 50, 1, "4.10", true, 0, {kPrinting}, Line::Serial},
                      OpeningCase{"JunkBeforeAVersionOutOfRangeSerial", 0, 1, "3.99", false, 2, {kMismatch},
                                  Line::Serial},
                      OpeningCase{"JunkBeforeEveryReplySerial", 0, -1, "4.10", false, 9, {kPrinting}, Line::Serial}),
    [](const auto& info) { return std::string(info.param.name); });

// A meter that answers every command of the transfer after the reply time-out; the user answers
// the time-out question Retry each time, so each command is answered twice: its late first answer
// and the answer to the re-send. The second answer is expected, not a line nobody asked for: the
// download goes on to the end, with no printing box.
TEST(LateMeterTest, RepliesAfterTheTimeOutRetriedAreNoPrintingMeter)
{
    const int registers = 10;
    const test::Image image(registers);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
    TMain& main = *bench.window;
    bench.core->switches.delayMs = 200;
    std::set<std::string> heard;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        // Each command of the image times out once, long before its reply comes.
        if (command.rfind("SW20", 0) != 0 && command.rfind("SR20", 0) != 0) return;
        if (heard.insert(command).second) bench.TimeOutSoon();
    };
    test::PatientAnswerer answers(0);
    answers.Script.assign(4 * registers, mrRetry);
    // The re-send waits the whole reply time-out again: one Retry per command.
    answers.OnShown = [&](const MessageRecord&) { main.Timer1->SetInterval(MeterPort::DefaultReplyTimeOut); };
    const test::Rescue rescue([&] {
        if (QWidget* progress = test::MeterWorkbench::ProgressWindow()) progress->close();
    }, 60000);

    bench.Download();

    EXPECT_FALSE(rescue.Fired()) << "the download ended by itself";
    EXPECT_GE(answers.Shown.size(), std::size_t(registers)) << "the time-out question was asked";
    for (const MessageRecord& shown : answers.Shown) EXPECT_NE(shown.Text, kPrinting);
    const Lines boxes = bench.BoxTexts();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kPrinting), 0);
    const Lines memo = bench.MemoLines();
    EXPECT_EQ(std::count(memo.begin(), memo.end(), kFinished), 1);
    EXPECT_TRUE(main.MacroDownloaded);
    EXPECT_EQ(test::Differences(*bench.core, image), Lines{});
}

// --- a meter slower than the reply time-out, each command sent again on Retry ---

// The meter answers the first copy of a command after the reply time-out (made short for it), and
// the copy that the user's Retry sends again later still: both answers come, the second one long
// after the first. The link must let the second arrive before the next command goes out, and it is
// no line nobody asked for.
class LateCopies {
public:
    static constexpr int kFirstMs = 200;
    static constexpr int kAgainMs = 800;

    LateCopies(test::MeterWorkbench& bench, std::function<bool(const std::string&)> slows)
        : Bench(bench), Slows(std::move(slows))
    {
        bench.core->observer = [this](const std::string& command, const sim::Reply&) { Heard(command); };
    }
    ~LateCopies() { Bench.core->observer = nullptr; }

    // The next `count` commands that it slows come late, and their copies later still.
    void Arm(int count) { Left = count; }
    bool Done() const { return Left == 0 && Pending.empty(); }
    int SentAgain() const { return Again; }
    // Runs once a copy has been heard (its answer still to come).
    std::function<void()> OnAgain;

private:
    void Heard(const std::string& command)
    {
        Bench.core->switches.delayMs = 0;
        // Another command: the first answer came before the question was answered.
        const bool again = command == Pending;
        Pending.clear();
        if (again) {
            Bench.core->switches.delayMs = kAgainMs;
            ++Again;
            if (OnAgain) QTimer::singleShot(0, Bench.window.get(), OnAgain);
            return;
        }
        if (Left == 0 || !Slows(command)) return;
        --Left;
        Pending = command;
        Bench.core->switches.delayMs = kFirstMs;
        Bench.TimeOutSoon();
    }

    test::MeterWorkbench& Bench;
    std::function<bool(const std::string&)> Slows;
    int Left = 0;
    std::string Pending;
    int Again = 0;
};

enum class LateDuring { Download, Watches };
struct LateCase {
    const char* name;
    LateDuring during;
};
void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

class LateCopiesTest : public ::testing::TestWithParam<LateCase> {};

// The user answers every time-out question Retry. A download goes on to the end with the image in
// the meter; the watches of a debugging session show their own registers all along and follow the
// meter afterwards. Nobody is told that the meter prints.
TEST_P(LateCopiesTest, TheSecondAnswersAreLetArriveAndNoMeterPrints)
{
    const LateCase c = GetParam();
    const int registers = 4;
    const test::Image image(registers);
    sim::MeterConfig config;
    config.registers = {{"2000", "58"}, {"2001", "55"}};
    test::MeterWorkbench bench(config);
    TMain* main = nullptr;
    test::PatientAnswerer answers(0);
    answers.Script.assign(100, mrRetry);
    // The copy sent again waits the whole reply time-out: one question per command.
    answers.OnShown = [&](const MessageRecord& shown) {
        if (shown.Text == kTcpQuestion) main->Timer1->SetInterval(MeterPort::DefaultReplyTimeOut);
    };
    const auto questions = [&] {
        return std::count_if(answers.Shown.begin(), answers.Shown.end(),
                             [](const MessageRecord& shown) { return shown.Text == kTcpQuestion; });
    };
    const auto rows = [&] { return Lines{main->WatchCell(kValue, 1), main->WatchCell(kValue, 2)}; };

    if (c.during == LateDuring::Download) {
        ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
        main = bench.window.get();
        LateCopies late(bench, [](const std::string& command) {
            return command.rfind("SW20", 0) == 0 || command.rfind("SR20", 0) == 0;
        });
        late.Arm(2 * registers);
        const test::Rescue rescue([&] {
            if (QWidget* progress = test::MeterWorkbench::ProgressWindow()) progress->close();
        }, 60000);

        bench.Download();

        EXPECT_FALSE(rescue.Fired()) << "the download ended by itself";
        EXPECT_GT(late.SentAgain(), 0) << "commands were sent again";
        const Lines memo = bench.MemoLines();
        EXPECT_EQ(std::count(memo.begin(), memo.end(), kFinished), 1);
        EXPECT_EQ(test::Warnings(memo), Lines{});
        EXPECT_TRUE(main->MacroDownloaded);
        EXPECT_EQ(test::Differences(*bench.core, image), Lines{});
    } else {
        main = &bench.StartTcp();
        bench.DownloadDebugMacro();
        ASSERT_TRUE(main->MacroDownloaded);
        bench.WatchRegisters({"2000", "2001"});
        ASSERT_TRUE(test::WaitUntil([&] { return rows() == Lines{"58", "55"}; }));
        const Lines before = rows();
        Lines wrong;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, [&] {
            const Lines now = rows();
            for (std::size_t i = 0; i < now.size(); ++i)
                if (now[i] != before[i] && std::find(wrong.begin(), wrong.end(), now[i]) == wrong.end())
                    wrong.push_back(now[i]);
        });
        sample.start(1);
        LateCopies late(bench,
                        [](const std::string& command) { return command == "SR2000*" || command == "SR2001*"; });
        late.Arm(6);

        EXPECT_TRUE(test::WaitUntil([&] { return late.Done(); }, 60000));
        // A few polls more, answered at once.
        const std::size_t heard = bench.Wire().size();
        EXPECT_TRUE(test::WaitUntil([&] { return bench.Wire().size() >= heard + 10; }, 30000));
        EXPECT_GT(late.SentAgain(), 0) << "reads were sent again";
        EXPECT_EQ(wrong, Lines{}) << "each row showed its own register only";
        sample.stop();
        bench.core->Write("2000", "61");
        bench.core->Write("2001", "62");
        EXPECT_TRUE(test::WaitUntil([&] { return rows() == Lines{"61", "62"}; }, 30000))
            << "the rows follow the meter";
        main->AllOff1->trigger();
        EXPECT_TRUE(bench.Settle());
    }
    EXPECT_GE(questions(), 1) << "the time-out question was asked";
    for (const MessageRecord& shown : answers.Shown)
        EXPECT_TRUE(shown.Text == kTcpQuestion || shown.Text == kCompiled) << shown.Text;
    const Lines boxes = bench.BoxTexts();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), kPrinting), 0);
    const Lines memo = bench.MemoLines();
    EXPECT_EQ(std::count(memo.begin(), memo.end(), kUnasked), 0) << "no line nobody asked for";
}

// F5 halts the macro; the control read after its write is answered late and sent again on Retry,
// and F5 returns on the first answer. F9 pressed at once identifies the meter anew on the same
// line: the answer the meter still owes to the read is let arrive first, so it is not taken for
// the version, and the download goes on to the end.
TEST(LateCopiesDownloadTest, F9WhileAnAnswerIsOwedIdentifiesTheMeterByItsOwnVersion)
{
    const int registers = 4;
    const test::Image image(registers);
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(image.Cmp()));
    TMain& main = *bench.window;
    test::PatientAnswerer answers(0);
    answers.Script.assign(10, mrRetry);
    answers.OnShown = [&](const MessageRecord& shown) {
        if (shown.Text == kTcpQuestion) main.Timer1->SetInterval(MeterPort::DefaultReplyTimeOut);
    };
    LateCopies late(bench, [](const std::string& command) { return command == "SR1010*"; });
    late.Arm(1);

    main.MacroOnOff1->trigger();
    ASSERT_TRUE(main.MacroHalted);
    EXPECT_EQ(late.SentAgain(), 1);
    bench.Download();

    for (const MessageRecord& shown : answers.Shown) EXPECT_EQ(shown.Text, kTcpQuestion);
    EXPECT_EQ(bench.BoxTexts(), Lines{});
    const Lines memo = bench.MemoLines();
    EXPECT_EQ(std::count(memo.begin(), memo.end(), kFinished), 1);
    EXPECT_TRUE(main.MacroDownloaded);
    EXPECT_EQ(test::Differences(*bench.core, image), Lines{});
}

INSTANTIATE_TEST_SUITE_P(Late, LateCopiesTest,
                         ::testing::Values(LateCase{"Download", LateDuring::Download},
                                           LateCase{"Watches", LateDuring::Watches}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ulmar
