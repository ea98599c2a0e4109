// The user's presses while an operation waits for the meter: how deep the waits nest, what goes
// out on the wire, and what the user is told when a press cannot run now.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MeterWorkbench.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "workbench/MainGlobals.h"

using namespace ulmar;
using namespace ulmar::test;

namespace {

const std::string kBusy =
    "The meter is still busy with another operation.\r\nPlease try again once it has finished.";
const std::string kDisabled =
    "Breakpoints disabled.\r\rYou must compile and download macro\r\nbefore breakpoints are enabled.";


long Writes(const Lines& wire)
{
    return std::count_if(wire.begin(), wire.end(), [](const std::string& c) { return c.rfind("SW", 0) == 0; });
}

// A write with nothing between its comma and its end: "SW<register>,*".
bool EmptyWrite(const std::string& command)
{
    return command.rfind("SW", 0) == 0 && command.size() > 2 && command.compare(command.size() - 2, 2, ",*") == 0;
}

long Count(const Lines& wire, const std::string& command)
{
    return std::count(wire.begin(), wire.end(), command);
}

// The macro downloaded, halted, a breakpoint set on line 3 (register 1021 of the meter), the
// boxes and the wire forgotten.
struct Debugging {
    Debugging() : main(bench.StartTcp())
    {
        bench.DownloadDebugMacro();
        EXPECT_TRUE(main.MacroDownloaded);
        main.ToggleMacro();
        EXPECT_TRUE(bench.Settle());
        emit main.SynEdit->marginClicked(1, 2, Qt::NoModifier);
        EXPECT_TRUE(bench.Settle());
        EXPECT_EQ(BreakPoints->UsedSlots, 1);
        EXPECT_EQ(bench.core->Read("1021"), "104");
        // As after a save: New and Open ask nothing about the text.
        main.Modified = false;
        bench.fixture->Boxes.Clear();
        bench.Mark();
    }

    // `act` runs as a posted event once the meter has heard `command` the first time: inside the
    // wait of whatever operation sent it.
    void OnFirst(const std::string& command, std::function<void()> act)
    {
        bench.core->observer = [this, command, act, done = false](const std::string& heard, const sim::Reply&) mutable {
            if (done || heard != command) return;
            done = true;
            QTimer::singleShot(0, &main, act);
        };
    }

    // Posts `count` presses, each its own event; the depth of the waits is taken at each.
    std::function<void()> Presses(int count, std::function<void()> press)
    {
        return [this, count, press] {
            for (int i = 0; i < count; ++i)
                QTimer::singleShot(0, &main, [this, press] {
                    ++pressed;
                    deepest = std::max(deepest, main.Waits.Nesting());
                    press();
                    deepest = std::max(deepest, main.Waits.Nesting());
                });
        };
    }

    MeterWorkbench bench;
    TMain& main;
    int pressed = 0;
    int deepest = 0;
};

}  // namespace

// New clears the breakpoint registers and waits for the meter; pressed again 40 times meanwhile
// (a slow meter), each press used to open a wait of its own inside the last one and clear all the
// registers again: nesting 41, 200 more commands. Now the clearing goes out once and each further
// press is told why it cannot run.
TEST(LinkWaitsTest, NewPressedFortyTimesDuringItsOwnClearingWaitsOnceAndSaysWhy)
{
    Debugging d;
    d.bench.core->switches.delayMs = 100;
    const Rescue rescue([&d] { d.main.close(); }, 60000);
    d.OnFirst("SW1021,0*", d.Presses(40, [&d] { d.main.New1->trigger(); }));

    d.main.New1->trigger();

    EXPECT_FALSE(rescue.Fired());
    EXPECT_EQ(d.pressed, 40);
    EXPECT_LE(d.deepest, 2);
    EXPECT_EQ(Writes(d.bench.Wire()), 5);  // the four breakpoint registers and the control register
    EXPECT_EQ(Count(d.bench.Wire(), "SW1021,0*"), 1);
    EXPECT_EQ(d.bench.BoxTexts(), Lines(40, kBusy));
    EXPECT_EQ(d.bench.core->Read("1021"), "0");
    EXPECT_EQ(BreakPoints->UsedSlots, 0);
    EXPECT_EQ(d.main.EditorText(), QString());
    EXPECT_TRUE(d.main.New1->isEnabled());
}

// A press that needs replies of its own, made while another operation waits for the meter (here
// single step, on a slow meter): it used to do nothing and say nothing with its button enabled. Now
// the user is told why, and nothing of it goes out.
TEST(LinkWaitsTest, APressThatMustWaitForTheMeterIsRefusedWithAMessageInsideAnotherWait)
{
    const struct {
        const char* name;
        std::function<void(TMain&)> press;
    } cases[] = {
        {"Download (F9)", [](TMain& m) { m.DownloadAll1->trigger(); }},
        {"Download button", [](TMain& m) { m.ToolButton7->click(); }},
        {"Erase button", [](TMain& m) { m.ToolButton14->click(); }},
        {"New with a breakpoint set", [](TMain& m) { m.New1->trigger(); }},
        {"Open with a breakpoint set", [](TMain& m) { m.Open1->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Debugging d;
        d.bench.core->switches.delayMs = 100;
        d.OnFirst("SW1010,28*", d.Presses(1, [&d, &c] {
                      EXPECT_TRUE(d.main.Waits.InsideWait());
                      c.press(d.main);
                  }));

        d.main.SingleStep->click();  // single step on: the control write and its read-back
        ASSERT_TRUE(d.bench.Settle());

        EXPECT_EQ(d.pressed, 1);
        EXPECT_LE(d.deepest, 1);
        EXPECT_EQ(d.bench.BoxTexts(), Lines{kBusy});
        EXPECT_EQ(Writes(d.bench.Wire()), 1);  // the single step's own
        EXPECT_EQ(d.bench.core->EraseMacroCount(), 1);  // the download's erase only
        EXPECT_EQ(BreakPoints->UsedSlots, 1);
        EXPECT_TRUE(d.main.PortOpen());
    }
}

// The main window closed while New waits for its clearing: the window goes and the program ends,
// however deep the presses were.
TEST(LinkWaitsTest, ClosingTheMainWindowDuringAWaitAlwaysTakesEffect)
{
    Debugging d;
    d.bench.core->switches.delayMs = 100;
    const Rescue rescue([] { UlmarApplication::Terminate(); }, 60000);
    d.OnFirst("SW1021,0*", [&d] {
        d.Presses(5, [&d] { d.main.New1->trigger(); })();
        QTimer::singleShot(0, &d.main, [&d] { d.main.close(); });
    });

    d.main.New1->trigger();

    EXPECT_FALSE(rescue.Fired());
    EXPECT_FALSE(d.main.isVisible());
    EXPECT_TRUE(UlmarApplication::Terminated());
    EXPECT_FALSE(d.main.PortOpen());
    EXPECT_LE(d.deepest, 2);
    EXPECT_EQ(d.bench.core->Read("1021"), "0");
}

// The window closed while Close Port, pressed inside single step's wait, clears the breakpoint
// registers: the close used to clear them once more in a third wait. Now it waits for the closing
// that is under way and then takes effect; the meter's breakpoints are cleared all the same.
TEST(LinkWaitsTest, ClosingTheWindowDuringCloseInsideAnotherWaitNestsNoDeeperThanTwo)
{
    Debugging d;
    d.bench.core->switches.delayMs = 100;
    const Rescue rescue([] { UlmarApplication::Terminate(); }, 60000);
    d.OnFirst("SW1010,28*", d.Presses(1, [&d] { d.main.Connect1->trigger(); }));
    // The meter hears each command inside the innermost wait: the depth is taken there too.
    auto closePort = d.bench.core->observer;
    d.bench.core->observer = [&d, closePort, done = false](const std::string& heard, const sim::Reply& reply) mutable {
        d.deepest = std::max(d.deepest, d.main.Waits.Nesting());
        closePort(heard, reply);
        if (done || heard != "SW1021,0*") return;
        done = true;
        d.Presses(1, [&d] { d.main.close(); })();
    };

    d.main.SingleStep->click();
    EXPECT_TRUE(WaitUntil([&d] { return !d.main.isVisible(); }, 30000));

    EXPECT_FALSE(rescue.Fired());
    EXPECT_TRUE(UlmarApplication::Terminated());
    EXPECT_FALSE(d.main.PortOpen());
    EXPECT_EQ(d.pressed, 2);
    EXPECT_LE(d.deepest, 2);
    EXPECT_EQ(d.bench.core->Read("1021"), "0");
    EXPECT_EQ(d.bench.core->Control() & sim::kControlArmed, 0);
}

// --- A download under way ---

// A second download of the same source: the breakpoints of the first download go with the erase,
// and the gutter takes no click until this one has finished: not while the meter is identified
// again, nor while it erases, nor during the transfer.
TEST(LinkWaitsTest, AGutterClickDuringASecondDownloadIsRefused)
{
    for (const char* heard : {"SR1000*", "SW1999 ERASE MACRO*", "SR100*"}) {
        SCOPED_TRACE(heard);
        Debugging d;
        d.OnFirst(heard, [&d] { emit d.main.SynEdit->marginClicked(1, 3, Qt::NoModifier); });

        d.bench.Download();

        const Lines wire = d.bench.Wire();
        const Lines memo = d.bench.MemoLines();
        EXPECT_EQ(d.bench.BoxTexts(), Lines{kDisabled});
        EXPECT_EQ(Count(wire, "SW1022,108*"), 0);
        EXPECT_TRUE(std::none_of(wire.begin(), wire.end(), EmptyWrite));
        EXPECT_TRUE(d.main.MacroDownloaded);
        EXPECT_NE(std::find(memo.begin(), memo.end(), "Downloading of Macro finished."), memo.end());
    }
}

// During the transfer every numeric read-back goes to the verification. A read of a register the
// image does not hold is no read-back of the transfer: it used to be compared with "" and written
// again as "SW<register>,*". Now it is left alone, and the download finishes without a warning.
TEST(LinkWaitsTest, AReadOfARegisterNotInTheImageDuringTheTransferWritesNothing)
{
    const struct {
        const char* reg;
    } cases[] = {{"1021"}, {"1011"}, {"B"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reg);
        MeterWorkbench bench;
        ASSERT_NO_FATAL_FAILURE(bench.Ready("100: 1\r\n20: 7\r\n"));
        TMain& main = *bench.window;
        const std::string reg = c.reg;
        const std::string read = "SR" + reg + "*";
        sim::MeterCore& core = *bench.core;
        bench.core->observer = [&main, &core, reg, read, done = false](const std::string& heard,
                                                                      const sim::Reply&) mutable {
            if (done || heard != "SR100*") return;
            done = true;
            core.Write(reg, "55");  // after the erase, which empties the letter registers
            main.CommandQueue->Add(read);
        };

        bench.Download();

        const Lines wire = bench.Wire();
        EXPECT_EQ(Count(wire, read), 1);
        EXPECT_EQ(Count(wire, std::string("SW") + c.reg + ",*"), 0);
        EXPECT_TRUE(std::none_of(wire.begin(), wire.end(), EmptyWrite));
        EXPECT_EQ(bench.core->Read(c.reg), "55");
        const Lines memo = bench.MemoLines();
        EXPECT_TRUE(std::none_of(memo.begin(), memo.end(),
                                 [](const std::string& l) { return l.rfind("Warning", 0) == 0; }));
        EXPECT_NE(std::find(memo.begin(), memo.end(), "Downloading of Macro finished."), memo.end());
    }
}
