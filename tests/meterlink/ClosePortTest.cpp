// Close Port while the watches poll: the commands the user gave before it still reach the meter,
// the polls do not, and a meter that does not answer holds the closing up for one reply time-out.
#include "MeterWorkbench.h"

#include <QTimer>

#include "parsers/MapClasses.h"
#include "workbench/SymbolTree.h"

namespace ulmar {
namespace {

using test::Lines;
using Line = test::MeterWorkbench::Line;

enum { kActive = 0, kValue = 4 };

struct CloseCase {
    const char* name;
    Line line;
    bool silent;  // the meter gives no reply from the halt on
};
void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class ClosePortTest : public ::testing::TestWithParam<CloseCase> {};

// Two watches poll (each reply asks for the next read), F5 halts the macro, and F8 comes while
// the halt still waits behind a watch read. The halt and its read-back go out, no further watch
// read does, and the port closes. A meter that answers nothing from the halt on holds the closing
// up for one reply time-out: no question, no hunt, and the read-back behind the halt is dropped.
TEST_P(ClosePortTest, F5ThenF8WhileTwoWatchesPollSendsTheHalt)
{
    const CloseCase c = GetParam();
    sim::MeterConfig config;
    config.registers = {{"2000", "58"}, {"2001", "55"}};
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready("", c.line));
    TMain& main = *bench.window;
    bench.WatchRegisters({"2000", "2001"});
    ASSERT_TRUE(test::WaitUntil([&] { return main.WatchCell(kValue, 1) == "58" && main.WatchCell(kValue, 2) == "55"; }));
    const int baud = main.ApdComPort1->Baud();
    // Replies come a little late, so F8 finds the halt still queued behind the watch reads.
    bench.core->switches.delayMs = 30;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command != "SW1010,16*" || !c.silent) return;
        // Its reply, and every reply after it, comes long after the test.
        bench.core->switches.delayMs = 600000;
        bench.TimeOutSoon();
    };
    bench.Mark();
    QTimer::singleShot(0, &main, [&] { main.Connect1->trigger(); });
    const test::Rescue rescue([&] { main.Timer1->SetInterval(50); });

    main.MacroOnOff1->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return !main.PortOpen(); }));

    EXPECT_FALSE(rescue.Fired()) << "the closing waited for the meter";
    Lines wire = bench.Wire();
    // At most the watch read on its way when F8 came.
    if (!wire.empty() && (wire.front() == "SR2000*" || wire.front() == "SR2001*")) wire.erase(wire.begin());
    EXPECT_EQ(wire, c.silent ? Lines{"SW1010,16*"} : (Lines{"SW1010,16*", "SR1010*"}));
    EXPECT_EQ(bench.BoxTexts(), Lines{}) << "no question";
    EXPECT_EQ(main.ApdComPort1->Baud(), baud) << "no hunt";
    EXPECT_EQ(bench.core->Control() & 0x10, 0x10);
    EXPECT_EQ(main.CommandQueue->Count(), 0);
    EXPECT_EQ(main.WatchCell(kActive, 1), "Off");
    EXPECT_EQ(main.WatchCell(kActive, 2), "Off");
}

INSTANTIATE_TEST_SUITE_P(Lines, ClosePortTest,
                         ::testing::Values(CloseCase{"Tcp", Line::Tcp, false}, CloseCase{"Serial", Line::Serial, false},
                                           CloseCase{"SilentTcp", Line::Tcp, true},
                                           CloseCase{"SilentSerial", Line::Serial, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// F8 during a download's transfer ends it as Esc does: nothing more goes out (not even the rest
// of the image), the read on its way is not waited for, and nothing is said to be finished.
TEST(ClosePortDuringDownloadTest, F8EndsTheTransferAsEscDoes)
{
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready("100: 1,2\r\n20: 7\r\n"));
    TMain& main = *bench.window;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command != "SR101*") return;
        // Its reply comes late: a closing that waited for it would then send the rest of the image.
        bench.core->switches.delayMs = 2000;
        QTimer::singleShot(0, &main, [&main] { main.Connect1->trigger(); });
    };
    const test::Rescue rescue([&] {
        if (QWidget* progress = test::MeterWorkbench::ProgressWindow()) progress->close();
    });

    bench.Download();

    EXPECT_FALSE(rescue.Fired()) << "the closing waited for the read on its way";
    bench.ExpectCancelledDownload("SR101*");
    EXPECT_EQ(bench.BoxTexts(), Lines{});
}

}  // namespace
}  // namespace ulmar
