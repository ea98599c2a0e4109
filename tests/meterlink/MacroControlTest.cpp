// Run and halt, single step, lock, erase and re-initialise, against the simulated meter; and the
// two options with their registry values.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "MeterWorkbench.h"
#include "meterlink/DlgEraseMacro.h"
#include "meterlink/MeterPort.h"
#include "meterlink/ReplyTimer.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "workbench/MainGlobals.h"

using namespace ulmar;
using namespace ulmar::test;
using Lines = std::vector<std::string>;

namespace {

// The lock question is compared as a whole string, so any change to its wording or line breaks
// fails both lock tests below.
const std::string kLockQuestion = "Lock can only be removed by ERASING macro.\r\nAre you sure you want to Lock Macro?";
// Shown when the lock box is unchecked by hand, and also when an erase's read-back finds the lock
// bit gone.
const std::string kLockRemoved = "Macro Lock will be removed next time a macro is downloaded to meter.";

// A meter whose control register reads `control`, with the port open over TCP/IP.
struct OpenMeter {
    // The port is opened and then the boxes are cleared and the wire marked, so each test checks
    // only what its own actions show and send. `main` is bound to the result of
    // `bench.StartTcp()`, which works because `bench` is declared before `main` and so is built
    // first.
    explicit OpenMeter(int control, const std::string& extraKeyLines = "")
        : bench(Config(control), WithKeyLines(extraKeyLines)), main(bench.StartTcp())
    {
        bench.OpenPort();
        EXPECT_TRUE(main.PortOpen());
        bench.fixture->Boxes.Clear();
        bench.Mark();
    }

    // Only the control register is set; every other field of the simulated meter keeps its
    // default.
    static sim::MeterConfig Config(int control)
    {
        sim::MeterConfig config;
        config.control = control;
        return config;
    }

    Lines Boxes() const { return bench.fixture->Boxes.Texts(); }

    // Must stay declared above `main`, whose initializer calls into it.
    MeterWorkbench bench;
    TMain& main;
};

// --- Run and halt ---

struct ToggleCase {
    int control;
    Lines wire;
    // Whether `MacroHalted` should be true once the read-back has been handled.
    bool haltedAfter;
};

// Lets gtest name a failing case by its control value rather than by raw bytes.
void PrintTo(const ToggleCase& c, std::ostream* out)
{
    *out << "control " << c.control;
}

class ToggleMacroTest : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleMacroTest, F5WritesTheHaltBitTheOtherWayAndReadsItBack)
{
    const ToggleCase c = GetParam();
    OpenMeter meter(c.control);
    // F5 from the menu; the write and the read-back both have to be answered before `Settle`
    // returns true.
    meter.main.MacroOnOff1->trigger();
    // Armed breakpoints: the read-back's reply reads the execution address once more.
    ASSERT_TRUE(meter.bench.Settle());
    EXPECT_EQ(meter.bench.Wire(), c.wire);
    EXPECT_EQ(meter.main.MacroHalted, c.haltedAfter);
    // An empty queue means each command on the wire was answered and none is left waiting.
    EXPECT_EQ(meter.main.CommandQueue->Count(), 0);
}

// F5 flips bit 16 of the control value: 16 becomes 0 and the macro runs, 0 becomes 16 and it
// halts, and 8 becomes 24, which halts it with the breakpoint bit kept.
INSTANTIATE_TEST_SUITE_P(
    Values, ToggleMacroTest,
    ::testing::Values(ToggleCase{16, {"SW1010,0*", "SR1010*"}, false},
                      // Halted with breakpoints armed: the control reply asks for the execution address.
                      ToggleCase{8, {"SW1010,24*", "SR1010*", "SR1011*"}, true},
                      ToggleCase{0, {"SW1010,16*", "SR1010*"}, true}));

TEST(MacroControlTest, F5HidesTheExecutionLineMarkFirst)
{
    OpenMeter meter(16);
    TMain& main = meter.main;
    main.SetSourceLines({"a", "b", "c"});
    main.ExecMark = main.SynEdit->markerAdd(1, 0);
    ASSERT_EQ(main.SynEdit->markerLine(main.ExecMark), 1);

    main.ToolButton10->click();

    // -1 means the mark's handle no longer points at any line; the next check confirms that no
    // other marker was left on that line.
    EXPECT_EQ(main.SynEdit->markerLine(main.ExecMark), -1);
    EXPECT_EQ(main.SynEdit->markersAtLine(1), 0u);
    EXPECT_EQ(meter.bench.Wire(), (Lines{"SW1010,0*", "SR1010*"}));
}

TEST(MacroControlTest, F5WithoutAnExecutionMarkStillWrites)
{
    OpenMeter meter(16);
    // -1 here means no execution mark exists, so F5 has nothing to hide and must still send both
    // commands.
    ASSERT_EQ(meter.main.ExecMark, -1);
    meter.main.ToggleMacro();
    EXPECT_EQ(meter.bench.Wire(), (Lines{"SW1010,0*", "SR1010*"}));
}

// --- Single step ---

TEST(MacroControlTest, SingleStepSetsAndClearsItsBit)
{
    OpenMeter meter(16);
    // Setting the check in code, without a click, is enough to send the write and its read-back.
    meter.main.SingleStep->setChecked(true);
    EXPECT_EQ(meter.bench.Wire(), (Lines{"SW1010,20*", "SR1010*"}));
    // 20 is the 16 already in the control register with bit 4 added for single step.
    EXPECT_EQ(ControlValue, 20);
    // The wire is marked again so the second check sees only the commands sent when the box is
    // unchecked.
    meter.bench.Mark();
    meter.main.SingleStep->setChecked(false);
    // Unchecking clears bit 4 again, so 20 goes back to 16.
    EXPECT_EQ(meter.bench.Wire(), (Lines{"SW1010,16*", "SR1010*"}));
}

// --- Lock ---

TEST(MacroControlTest, ConfirmedLockWritesTheLockBit)
{
    OpenMeter meter(0);
    // Preset answer for the next box, so the lock question is answered Yes without a user.
    meter.bench.fixture->Boxes.Answer(mrYes);
    meter.main.LockMacro->setChecked(true);
    EXPECT_EQ(meter.Boxes(), Lines{kLockQuestion});
    EXPECT_EQ(meter.bench.fixture->Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(meter.bench.fixture->Boxes.Boxes()[0].Buttons, static_cast<unsigned>(mbYes | mbNo));
    // Starting from control 0, the lock bit alone gives the written value 2.
    EXPECT_EQ(meter.bench.Wire(), (Lines{"SW1010,2*", "SR1010*"}));
    EXPECT_TRUE(meter.main.MacroLocked);
    EXPECT_TRUE(meter.main.LockMacro->isChecked());
    EXPECT_EQ(meter.bench.core->Control(), 2);
}

TEST(MacroControlTest, DeclinedLockSendsNothingAndUnchecksWithoutAskingAgain)
{
    OpenMeter meter(0);
    meter.bench.fixture->Boxes.Answer(mrNo);
    // The box is unchecked again without a second question, and `LinkBusy` stays false, so no
    // operation is left holding the link.
    meter.main.LockMacro->setChecked(true);
    EXPECT_EQ(meter.Boxes(), Lines{kLockQuestion});
    EXPECT_TRUE(meter.bench.Wire().empty());
    EXPECT_FALSE(meter.main.LockMacro->isChecked());
    EXPECT_FALSE(meter.main.LinkBusy);
}

TEST(MacroControlTest, UncheckingTheLockOnlyTellsWhenItGoes)
{
    // A control value of 2 makes the lock box start checked.
    OpenMeter meter(2);
    ASSERT_TRUE(meter.main.LockMacro->isChecked());
    meter.main.LockMacro->setChecked(false);
    EXPECT_EQ(meter.Boxes(), Lines{kLockRemoved});
    EXPECT_EQ(meter.bench.fixture->Boxes.Boxes()[0].Kind, TMsgDlgType::mtInformation);
    // Unchecking sends nothing and the meter still reads 2: the lock goes only when a macro is
    // downloaded again, as the message says.
    EXPECT_TRUE(meter.bench.Wire().empty());
    EXPECT_EQ(meter.bench.core->Control(), 2);
}

TEST(MacroControlTest, ACommandOnAClosedPortDoesNothing)
{
    // The port is never opened here, so none of the three commands below may send, show a box or
    // queue anything.
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    main.ToggleMacro();
    main.SingleStep->setChecked(true);
    main.LockMacro->setChecked(true);
    EXPECT_TRUE(bench.Wire().empty());
    EXPECT_TRUE(bench.fixture->Boxes.Boxes().empty());
    EXPECT_EQ(main.CommandQueue->Count(), 0);
}

// --- The erase dialog's choices ---

struct EraseCase {
    const char* name;
    bool oem;        // "OEM Macro Enabled" checked
    // Matched against a button's object name by `findChild`, or pressed as the Escape key.
    const char* key; // the button pressed, or "Escape"
    Lines wire;
};

void PrintTo(const EraseCase& c, std::ostream* out)
{
    *out << c.name;
}

class EraseChoiceTest : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseChoiceTest, EachChoiceSendsItsCommands)
{
    const EraseCase c = GetParam();
    // Builds the registry line with the OEM option set to 1 or 0, which decides whether the
    // dialog's OEM button is visible.
    OpenMeter meter(0, std::string("\"OEM\"=dword:0000000") + (c.oem ? "1" : "0") + "\r\n");
    std::vector<bool> oemShown;
    SetModalRunner<TDlgEraseWarning>([&](TDlgEraseWarning& dialog) {
        // Button1's visibility is recorded before the dialog is shown, so it reflects the option
        // and not the act of showing.
        oemShown.push_back(dialog.Button1->isVisibleTo(&dialog));
        dialog.show();
        if (std::string(c.key) == "Escape") QTest::keyClick(&dialog, Qt::Key_Escape);
        else dialog.findChild<QPushButton*>(QString::fromLatin1(c.key))->click();
        return dialog.result();
    });

    meter.main.ToolButton14->click();
    // Removes the runner so later tests that open the dialog are not driven by this one.
    SetModalRunner<TDlgEraseWarning>(nullptr);

    EXPECT_EQ(oemShown, std::vector<bool>{c.oem});
    EXPECT_EQ(meter.bench.Wire(), c.wire);
    EXPECT_TRUE(meter.main.PortOpen());
    EXPECT_TRUE(meter.Boxes().empty());
    // "Erase aborted." must appear only when nothing went out; after a real erase the first status
    // panel is empty.
    EXPECT_EQ(meter.main.StatusText(0), c.wire.empty() ? "Erase aborted." : "");
}

// Button3 erases the macro and Button1 erases the OEM macro, each followed by a control read-back;
// Button4 and Escape both send nothing.
INSTANTIATE_TEST_SUITE_P(
    Choices, EraseChoiceTest,
    ::testing::Values(EraseCase{"ThreeButtonsEraseMacro", false, "Button3", {"SW1999 ERASE MACRO*", "SR1010*"}},
                      EraseCase{"ThreeButtonsCancel", false, "Button4", {}},
                      EraseCase{"ThreeButtonsEscape", false, "Escape", {}},
                      EraseCase{"FourButtonsEraseMacro", true, "Button3", {"SW1999 ERASE MACRO*", "SR1010*"}},
                      EraseCase{"FourButtonsOemErase", true, "Button1", {"SW1999 ERASE OEM*", "SR1010*"}},
                      EraseCase{"FourButtonsCancel", true, "Button4", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacroControlTest, TheOemOptionDecidesTheButtonsOfTheNextEraseDialog)
{
    OpenMeter meter(0, "\"OEM\"=dword:00000000\r\n");
    std::vector<bool> oemShown;
    // The runner does not show the dialog; it only records whether the OEM button would be visible
    // and returns Cancel.
    SetModalRunner<TDlgEraseWarning>([&](TDlgEraseWarning& dialog) {
        oemShown.push_back(dialog.Button1->isVisibleTo(&dialog));
        return static_cast<int>(mrCancel);
    });
    meter.main.ToolButton14->click();
    // The option is switched on between the two dialogs, so the second dialog must show the OEM
    // button while the first did not.
    meter.main.OEMEnabled->trigger();
    meter.main.ToolButton14->click();
    SetModalRunner<TDlgEraseWarning>(nullptr);
    EXPECT_EQ(oemShown, (std::vector<bool>{false, true}));
}

// An erase from the button on a locked meter: the read-back finds the lock gone while no
// operation holds the link, so the unchecked box tells the user.
TEST(MacroControlTest, EraseOfALockedMacroFromTheButtonUnchecksTheLockAndSaysSo)
{
    OpenMeter meter(2);
    ASSERT_TRUE(meter.main.LockMacro->isChecked());
    SetModalRunner<TDlgEraseWarning>([](TDlgEraseWarning&) { return static_cast<int>(mrEraseMacro); });
    // Called directly with the dialog's answer preset to erase the macro, so no button is pressed.
    meter.main.EraseMacroSpace();
    SetModalRunner<TDlgEraseWarning>(nullptr);
    EXPECT_EQ(meter.bench.Wire(), (Lines{"SW1999 ERASE MACRO*", "SR1010*"}));
    EXPECT_FALSE(meter.main.LockMacro->isChecked());
    EXPECT_FALSE(meter.main.MacroLocked);
    EXPECT_EQ(meter.Boxes(), Lines{kLockRemoved});
}

TEST(MacroControlTest, EscapeInTheEraseWindowLeavesTheCommandAtTheHeadOfTheQueue)
{
    OpenMeter meter(0);
    // With the meter made silent for one command, the erase stays unanswered, and the progress
    // window is still up when Escape is pressed 50 ms in.
    meter.bench.core->switches.silentCount = 1;
    QTimer::singleShot(50, [] {
        if (QWidget* window = MeterWorkbench::ProgressWindow()) QTest::keyClick(window, Qt::Key_Escape);
    });
    meter.main.SendEraseCommand("SW1999 ERASE MACRO*");
    // The unanswered erase is left in the queue, still first in line.
    EXPECT_EQ(meter.main.CommandQueue->Strings(), Lines{"SW1999 ERASE MACRO*"});
    EXPECT_EQ(MeterWorkbench::ProgressWindow(), nullptr);
    // The time-out runs again for it, with the normal interval.
    EXPECT_EQ(meter.main.Timer1->Interval(), 5000);
    EXPECT_TRUE(meter.main.Timer1->Running());
}

TEST(MacroControlTest, NoReplyTimeOutRunsWhileTheMeterErases)
{
    OpenMeter meter(0);
    // Replies are delayed by 300 ms, so the check at 100 ms runs while the meter is still erasing.
    meter.bench.core->switches.delayMs = 300;
    bool checked = false;
    QTimer::singleShot(100, [&] {
        checked = true;
        EXPECT_NE(MeterWorkbench::ProgressWindow(), nullptr);
        // An interval of 0 and no running timer mean no reply time-out can fire during the erase.
        EXPECT_EQ(meter.main.Timer1->Interval(), 0);
        EXPECT_FALSE(meter.main.Timer1->Running());
    });
    meter.main.SendEraseCommand("SW1999 ERASE OEM*");
    // Only true if the timer fired inside the call, which shows that `SendEraseCommand` returns
    // after its own wait.
    EXPECT_TRUE(checked);
    EXPECT_EQ(meter.main.CommandQueue->Count(), 0);
    EXPECT_EQ(meter.bench.core->EraseOemCount(), 1);
    // Once the erase has been answered, the time-out goes back to its normal 5000 ms.
    EXPECT_EQ(meter.main.Timer1->Interval(), 5000);
}

TEST(MacroControlTest, APortThatCannotBeOpenedIsReportedAndNothingIsSent)
{
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    const test::RefusingPort nobody;
    // The socket port is set to one that refuses connections, so opening fails before anything
    // could be sent.
    main.ApdComPort1->SetWsPort(std::to_string(nobody.Number()));
    SetModalRunner<TDlgEraseWarning>([](TDlgEraseWarning&) { return static_cast<int>(mrEraseMacro); });

    main.EraseMacroSpace();
    SetModalRunner<TDlgEraseWarning>(nullptr);

    EXPECT_EQ(bench.fixture->Boxes.Texts(),
              Lines{"Another application has the Com Port open.\r\n\r\nPlease close the Com Port."});
    EXPECT_EQ(bench.fixture->Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_FALSE(main.PortOpen());
    EXPECT_TRUE(bench.Wire().empty());
    EXPECT_EQ(main.CommandQueue->Count(), 0);
}

// --- Re-initialise ---

// The meter does not answer "SW1999 INIT*": 7500 ms later the serial time-out answers in its
// place, the line is back at 9600 baud without parity, and the port is closed.
TEST(ReinitialiseTest, ASilentSerialMeterIsAnsweredInItsPlaceAndThePortCloses)
{
    MeterWorkbench bench;
    TMain& main = bench.StartSerial();
    main.ApdComPort1->SetBaud(19200);
    main.ApdComPort1->SetParity(pEven);
    // `ParityName` is set by hand to match the even parity, so the later change back to "None" can
    // be seen.
    ParityName = "Even";
    bench.OpenPort();
    ASSERT_TRUE(main.PortOpen());
    bench.fixture->Boxes.Clear();
    bench.Mark();
    SetModalRunner<TDlgEraseWarning>([](TDlgEraseWarning& dialog) {
        dialog.show();
        // Button2 chooses re-initialise, which sends the INIT after the erase and its read-back.
        dialog.Button2->click();
        return dialog.result();
    });

    main.ToolButton14->click();
    SetModalRunner<TDlgEraseWarning>(nullptr);

    // The order is fixed: the erase and its read-back come first, and the unanswered INIT last.
    EXPECT_EQ(bench.Wire(), (Lines{"SW1999 ERASE MACRO*", "SR1010*", "SW1999 INIT*"}));
    EXPECT_EQ(bench.core->InitCount(), 1);
    EXPECT_FALSE(main.PortOpen());
    EXPECT_FALSE(ReinitPending);
    // After the time-out the line drops back to 9600 baud with no parity, and the shown parity
    // name follows.
    EXPECT_EQ(main.ApdComPort1->Baud(), 9600);
    EXPECT_EQ(main.ApdComPort1->Parity(), pNone);
    EXPECT_EQ(ParityName, "None");
    EXPECT_EQ(main.StatusText(1), "Port closed.");
    EXPECT_FALSE(main.MacroDownloaded);
    EXPECT_TRUE(bench.fixture->Boxes.Boxes().empty());
    EXPECT_EQ(main.CommandQueue->Count(), 0);
}

// --- The options ---

class OptionsTest : public ::testing::Test {
protected:
    // Both options start stored as false, so the first trigger of each menu item turns it on.
    OptionsTest() : bench(sim::MeterConfig(), WithKeyLines("\"MacroLock\"=dword:00000000\r\n\"OEM\"=dword:00000000\r\n"))
    {
        bench.StartTcp();
    }

    bool Stored(const std::string& name)
    {
        // Opened read-only (`false` as the second argument), so checking the stored value creates
        // nothing.
        TRegistry registry;
        registry.OpenKey("SOFTWARE\\Kelmora\\Compiler\\Test", false);
        return registry.ReadBool(name);
    }

    MeterWorkbench bench;
};

TEST_F(OptionsTest, AlwaysLockMacroIsWrittenBackAndHidesTheLockBox)
{
    TMain& main = *bench.window;
    ASSERT_FALSE(main.AlwaysLockMacro1->isChecked());
    main.AlwaysLockMacro1->trigger();
    EXPECT_TRUE(main.AlwaysLockMacro1->isChecked());
    EXPECT_TRUE(Stored("MacroLock"));
    // While Always Lock Macro is on, the lock box is hidden; switching the option off shows it
    // again.
    EXPECT_FALSE(main.LockMacro->isVisibleTo(&main));
    main.AlwaysLockMacro1->trigger();
    EXPECT_FALSE(main.AlwaysLockMacro1->isChecked());
    EXPECT_FALSE(Stored("MacroLock"));
    EXPECT_TRUE(main.LockMacro->isVisibleTo(&main));
}

TEST_F(OptionsTest, OemMacroEnabledIsWrittenBack)
{
    TMain& main = *bench.window;
    main.OEMEnabled->trigger();
    EXPECT_TRUE(main.OEMEnabled->isChecked());
    EXPECT_TRUE(Stored("OEM"));
    main.OEMEnabled->trigger();
    EXPECT_FALSE(main.OEMEnabled->isChecked());
    EXPECT_FALSE(Stored("OEM"));
    // Switching the OEM option writes it back to the registry without showing any box.
    EXPECT_TRUE(bench.fixture->Boxes.Boxes().empty());
}

}  // namespace
