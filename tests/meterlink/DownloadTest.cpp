// The download against the simulated meter: the wire and the window together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "MeterWorkbench.h"
#include "meterlink/MeterPort.h"
#include "parsers/ParseCompiled.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "workbench/MainGlobals.h"

using namespace ulmar;
using namespace ulmar::test;
using Lines = std::vector<std::string>;

namespace {

// Registers 100 and 101 from one line, 20, and the text record A: sent as 100, 101, 20, A.
const std::string kImage = "100: 1,2\r\n20: 7\r\nA: \"HI\"\r\n";
const Lines kTransfer = {"SW100,1*", "SR100*", "SW101,2*", "SR101*", "SW20,7*", "SR20*", "SWA,HI*", "SRA*"};

const std::string kNoCompiledCode =
    "There is no compiled code to download.\r\nThe macro in the meter has not been changed.";
const std::string kNotCompiled =
    "Source Code Not Compiled.\r\nYou have not compiled the source code.\r\n\r\nDo you want to compile code now ?";

Lines Concat(std::initializer_list<Lines> parts)
{
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The identification the download runs again (the port register's reply queues the read of the
// address register behind the control read), the halt, the erase: the meter's control value
// starts at `control`.
Lines Prologue(int control)
{
    return {"SR1000*", "SR1001*", "SR1010*", "SR1002*", "SW1010," + std::to_string(control | 0x10) + "*", "SR1010*",
            "SW1999 ERASE MACRO*"};
}

long Count(const Lines& wire, const std::string& command)
{
    return std::count(wire.begin(), wire.end(), command);
}

bool Contains(const Lines& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Esc in the progress window, pressed while the meter takes in a command.
void PressEscape()
{
    if (QWidget* window = MeterWorkbench::ProgressWindow()) QTest::keyClick(window, Qt::Key_Escape);
}

class DownloadTest : public ::testing::Test {};

TEST_F(DownloadTest, TheWholeRoadFromTheCompilerToARunningMacro)
{
    sim::MeterConfig config;
    config.address = 5;
    MeterWorkbench bench(config);
    TMain& main = bench.StartTcp();
    bench.Compile(kImage);
    bench.OpenPort();
    // The port register's reply queues the read of the address register behind the control read.
    EXPECT_EQ(bench.Wire(), (Lines{"SR1000*", "SR1001*", "SR1010*", "SR1002*"}));
    EXPECT_TRUE(main.DownloadAll1->isEnabled());
    bench.fixture->Boxes.Clear();
    bench.Mark();

    bench.Download();

    Lines expected;
    for (const std::string& command : Concat({Prologue(0), kTransfer, {"SW1010,0*", "SR1010*"}}))
        expected.push_back("S5" + command.substr(1));
    EXPECT_EQ(bench.Wire(), expected);
    EXPECT_EQ(bench.core->Read("100"), "1");
    EXPECT_EQ(bench.core->Read("101"), "2");
    EXPECT_EQ(bench.core->Read("20"), "7");
    EXPECT_EQ(bench.core->Read("A"), "HI");
    EXPECT_EQ(bench.core->Control(), 0);
    EXPECT_EQ(bench.core->EraseMacroCount(), 1);

    EXPECT_EQ(main.StatusText(0), "Downloading of Macro finished.");
    EXPECT_EQ(main.StatusText(1), ConnectionText);
    EXPECT_EQ(ConnectionText, " TCP/IP: 127.0.0.1:" + std::to_string(bench.server->Port()));
    EXPECT_EQ(bench.MemoLines(), (Lines{"Data download progress:", "Downloading of Macro finished."}));
    EXPECT_TRUE(bench.fixture->Boxes.Boxes().empty());
    EXPECT_TRUE(main.MacroDownloaded);
    EXPECT_FALSE(main.LinkBusy);
    EXPECT_FALSE(main.Verifying);
    EXPECT_FALSE(main.MacroHalted);
    EXPECT_EQ(MeterWorkbench::ProgressWindow(), nullptr);
    EXPECT_TRUE(main.ToolBar1->isVisibleTo(&main));
    EXPECT_TRUE(main.SingleStep->isEnabled());
    EXPECT_TRUE(main.DownloadAll1->isEnabled());

    bench.Mark();
    main.MacroOnOff1->trigger();
    EXPECT_EQ(bench.Wire(), (Lines{"S5W1010,16*", "S5R1010*"}));
    EXPECT_TRUE(main.MacroHalted);
}

TEST_F(DownloadTest, OneRegisterThatNeverReadsBackRightIsTriedSevenTimesThenReported)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    bench.core->switches.wrongRegister = "A";
    bench.core->switches.wrongCount = -1;

    bench.Download();

    const Lines wire = bench.Wire();
    EXPECT_EQ(Count(wire, "SWA,HI*"), 7);
    EXPECT_EQ(Count(wire, "SRA*"), 7);
    EXPECT_EQ(Count(wire, "SR20*"), 1);
    EXPECT_EQ(Lines(wire.end() - 2, wire.end()), (Lines{"SW1010,0*", "SR1010*"}));
    EXPECT_EQ(bench.MemoLines(), (Lines{"Data download progress:",
                                        "Warning: Data doesn't match. Register: A  Sent: HI Received: HI#",
                                        "Downloading of Macro finished."}));
    EXPECT_EQ(bench.window->StatusText(0), "Downloading of Macro finished.");
    EXPECT_EQ(VerifyRetries, 0);
}

TEST_F(DownloadTest, TheSeventhReadBackIsReportedEvenWhenItWouldMatch)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    bench.core->switches.wrongRegister = "A";
    bench.core->switches.wrongCount = 6;

    bench.Download();

    EXPECT_EQ(Count(bench.Wire(), "SRA*"), 7);
    EXPECT_TRUE(Contains(bench.MemoLines(), "Warning: Data doesn't match. Register: A  Sent: HI Received: HI"));
}

TEST_F(DownloadTest, AMismatchIsRetriedAtTheEndOfTheQueueAndAMatchEndsIt)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    bench.core->switches.wrongRegister = "100";
    bench.core->switches.wrongCount = 1;

    bench.Download();

    EXPECT_EQ(bench.Wire(), Concat({Prologue(0), kTransfer, {"SW100,1*", "SR100*", "SW1010,0*", "SR1010*"}}));
    EXPECT_EQ(bench.MemoLines(), (Lines{"Data download progress:", "Downloading of Macro finished."}));
    EXPECT_EQ(VerifyRetries, 0);
}

TEST_F(DownloadTest, TwoFailingRegistersShareTheRetryCount)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready("100: 1,2\r\n"));
    bench.core->switches.wrongCount = -1;
    // Both registers read back wrong: the meter adds its junk to whichever register it is told.
    bench.core->observer = [&bench](const std::string& command, const sim::Reply&) {
        if (command == "SW100,1*") bench.core->switches.wrongRegister = "100";
        if (command == "SW101,2*") bench.core->switches.wrongRegister = "101";
    };

    bench.Download();

    // 100 is read back 4 times (mismatches 1, 3, 5, then reported unchecked); 101 takes the counts
    // 2, 4, 6, then starts again from 0 and is reported on its tenth read-back.
    const Lines wire = bench.Wire();
    EXPECT_EQ(Count(wire, "SR100*"), 4);
    EXPECT_EQ(Count(wire, "SW100,1*"), 4);
    EXPECT_EQ(Count(wire, "SR101*"), 10);
    EXPECT_EQ(Count(wire, "SW101,2*"), 10);
    EXPECT_EQ(bench.MemoLines(), (Lines{"Data download progress:",
                                        "Warning: Data doesn't match. Register: 100  Sent: 1 Received: 1#",
                                        "Warning: Data doesn't match. Register: 101  Sent: 2 Received: 2#",
                                        "Downloading of Macro finished."}));
}

struct LockCase {
    bool alwaysLock;
    int haltedValue;
    std::string finalWrite;
    bool locked;
};

void PrintTo(const LockCase& c, std::ostream* out)
{
    *out << (c.alwaysLock ? "always lock, " : "no lock, ") << c.haltedValue;
}

class DownloadLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(DownloadLockTest, TheFinalControlWriteRunsTheMacroAndLocksItWhenAlwaysLockIsChecked)
{
    const LockCase c = GetParam();
    sim::MeterConfig config;
    config.control = c.haltedValue;
    MeterWorkbench bench(config, WithKeyLines("\"MacroLock\"=dword:0000000" + std::string(c.alwaysLock ? "1" : "0") + "\r\n"));
    bench.StartTcp();
    EXPECT_EQ(bench.window->AlwaysLockMacro1->isChecked(), c.alwaysLock);
    bench.Compile(kImage);
    bench.OpenPort();
    bench.fixture->Boxes.Clear();
    bench.Mark();

    bench.Download();

    const Lines wire = bench.Wire();
    EXPECT_EQ(Lines(wire.end() - 2, wire.end()), (Lines{c.finalWrite, "SR1010*"}));
    EXPECT_EQ(bench.window->MacroLocked, c.locked);
    EXPECT_EQ(bench.window->LockMacro->isChecked(), c.locked);
    EXPECT_EQ(bench.core->Control() & 0x02, c.locked ? 0x02 : 0);
    // The download's own control writes and reads never prompt about the lock.
    EXPECT_TRUE(bench.fixture->Boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Options, DownloadLockTest,
                         ::testing::Values(LockCase{true, 16, "SW1010,2*", true}, LockCase{false, 16, "SW1010,0*", false},
                                           LockCase{true, 0x0C, "SW1010,14*", true}));

TEST_F(DownloadTest, EscapeDuringTheTransferClosesThePortWithoutFinishing)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    bench.core->observer = [](const std::string& command, const sim::Reply&) {
        if (command == "SR101*") PressEscape();
    };

    bench.Download();

    bench.ExpectCancelledDownload("SR101*");
}

// While the meter is busy the bar stands in the tool bar's place at the tool bar's height: the
// editor and the panes below do not jump up when a download starts and down when it ends.
TEST_F(DownloadTest, TheBarTakesTheToolBarsPlaceAndNothingBelowMoves)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    TMain& main = *bench.window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const auto editorPlace = [&main] { return QRect(main.SynEdit->mapTo(&main, QPoint()), main.SynEdit->size()); };
    const QRect before = editorPlace();
    QRect during;
    bool barShown = false, toolBarShown = true;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command != "SR101*") return;
        during = editorPlace();
        barShown = main.ProgressBar1->isVisible();
        toolBarShown = main.ToolBar1->isVisible();
    };

    bench.Download();

    EXPECT_TRUE(barShown);
    EXPECT_FALSE(toolBarShown);
    EXPECT_EQ(during, before) << "the editor stood at y " << during.y() << ", before at y " << before.y();
    QCoreApplication::processEvents();
    EXPECT_EQ(editorPlace(), before);
    EXPECT_TRUE(main.ToolBar1->isVisible());
    EXPECT_FALSE(main.ProgressBar1->isVisible());
}

// The main window closed while the image goes out: its close sequence closes the port, and the
// progress window then sees the application ending and ends the download as cancelled.
TEST_F(DownloadTest, ClosingTheMainWindowDuringTheTransferEndsItAsCancelled)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    TMain& main = *bench.window;
    bench.core->observer = [&main](const std::string& command, const sim::Reply&) {
        if (command == "SR101*") QTimer::singleShot(0, &main, [&main] { main.close(); });
    };

    bench.Download();

    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.PortOpen());
    EXPECT_FALSE(main.MacroDownloaded);
    EXPECT_FALSE(Contains(bench.MemoLines(), "Downloading of Macro finished."));
    EXPECT_FALSE(Contains(bench.Wire(), "SW1010,0*"));
    EXPECT_EQ(MeterWorkbench::ProgressWindow(), nullptr);
}

TEST_F(DownloadTest, EscapeWhileARetryIsPendingHandsTheCountToTheNextDownload)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready("100: 1\r\n"));
    bench.core->switches.wrongRegister = "100";
    bench.core->switches.wrongCount = 3;
    // Esc when the third mismatch has sent the register out again.
    int writes = 0;
    bench.core->observer = [&writes](const std::string& command, const sim::Reply&) {
        if (command == "SW100,1*" && ++writes == 4) PressEscape();
    };

    bench.Download();

    EXPECT_FALSE(bench.window->PortOpen());
    EXPECT_EQ(VerifyRetries, 3);

    // The next download starts from that count: three more mismatches make six, and the next
    // read-back is reported although it matches.
    bench.core->observer = nullptr;
    bench.core->switches.wrongCount = 3;
    bench.OpenPort();
    bench.Mark();
    bench.Download();
    EXPECT_EQ(Count(bench.Wire(), "SR100*"), 4);
    EXPECT_TRUE(Contains(bench.MemoLines(), "Warning: Data doesn't match. Register: 100  Sent: 1 Received: 1"));
}

struct LockedCase {
    int answer;
    Lines wire;
    bool downloaded;
};

void PrintTo(const LockedCase& c, std::ostream* out)
{
    *out << (c.answer == mrYes ? "Yes" : "No");
}

class LockedMacroTest : public ::testing::TestWithParam<LockedCase> {};

TEST_P(LockedMacroTest, ALockedMacroIsOfferedForErasureFirst)
{
    const LockedCase c = GetParam();
    sim::MeterConfig config;
    config.control = 0x12;  // locked and halted
    MeterWorkbench bench(config);
    TMain& main = bench.StartTcp();
    bench.Compile(kImage);
    bench.OpenPort();
    ASSERT_TRUE(main.MacroLocked);
    EXPECT_TRUE(main.LockMacro->isChecked());
    bench.fixture->Boxes.Clear();
    bench.fixture->Boxes.Answer(c.answer);
    bench.Mark();

    bench.Download();

    ASSERT_FALSE(bench.fixture->Boxes.Boxes().empty());
    const MessageRecord& question = bench.fixture->Boxes.Boxes()[0];
    EXPECT_EQ(question.Text, "Macro is Locked.\r\nExisting macro must be erased.");
    EXPECT_EQ(question.Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(question.Buttons, static_cast<unsigned>(mbYes | mbNo));
    // The read-back that finds the lock gone unchecks the box without a word.
    EXPECT_EQ(bench.fixture->Boxes.Boxes().size(), 1u);
    EXPECT_EQ(bench.Wire(), c.wire);
    EXPECT_EQ(main.MacroDownloaded, c.downloaded);
    EXPECT_EQ(main.MacroLocked, !c.downloaded);
    if (!c.downloaded) {
        EXPECT_EQ(main.StatusText(0), "The macro's on this meter are LOCKED.");
        EXPECT_EQ(main.StatusText(1), ConnectionText);
        EXPECT_TRUE(main.DownloadAll1->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LockedMacroTest,
    ::testing::Values(LockedCase{mrNo, {}, false},
                      LockedCase{mrYes,
                                 Concat({{"SW1999 ERASE MACRO*", "SR1010*"}, Prologue(0x10), kTransfer,
                                         {"SW1010,0*", "SR1010*"}}),
                                 true}));

struct EmptyImageCase {
    const char* name;
    int answer;
    std::string errorReport;  // what the stand-in compiler leaves ("" = a clean compile without code)
};

void PrintTo(const EmptyImageCase& c, std::ostream* out)
{
    *out << c.name;
}

class EmptyImageTest : public ::testing::TestWithParam<EmptyImageCase> {};

// Erasing the meter for an image with nothing in it would destroy the macro there and write
// nothing back: the download stops before anything reaches the meter.
TEST_P(EmptyImageTest, NothingCompiledStopsBeforeAnythingIsSent)
{
    const EmptyImageCase c = GetParam();
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    bench.OpenPort();
    bench.core->Write("100", "42");
    bench.fixture->Boxes.Clear();
    bench.fixture->Boxes.Answer(c.answer);
    if (!c.errorReport.empty()) bench.fixture->Behave("error.err", c.errorReport);
    bench.Mark();

    bench.Download();

    EXPECT_TRUE(bench.Wire().empty());
    EXPECT_EQ(bench.core->EraseMacroCount(), 0);
    EXPECT_EQ(bench.core->Read("100"), "42");
    const Lines texts = bench.fixture->Boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), kNotCompiled);
    EXPECT_EQ(texts.back(), kNoCompiledCode);
    EXPECT_EQ(bench.fixture->Boxes.Boxes().back().Kind, TMsgDlgType::mtWarning);
    EXPECT_NE(main.StatusText(0), "Downloading of Macro finished.");
    EXPECT_FALSE(Contains(bench.MemoLines(), "Downloading of Macro finished."));
    EXPECT_FALSE(main.MacroDownloaded);
    EXPECT_FALSE(main.LinkBusy);
    EXPECT_TRUE(main.PortOpen());
    EXPECT_TRUE(main.DownloadAll1->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyImageTest,
                         ::testing::Values(EmptyImageCase{"AnswerNo", mrNo, ""},
                                           EmptyImageCase{"FailedCompile", mrYes, "new.bas: Error 3 syntax\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, NotCompiledAnsweredYesCompilesAndDownloads)
{
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    bench.fixture->Behave("compile.cmp", kImage);
    bench.OpenPort();
    bench.fixture->Boxes.Answer(mrYes);
    bench.Mark();

    bench.Download();

    EXPECT_EQ(bench.fixture->Boxes.Texts().front(), kNotCompiled);
    EXPECT_TRUE(main.Compiled);
    EXPECT_EQ(bench.Wire(), Concat({Prologue(0), kTransfer, {"SW1010,0*", "SR1010*"}}));
    EXPECT_EQ(main.StatusText(0), "Downloading of Macro finished.");
}

// The comparison leaves the reply time-out alone: a meter that falls silent after a verified
// read-back is noticed by the time-out, and the transfer goes on once the user retries.
TEST_F(DownloadTest, AMeterFallingSilentAfterAVerifiedReadBackIsNoticed)
{
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    bench.core->observer = [&bench](const std::string& command, const sim::Reply&) {
        if (command == "SR100*") bench.core->switches.silentCount = 1;
    };
    bench.fixture->Boxes.Answer(mrRetry);

    bench.Download();

    ASSERT_EQ(bench.fixture->Boxes.Texts().size(), 1u);
    EXPECT_EQ(bench.fixture->Boxes.Texts()[0],
              "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry "
              "communications");
    EXPECT_EQ(Count(bench.Wire(), "SW101,2*"), 2);
    EXPECT_EQ(bench.core->Read("A"), "HI");
    EXPECT_EQ(bench.window->StatusText(0), "Downloading of Macro finished.");
}

// The progress window leaves the editor to the user: a key typed there while the image goes over
// makes the source uncompiled, but the download still writes and verifies the image it started
// with. The edit counts afterwards: the macro in the meter is not the source's (no breakpoints are
// offered against it), and the next F9 asks to compile again.
TEST_F(DownloadTest, AKeyTypedDuringTheTransferChangesNothingSentButCountsAfterwards)
{
    std::string cmp;
    TCompiledImage image;
    std::vector<TCompiledImage::value_type> entries;
    for (int reg = 100; reg < 300; ++reg) {
        cmp += std::to_string(reg) + ": " + std::to_string(reg * 7 + 1) + "\r\n";
        entries.emplace_back(std::to_string(reg), std::to_string(reg * 7 + 1));
    }
    image = TCompiledImage(entries);
    MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(cmp));
    TMain& main = *bench.window;
    bool typed = false;
    bool toolBarAfterEdit = true;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (typed || command != "SW150,1051*") return;
        typed = true;
        QTimer::singleShot(0, &main, [&] {
            main.SynEdit->setFocus();
            QTest::keyClick(main.SynEdit, Qt::Key_X);
            toolBarAfterEdit = main.ToolBar1->isVisibleTo(&main);
        });
    };

    bench.Download();

    ASSERT_TRUE(typed);
    EXPECT_FALSE(toolBarAfterEdit) << "the edit brought the controls back during the transfer";
    EXPECT_TRUE(main.Modified);
    EXPECT_FALSE(main.Compiled);
    for (const auto& [reg, value] : image) EXPECT_EQ(bench.core->Read(reg), value) << "register " << reg;
    EXPECT_EQ(Count(bench.Wire(), "SW150,1051*"), 1) << "no register is written again";
    EXPECT_EQ(bench.MemoLines(), (Lines{"Data download progress:", "Downloading of Macro finished."}));
    EXPECT_FALSE(main.MacroDownloaded);
    EXPECT_TRUE(main.DownloadAll1->isEnabled());

    bench.fixture->Boxes.Clear();
    bench.fixture->Boxes.Answer(mrNo);
    bench.Mark();
    bench.Download();
    const Lines texts = bench.fixture->Boxes.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), kNotCompiled);
    EXPECT_TRUE(bench.Wire().empty());
}

TEST(SerialDownloadTest, StatusNamesThePortAndItsSpeedAfterADownload)
{
    MeterWorkbench bench;
    TMain& main = bench.StartSerial();
    bench.Compile(kImage);
    bench.OpenPort();
    ASSERT_TRUE(main.PortOpen());
    bench.Mark();

    bench.Download();

    EXPECT_EQ(bench.Wire(), Concat({Prologue(0), kTransfer, {"SW1010,0*", "SR1010*"}}));
    EXPECT_EQ(main.StatusText(0), "Downloading of Macro finished.");
    EXPECT_EQ(main.StatusText(1), "Com Port " + bench.pty->SlavePath() + " open  at 9600 baud");
}

}  // namespace
