// Breakpoints set from the gutter on a macro downloaded into the simulated meter, and the
// execution line that follows the meter's execution-address register.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTableWidget>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MeterWorkbench.h"
#include "meterlink/BreakpointLogic.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "workbench/FindDialogs.h"
#include "workbench/MainGlobals.h"

using namespace ulmar;
using namespace ulmar::test;
using Lines = std::vector<std::string>;

namespace {

const std::string kDisabled =
    "Breakpoints disabled.\r\rYou must compile and download macro\r\nbefore breakpoints are enabled.";

// Lines 2 to 6 have code at 100, 104, 108, 112 and 116; lines 1, 7 and 8 have none.
const std::string& kDebugInfo = MeterWorkbench::DebugMacroInfo;
const Lines& kSource = MeterWorkbench::DebugMacroSource;

constexpr int kExecImage = 0x01;       // marker bits of markersAtLine
constexpr int kBreakpointImage = 0x02;
constexpr TColor kHighlight = clYellow;

sim::MeterConfig WithTrace(std::vector<std::string> trace)
{
    sim::MeterConfig config;
    config.trace = std::move(trace);
    return config;
}

// The window with the macro compiled and downloaded (running), the port open, the wire marked.
// The simulator's register 1011 is the execution address, 1020 the breakpoint base (1021 to 1024
// are handed out), 1010 the control register.
struct Downloaded {
    explicit Downloaded(sim::MeterConfig config = sim::MeterConfig(), MeterWorkbench::Line line = MeterWorkbench::Line::Tcp)
        : bench(std::move(config)), main(line == MeterWorkbench::Line::Serial ? bench.StartSerial() : bench.StartTcp())
    {
        bench.DownloadDebugMacro();
        EXPECT_TRUE(main.MacroDownloaded);
        main.HighlightColor = static_cast<unsigned>(kHighlight);
        bench.fixture->Boxes.Clear();
        bench.Mark();
    }

    void Click(int line)
    {
        emit main.SynEdit->marginClicked(1, line - 1, Qt::NoModifier);
        ASSERT_TRUE(bench.Settle());
    }

    void Halt()
    {
        main.ToggleMacro();
        ASSERT_TRUE(main.MacroHalted);
        bench.Mark();
    }

    unsigned Marks(int line) const { return main.SynEdit->markersAtLine(line - 1); }
    std::vector<unsigned> AllMarks() const
    {
        std::vector<unsigned> marks;
        for (int line = 1; line <= main.SynEdit->lines(); ++line) marks.push_back(Marks(line));
        return marks;
    }
    Lines Boxes() const { return bench.fixture->Boxes.Texts(); }

    MeterWorkbench bench;
    TMain& main;
};

}  // namespace

// --- The commands of one click ---

TEST(GutterClickCommandsTest, TheArmedBitFollowsTheCountOfBreakpointsAndTheOtherBitsStay)
{
    EXPECT_EQ(GutterClickCommands(1021, 104, "1010", 0x10, 1, 1011),
              (Lines{"SW1021,104*", "SR1021*", "SW1010,24*", "SR1010*", "SR1011*"}));
    EXPECT_EQ(GutterClickCommands(1024, 0, "1010", 0x1E, 0, 1011),
              (Lines{"SW1024,0*", "SR1024*", "SW1010,22*", "SR1010*", "SR1011*"}));
    EXPECT_EQ(ArmedControlValue(0x08, 4), 0x08);
    EXPECT_EQ(ArmedControlValue(0x00, 0), 0x00);
}

// --- The road: a breakpoint set, the macro runs into it, the line shows ---

TEST(BreakpointsTest, TheMacroRunsIntoTheBreakpointAndTheExecutionLineStandsThere)
{
    Downloaded d(WithTrace({"90", "96", "100", "104", "108"}));

    d.Click(3);

    const Lines wire = d.bench.Wire();
    ASSERT_GE(wire.size(), 5u);
    EXPECT_EQ(Lines(wire.begin(), wire.begin() + 5),
              (Lines{"SW1021,104*", "SR1021*", "SW1010,8*", "SR1010*", "SR1011*"}));
    // The rest is the poll: the control register and the execution address in turn.
    for (size_t i = 5; i < wire.size(); ++i)
        EXPECT_TRUE(wire[i] == "SR1010*" || wire[i] == "SR1011*") << wire[i];
    EXPECT_EQ(d.bench.core->Read("1021"), "104");
    EXPECT_EQ(d.bench.core->Control(), 0x18);
    EXPECT_TRUE(d.main.MacroHalted);
    EXPECT_TRUE(d.main.BreakpointsArmed);
    EXPECT_EQ(d.main.ExecMarkLine(), 3);
    EXPECT_EQ(d.Marks(3), unsigned(kExecImage | kBreakpointImage));
    EXPECT_EQ(d.main.CaretLine(), 3);
    EXPECT_EQ(d.main.ActiveLineColor, kHighlight);
    EXPECT_TRUE(d.main.SynEdit->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));
    EXPECT_EQ(d.main.CommandQueue->Count(), 0);
    EXPECT_TRUE(d.Boxes().empty());
}

// A macro that prints a line just as the execution address is read: the junk comes first and is
// taken for the address. It is no address at all, so it says nothing about where the macro
// stands: no box, and the address is read again once the line is quiet, so the execution line
// still comes to stand where the macro halted.
TEST(BreakpointsTest, JunkAnsweringTheExecutionAddressReadIsReadAgainWithoutABox)
{
    for (const MeterWorkbench::Line line : {MeterWorkbench::Line::Tcp, MeterWorkbench::Line::Serial}) {
        SCOPED_TRACE(line == MeterWorkbench::Line::Tcp ? "TCP/IP" : "serial");
        MeterWorkbench bench(WithTrace({"90", "96", "100", "104", "108"}));
        TMain& main = line == MeterWorkbench::Line::Tcp ? bench.StartTcp() : bench.StartSerial();
        bench.DownloadDebugMacro();
        ASSERT_TRUE(main.MacroDownloaded);
        bench.fixture->Boxes.Clear();
        bench.Mark();
        // The reply to the read after the control read of the click gets a line of junk before it.
        bool junk = false;
        bench.core->observer = [&](const std::string& command, const sim::Reply&) {
            if (junk || command != "SR1010*") return;
            junk = true;
            bench.core->switches.garbageCount = 1;
        };

        emit main.SynEdit->marginClicked(1, 2, Qt::NoModifier);

        EXPECT_TRUE(WaitUntil([&] { return main.ExecMarkLine() == 3 && main.CommandQueue->Count() == 0; }, 30000))
            << "the execution line stands where the macro halted";
        EXPECT_TRUE(junk);
        EXPECT_EQ(bench.fixture->Boxes.Texts(), Lines{});
        const Lines wire = bench.Wire();
        ASSERT_GE(wire.size(), 6u);
        EXPECT_EQ(Lines(wire.begin(), wire.begin() + 6),
                  (Lines{"SW1021,104*", "SR1021*", "SW1010,8*", "SR1010*", "SR1011*", "SR1011*"}));
        EXPECT_TRUE(main.MacroHalted);
    }
}

// Clearing the breakpoint on the execution line takes both marks; the execution-address read of
// the click puts the execution line back where the halted macro stands.
TEST(BreakpointsTest, AClickOnTheExecutionLineClearsItsBreakpointAndDisarms)
{
    Downloaded d(WithTrace({"90", "104"}));
    d.Click(3);
    ASSERT_EQ(d.main.ExecMarkLine(), 3);
    d.bench.Mark();

    emit d.main.SynEdit->marginClicked(1, 2, Qt::NoModifier);
    EXPECT_EQ(d.main.ExecMark, -1);
    EXPECT_EQ(d.Marks(3), 0u);
    d.main.SynEditPaint();
    EXPECT_EQ(d.main.ActiveLineColor, clNone);
    EXPECT_FALSE(d.main.SynEdit->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEVISIBLE));

    ASSERT_TRUE(d.bench.Settle());
    EXPECT_EQ(d.bench.Wire(), (Lines{"SW1021,0*", "SR1021*", "SW1010,16*", "SR1010*", "SR1011*"}));
    EXPECT_EQ(d.bench.core->Read("1021"), "0");
    EXPECT_FALSE(d.main.BreakpointsArmed);
    EXPECT_EQ(BreakPoints->UsedSlots, 0);
    EXPECT_EQ(d.main.ExecMarkLine(), 3);
    EXPECT_EQ(d.Marks(3), unsigned(kExecImage));
}

// Lines the table refuses still send the five commands, with the pair it left.
TEST(BreakpointsTest, ALineWithoutCodeClearsTheHighestFreeRegisterAndPlacesNoMark)
{
    Downloaded d;
    d.Halt();
    d.Click(7);
    EXPECT_EQ(d.bench.Wire(), (Lines{"SW1024,0*", "SR1024*", "SW1010,16*", "SR1010*", "SR1011*"}));
    EXPECT_EQ(d.Marks(7), 0u);
    EXPECT_FALSE(d.main.BreakpointsArmed);
}

TEST(BreakpointsTest, WithEveryRegisterInUseThePreviousWriteIsSentAgainAndTheBitStays)
{
    Downloaded d;
    d.Halt();
    for (int line = 2; line <= 5; ++line) d.Click(line);
    for (int line = 2; line <= 5; ++line) EXPECT_EQ(d.Marks(line), unsigned(kBreakpointImage)) << line;
    d.bench.Mark();

    d.Click(6);

    // The armed control reply finds the click's execution-address read queued: no second one.
    EXPECT_EQ(d.bench.Wire(), (Lines{"SW1024,112*", "SR1024*", "SW1010,24*", "SR1010*", "SR1011*"}));
    EXPECT_EQ(d.Marks(6), 0u);
    EXPECT_TRUE(d.main.BreakpointsArmed);
    EXPECT_EQ(d.bench.core->Read("1024"), "112");
}

// A second click on a line whose mark outlived its breakpoint (a port closed and opened again
// keeps the marks) sets the breakpoint anew beside the old mark; the next click clears both.
TEST(BreakpointsTest, EveryMarkOfTheLineGoesWithTheClickThatClearsIt)
{
    Downloaded d;
    d.Halt();
    d.Click(2);
    d.main.SynEdit->markerAdd(1, 1);
    ASSERT_EQ(d.main.SynEdit->markersAtLine(1), unsigned(kBreakpointImage));
    d.Click(2);
    EXPECT_EQ(d.Marks(2), 0u);
}

struct RefusalCase {
    const char* name;
    bool downloaded;
    bool open;
};

TEST(BreakpointsTest, ClicksBeforeADownloadInThisConnectionAreRefused)
{
    const RefusalCase cases[] = {{"compiled, port open, not downloaded", false, true},
                                 {"downloaded flag without a port", true, false}};
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeterWorkbench bench;
        TMain& main = bench.StartTcp();
        main.SetSourceLines(kSource);
        bench.fixture->Behave("debug.txt", kDebugInfo);
        bench.Compile("100: 1\r\n");
        if (c.open) bench.OpenPort();
        main.MacroDownloaded = c.downloaded;
        bench.fixture->Boxes.Clear();
        bench.Mark();

        main.SynMemo1GutterClick(2);
        main.WaitForQueue();

        EXPECT_EQ(bench.fixture->Boxes.Texts(), Lines{kDisabled});
        EXPECT_EQ(bench.fixture->Boxes.Boxes().at(0).Kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(bench.fixture->Boxes.Boxes().at(0).Buttons, unsigned(mbOK));
        EXPECT_TRUE(bench.Wire().empty());
        EXPECT_EQ(main.SynEdit->markersAtLine(1), 0u);
        EXPECT_EQ(BreakPoints->UsedSlots, 0);
    }
}

// However many clicks while the macro runs with breakpoints armed, one poll runs: the queue never
// holds more than one read of the control register and one of the execution address, and once
// the clicks' commands are through the two registers are read strictly in turn.
TEST(BreakpointsTest, ClicksWhileTheMacroRunsKeepOnePoll)
{
    Downloaded d(WithTrace({"90", "96"}));
    long mostControl = 0, mostAddress = 0;
    const std::function<void()> change = d.main.CommandQueue->OnChange;
    d.main.CommandQueue->OnChange = [&, change] {
        change();
        const Lines queue = d.main.CommandQueue->Strings();
        mostControl = std::max<long>(mostControl, std::count(queue.begin(), queue.end(), "SR1010*"));
        mostAddress = std::max<long>(mostAddress, std::count(queue.begin(), queue.end(), "SR1011*"));
    };

    for (int line = 2; line <= 5; ++line) emit d.main.SynEdit->marginClicked(1, line - 1, Qt::NoModifier);
    ASSERT_TRUE(WaitUntil([&] { return d.bench.core->Read("1024") == "112"; }));
    const size_t clicked = d.bench.Wire().size();
    ASSERT_TRUE(WaitUntil([&] { return d.bench.Wire().size() >= clicked + 40; }));
    d.main.CommandQueue->OnChange = change;

    EXPECT_LE(mostControl, 1);
    EXPECT_LE(mostAddress, 1);
    const Lines wire = d.bench.Wire();
    for (size_t i = clicked + 1; i < wire.size(); ++i) {
        EXPECT_TRUE(wire[i] == "SR1010*" || wire[i] == "SR1011*") << i << ": " << wire[i];
        EXPECT_NE(wire[i], wire[i - 1]) << i << ": the two reads in turn";
    }
    EXPECT_FALSE(d.main.MacroHalted);
}

// --- What the user does while the halt waits for the meter ---

const std::string kTcpNoReply =
    "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry communications";

struct WhileHaltingCase {
    const char* name;
    MeterWorkbench::Line line;
    bool afterTheTimeOut;  // the halt is answered only after the reply time-out (the user answers Retry)
    bool singleStep;       // the user checks "Macro Single Step" instead of clicking the gutter at line 3
    int control;           // what the meter holds afterwards, and the window with it
};

// The user halts the running macro with F5 and, before the slow meter has answered the halt, sets
// a breakpoint (or single step). That command adds its bit to the macro the user just halted: the
// meter stays halted, and once the line is quiet the window shows what the meter holds.
TEST(BreakpointsTest, ACommandWhileTheHaltWaitsForTheMeterKeepsTheMacroHalted)
{
    const WhileHaltingCase cases[] = {
        {"breakpoint, TCP/IP", MeterWorkbench::Line::Tcp, false, false, 0x18},
        {"breakpoint, serial", MeterWorkbench::Line::Serial, false, false, 0x18},
        {"breakpoint, TCP/IP, the halt answered after the time-out", MeterWorkbench::Line::Tcp, true, false, 0x18},
        {"single step, TCP/IP", MeterWorkbench::Line::Tcp, false, true, 0x14},
    };
    for (const WhileHaltingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Downloaded d(sim::MeterConfig(), c.line);
        ASSERT_FALSE(d.main.MacroHalted);
        ASSERT_EQ(d.bench.core->Control(), 0);
        d.bench.core->switches.delayMs = 200;
        // The time-out comes soon; the command sent again gets the usual one.
        std::optional<PatientAnswerer> answers;
        if (c.afterTheTimeOut) {
            answers.emplace(0);
            answers->Script = {mrRetry};
            answers->OnShown = [&](const MessageRecord&) { d.main.Timer1->SetInterval(MeterPort::DefaultReplyTimeOut); };
        }
        // The command comes as the meter hears the halt, so the halt's answer and its read-back
        // are still to come.
        bool acted = false;
        d.bench.core->observer = [&](const std::string& command, const sim::Reply&) {
            if (acted || command != "SW1010,16*") return;
            acted = true;
            if (c.afterTheTimeOut) d.bench.TimeOutSoon();
            if (c.singleStep) d.main.SingleStep->setChecked(true);
            else emit d.main.SynEdit->marginClicked(1, 2, Qt::NoModifier);
        };

        d.main.MacroOnOff1->trigger();
        ASSERT_TRUE(d.bench.Settle());
        d.bench.core->observer = nullptr;

        ASSERT_TRUE(acted);
        for (const std::string& command : d.bench.Wire()) {
            if (command.rfind("SW1010,", 0) == 0) {
                EXPECT_NE(std::stoi(command.substr(7)) & 0x10, 0) << command << " starts the halted macro";
            }
        }
        EXPECT_EQ(d.bench.core->Control(), c.control);
        if (!c.singleStep) {
            EXPECT_EQ(d.bench.core->Read("1021"), "104");
            EXPECT_EQ(d.Marks(3) & kBreakpointImage, unsigned(kBreakpointImage));
        }
        // The window agrees with the meter.
        EXPECT_EQ(ControlValue, d.bench.core->Control());
        EXPECT_TRUE(d.main.MacroHalted);
        EXPECT_EQ(d.main.BreakpointsArmed, (c.control & 0x08) != 0);
        EXPECT_EQ(d.main.MacroOnOff1->text().toStdString(), "Start Macro");
        EXPECT_FALSE(d.main.LockMacro->isChecked());
        EXPECT_TRUE(d.Boxes().empty());
        if (answers) {
            ASSERT_EQ(answers->Shown.size(), 1u);
            EXPECT_EQ(answers->Shown[0].Text, kTcpNoReply);
        }
    }
}

// --- The marks ---

// Without a syntax file the execution line still gets a light colour of its own, under which
// the editor's text stays readable.
TEST(BreakpointsTest, WithoutASyntaxColourTheExecutionLineIsLightAndItsTextReadable)
{
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    main.SetSourceLines(kSource);
    bench.fixture->Behave("debug.txt", kDebugInfo);
    bench.Compile("100: 1\r\n");
    bench.OpenPort();
    main.MacroHalted = true;
    main.ExecutionAddressReply("104");
    ASSERT_EQ(main.ExecMarkLine(), 3);

    const QColor line = ColorToQColor(main.ActiveLineColor);
    ASSERT_TRUE(line.isValid());
    const long back = main.SynEdit->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK);
    const QColor shown(back & 0xFF, back >> 8 & 0xFF, back >> 16 & 0xFF);
    const long fore = main.SynEdit->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, QsciScintillaBase::STYLE_DEFAULT);
    const QColor text(fore & 0xFF, fore >> 8 & 0xFF, fore >> 16 & 0xFF);
    EXPECT_GE(line.lightness(), 160);
    EXPECT_EQ(shown, line);
    EXPECT_GE(shown.lightness() - text.lightness(), 100) << "dark text on a light line";
}

// The execution mark: a green triangle pointing right (a straight left edge, the widest row in
// the middle, narrowing evenly toward the tip's rows), the breakpoint mark a red dot.
TEST(BreakpointsTest, TheExecutionMarkIsAGreenTrianglePointingRight)
{
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    const QImage image = main.ImageList2.at(0).pixmap(24, 24).toImage();
    std::vector<std::pair<int, int>> rows;  // first opaque column and width, per row that has any
    int notGreen = 0;
    for (int y = 0; y < image.height(); ++y) {
        int first = -1, count = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            if (!(pixel.green() > 2 * pixel.red() && pixel.green() > 2 * pixel.blue() && pixel.green() >= 96))
                ++notGreen;
            if (first < 0) first = x;
            ++count;
        }
        if (first >= 0) rows.emplace_back(first, count);
    }
    EXPECT_EQ(notGreen, 0);
    ASSERT_GE(rows.size(), 9u);
    for (const auto& row : rows) EXPECT_EQ(row.first, rows.front().first) << "a straight left edge";
    const size_t middle = rows.size() / 2;
    for (size_t i = 1; i <= middle; ++i) EXPECT_LT(rows[i - 1].second, rows[i].second) << "widening to the middle";
    for (size_t i = middle + 1; i < rows.size(); ++i)
        EXPECT_LE(rows[i].second, rows[i - 1].second) << "narrowing from the middle";
    EXPECT_LE(rows.front().second, 2);
    EXPECT_LE(rows.back().second, 2);
}

// The gutter as the user sees it: its width (every margin left of the text) and the rows of a line.
QRect GutterOfLine(const TMain& main, int line)
{
    QsciScintilla* editor = main.SynEdit;
    int width = 0;
    for (unsigned long margin = 0; margin < 5; ++margin)
        width += static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, margin));
    const long position = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    const int top = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    const int height = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line - 1)));
    return QRect(0, top, width, height);
}

struct MarkPixels {
    int red = 0;
    int green = 0;
};

// The red and green pixels the gutter shows on a line, as painted.
MarkPixels ShownMarks(const TMain& main, int line)
{
    const QRect rows = GutterOfLine(main, line);
    const QImage image = main.SynEdit->viewport()->grab(rows).toImage();
    MarkPixels pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 96 && c.red() > 2 * c.green() && c.red() > 2 * c.blue()) ++pixels.red;
            if (c.green() >= 96 && c.green() > 2 * c.red() && c.green() > 2 * c.blue()) ++pixels.green;
        }
    return pixels;
}

// Halted on a breakpoint, the line shows both marks whole: the red dot as on a line of its own,
// the green triangle as on a line without a breakpoint.
TEST(BreakpointsTest, HaltedOnABreakpointTheLineShowsBothMarks)
{
    Downloaded d;
    d.Halt();
    // The meter stands at line 3's address, so each read of it puts the execution line there.
    d.bench.core->Write("1011", "104");
    d.main.ExecutionAddressReply("104");
    const MarkPixels executionAlone = ShownMarks(d.main, 3);
    d.Click(5);
    const MarkPixels breakpointAlone = ShownMarks(d.main, 5);
    ASSERT_GE(executionAlone.green, 30);
    ASSERT_GE(breakpointAlone.red, 30);

    d.Click(3);

    ASSERT_EQ(d.main.ExecMarkLine(), 3);
    ASSERT_EQ(d.Marks(3), unsigned(kExecImage | kBreakpointImage));
    const MarkPixels both = ShownMarks(d.main, 3);
    EXPECT_GE(both.red, breakpointAlone.red * 9 / 10) << "the breakpoint's dot";
    EXPECT_GE(both.green, executionAlone.green * 9 / 10) << "the execution line's triangle";
}

// --- The whole gutter takes the click ---

// A click on the line numbers, or anywhere else in the gutter, sets or clears the line's
// breakpoint and selects nothing; before a download it says why it cannot.
TEST(BreakpointsTest, AClickAnywhereInTheGutterSetsTheBreakpoint)
{
    Downloaded d;
    d.Halt();
    QsciScintilla* editor = d.main.SynEdit;
    const QRect gutter = GutterOfLine(d.main, 2);
    ASSERT_GT(gutter.width(), 30);
    struct Spot { const char* name; int x; int line; };
    const int numbers = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETMARGINWIDTHN, 0UL));
    const Spot spots[] = {{"on the line number", numbers / 2, 2},
                          {"at the gutter's left edge", 1, 3},
                          {"at the gutter's right edge", gutter.width() - 2, 4}};
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        const QRect rows = GutterOfLine(d.main, spot.line);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(spot.x, rows.center().y()));
        d.main.WaitForQueue();
        EXPECT_EQ(d.Marks(spot.line), unsigned(kBreakpointImage));
        EXPECT_FALSE(editor->hasSelectedText());
        EXPECT_TRUE(d.Boxes().empty());
    }
    EXPECT_EQ(BreakPoints->UsedSlots, 3);
    const QRect rows = GutterOfLine(d.main, 2);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(numbers / 2, rows.center().y()));
    d.main.WaitForQueue();
    EXPECT_EQ(d.Marks(2), 0u) << "a second click clears it";
    EXPECT_EQ(BreakPoints->UsedSlots, 2);

    // An edit means the meter holds another macro than the editor shows.
    editor->insertAt(QStringLiteral(" "), 7, 0);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(numbers / 2, rows.center().y()));
    EXPECT_EQ(d.Boxes(), Lines{kDisabled});
    EXPECT_FALSE(editor->hasSelectedText());
}

// --- Replace All ---

// Replace All and its Undo leave every mark on its line: the breakpoint the meter holds and the
// execution line stay where they were, whichever lines the matches stood on.
TEST(BreakpointsTest, ReplaceAllAndItsUndoLeaveTheMarksOnTheirLines)
{
    Downloaded d;
    d.Halt();
    d.bench.core->Write("1011", "104");
    d.Click(5);
    ASSERT_EQ(d.main.ExecMarkLine(), 3);
    const std::vector<unsigned> marks = {0, 0, kExecImage, 0, kBreakpointImage, 0, 0, 0};
    ASSERT_EQ(d.AllMarks(), marks);

    d.main.SetCaret(1, 1);
    d.main.ReplaceDialog1->SetFindText(" = ");
    d.main.ReplaceDialog1->SetReplaceText("=");
    d.main.ReplaceDialog1->SetOptions(frDown | frReplaceAll);
    d.main.ReplaceDialog1Replace();

    EXPECT_EQ(d.main.SourceLines(), (Lines{"start:", "a=1", "b=2", "c=3", "d=4", "e=5", "", "end"}));
    EXPECT_EQ(d.AllMarks(), marks);
    EXPECT_EQ(d.main.ExecMarkLine(), 3);

    d.main.Undo1Click();
    EXPECT_EQ(d.main.SourceLines(), kSource);
    EXPECT_EQ(d.AllMarks(), marks);
    EXPECT_EQ(d.main.ExecMarkLine(), 3);
    EXPECT_FALSE(d.main.Undo1->isEnabled()) << "one undo step";

    d.main.SynEdit->redo();
    EXPECT_EQ(d.main.SourceLines(), (Lines{"start:", "a=1", "b=2", "c=3", "d=4", "e=5", "", "end"}));
    EXPECT_EQ(d.AllMarks(), marks);
}

// --- Execution-address replies ---

struct AddressCase {
    const char* address;
    int line;         // where the mark stands afterwards; 0 = on no line
    int caretLine;    // the caret starts on line 8
    TColor color;     // the active-line colour afterwards
    Lines wire;       // the execution-address read and what follows it
    bool reported;    // the conversion error box
};

TEST(BreakpointsTest, EachExecutionAddressReplyMovesTheMarkToItsLine)
{
    const AddressCase cases[] = {
        // The macro runs: the control register is read next.
        {"108", 4, 4, kHighlight, {"SR1011*", "SR1010*"}, false},
        // No line has that address: a mark on no line, caret and colour left alone.
        {"999", 0, 8, clNone, {"SR1011*", "SR1010*"}, false},
        // Not a number: taken for a stray line, the old mark gone and the address read again
        // when the line is quiet; a meter that keeps answering so is given up on after eight
        // reads again, with no box amid the lines taken for stray ones, and the poll stops.
        {"1x", 0, 8, clNone, Lines(9, "SR1011*"), false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.address);
        Downloaded d;
        d.main.SetCaret(8, 1);
        d.main.ExecMark = d.main.SynEdit->markerAdd(5, 0);
        // A watch on the execution address sees the replies the branch accepts.
        d.main.SetWatchCell(0, 1, "Off");
        d.main.SetWatchCell(2, 1, "1011");
        d.main.WatchCount = 2;
        d.bench.core->Write("1011", c.address);

        d.main.CommandQueue->Add("SR1011*");
        ASSERT_TRUE(d.bench.Settle());

        EXPECT_EQ(d.bench.Wire(), c.wire);
        EXPECT_EQ(d.main.ExecMarkLine(), c.line);
        EXPECT_EQ(d.Marks(6), 0u) << "the old mark is gone";
        EXPECT_EQ(d.main.CaretLine(), c.caretLine);
        EXPECT_EQ(d.main.ActiveLineColor, c.color);
        EXPECT_EQ(d.Boxes(), c.reported ? Lines{"'1x' is not a valid integer value."} : Lines{});
        EXPECT_EQ(d.main.WatchCell(4, 1), c.reported ? "" : c.address) << "the watch row runs after the branch";
    }
}

TEST(BreakpointsTest, AnAddressBeforeAnyCompileGivesAMarkOnNoLine)
{
    MeterWorkbench bench;
    TMain& main = bench.StartTcp();
    main.SetSourceLines(kSource);
    bench.OpenPort();
    main.MacroHalted = true;
    main.ExecutionAddressReply("100");
    EXPECT_EQ(main.ExecMarkLine(), 0);
    EXPECT_EQ(main.SynEdit->markersAtLine(1), 0u);
    EXPECT_EQ(main.CommandQueue->Count(), 0) << "a halted macro is not polled";
}

// --- The highlight ---

TEST(BreakpointsTest, TheExecutionLineIsColouredWhileTheCaretStandsOnIt)
{
    Downloaded d;
    d.main.MacroHalted = true;
    d.main.ExecutionAddressReply("104");
    ASSERT_EQ(d.main.ExecMarkLine(), 3);

    // A real repaint runs the paint handler.
    d.main.SetCaret(5, 1);
    d.main.SynEdit->viewport()->repaint();
    EXPECT_EQ(d.main.ActiveLineColor, clNone);
    d.main.SetCaret(3, 1);
    d.main.SynEdit->viewport()->repaint();
    EXPECT_EQ(d.main.ActiveLineColor, kHighlight);
    EXPECT_EQ(d.main.SynEdit->SendScintilla(QsciScintillaBase::SCI_GETCARETLINEBACK) & 0xFFFFFF,
              static_cast<long>(kHighlight));

    // Starting the macro hides the mark: no line, no colour.
    d.main.MacroHalted = false;
    d.main.ToggleMacro();
    d.main.SynEditPaint();
    EXPECT_EQ(d.main.ExecMarkLine(), 0);
    EXPECT_EQ(d.main.ActiveLineColor, clNone);
}

// The background the user sees on a line of the editor, right of its text.
QColor ShownLineBackground(const TMain& main, int line)
{
    QsciScintilla* editor = main.SynEdit;
    const long position = editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    const int top = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    const int height = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line - 1)));
    const QRect spot(editor->viewport()->width() - 40, top + height / 2, 20, 1);
    return editor->viewport()->grab(spot).toImage().pixelColor(10, 0);
}

struct FocusCase {
    const char* name;
    std::vector<std::string> trace;  // the meter's execution addresses
    int breakpoint;                  // the line the gutter click sets before the action
    // What the user does after the editor had the focus; the macro halts on a line meanwhile.
    std::function<void(Downloaded&)> act;
};

// The execution line shows its colour wherever the keyboard focus is: the user halted on a line
// looks at the watches, or steps the macro with the tool button or the check box.
TEST(BreakpointsTest, TheExecutionLineKeepsItsColourWhateverHasTheFocus)
{
    const FocusCase cases[] = {
        {"a watch row clicked while halted on the breakpoint", {"90", "104"}, 3,
         [](Downloaded& d) {
             QTableWidget* grid = d.main.StringGrid1;
             const int row = grid->rowCount() > 1 ? 1 : 0;
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                               QPoint(10, grid->rowViewportPosition(row) + grid->rowHeight(row) / 2));
         }},
        {"a single step from the Start Macro tool button", {"90", "104", "108", "112"}, 3,
         [](Downloaded& d) {
             QTest::mouseClick(d.main.SingleStep, Qt::LeftButton, Qt::NoModifier, QPoint(6, d.main.SingleStep->height() / 2));
             ASSERT_TRUE(d.bench.Settle());
             QTest::mouseClick(d.main.ToolButton10, Qt::LeftButton);
         }},
        {"the Macro Single Step check box while the macro runs", {"100", "104", "108"}, 6,
         [](Downloaded& d) {
             QTest::mouseClick(d.main.SingleStep, Qt::LeftButton, Qt::NoModifier, QPoint(6, d.main.SingleStep->height() / 2));
         }},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        Downloaded d(WithTrace(c.trace));
        d.main.show();
        d.main.activateWindow();
        ASSERT_TRUE(test::WaitUntil([&] { return QApplication::activeWindow() == &d.main; }));
        d.main.SynEdit->setFocus();
        ASSERT_TRUE(test::WaitUntil([&] { return d.main.SynEdit->hasFocus(); }));
        // A breakpoint the trace never reaches leaves the macro running, polled.
        emit d.main.SynEdit->marginClicked(1, c.breakpoint - 1, Qt::NoModifier);
        if (c.breakpoint == 3) ASSERT_TRUE(d.bench.Settle());
        else ASSERT_TRUE(test::WaitUntil([&] { return d.main.BreakpointsArmed; }, 30000));
        const QColor plain = ShownLineBackground(d.main, 8);

        c.act(d);
        ASSERT_TRUE(d.bench.Settle());

        const int line = d.main.ExecMarkLine();
        ASSERT_NE(line, 0);
        ASSERT_TRUE(d.main.MacroHalted);
        ASSERT_EQ(d.main.CaretLine(), line);
        ASSERT_FALSE(d.main.SynEdit->hasFocus());
        EXPECT_EQ(ShownLineBackground(d.main, line), ColorToQColor(kHighlight)) << "on line " << line;
        EXPECT_EQ(ShownLineBackground(d.main, 8), plain) << "the other lines keep the editor's colour";
    }
}

TEST(BreakpointsTest, LoadingASourceFileLeavesNoExecutionLine)
{
    Downloaded d;
    d.main.MacroHalted = true;
    d.main.ExecutionAddressReply("104");
    const std::string path = d.bench.fixture->Install.WriteFile("other.bas", "x = 1\r\ny = 2\r\nz = 3\r\n");
    d.main.LoadSourceFile(path);
    EXPECT_EQ(d.main.ExecMark, -1);
    EXPECT_EQ(d.main.SynEdit->markersAtLine(2), 0u);
    d.main.SetCaret(3, 1);
    d.main.SynEditPaint();
    EXPECT_EQ(d.main.ActiveLineColor, clNone);
}

// Two breakpoints set on a halted macro of a slow meter whose replies come byte by byte while
// lines of junk come now and then (a macro printing): the first write is answered behind junk, so
// it goes out once more, and a line of junk comes before that copy's answer. That line ends the
// copy's wait, but the copy's own answer, still to come, must not be taken for the read-back's,
// nor the read-back's for the control register's: the second breakpoint's control write keeps
// the macro halted and carries no bit of a breakpoint address.
TEST(BreakpointsTest, JunkBeforeTheAnswerToAWriteSentAgainLeavesTheControlRegisterAlone)
{
    const struct {
        const char* name;
        MeterWorkbench::Line line;
    } cases[] = {{"TCP/IP", MeterWorkbench::Line::Tcp}, {"serial", MeterWorkbench::Line::Serial}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Downloaded d(sim::MeterConfig(), c.line);
        d.Halt();
        ASSERT_EQ(d.bench.core->Control(), 0x10);
        sim::Switches& meter = d.bench.core->switches;
        meter.delayMs = 400;
        meter.fragmentBytes = 1;
        meter.fragmentPauseMs = 2;
        meter.garbageCount = 2;
        int copies = 0;
        bool second = false;
        d.bench.core->observer = [&](const std::string& command, const sim::Reply&) {
            if (command == "SW1021,104*" && ++copies == 2)
                QTimer::singleShot(150, [&] { d.bench.SendUnasked("#?!~junk~!?#\r\n"); });
            // The first breakpoint's control write has been read back: the user sets the second.
            if (command == "SR1011*" && !second) {
                second = true;
                QTimer::singleShot(0, [&] { emit d.main.SynEdit->marginClicked(1, 4, Qt::NoModifier); });
            }
        };

        emit d.main.SynEdit->marginClicked(1, 2, Qt::NoModifier);
        // Armed breakpoints keep the control register and the execution address polled: the
        // window is looked at once the second breakpoint's control write has been read back.
        const auto readBack = [&] {
            const Lines wire = d.bench.Wire();
            const auto write = std::find_if(wire.rbegin(), wire.rend(),
                                            [](const std::string& w) { return w.rfind("SW1010,", 0) == 0; });
            return second && d.bench.core->Read("1022") == "112" && write != wire.rend() &&
                   std::find(wire.rbegin(), write, "SR1010*") != write;
        };
        ASSERT_TRUE(WaitUntil(readBack, 30000));
        ASSERT_TRUE(WaitUntil([&] { return ControlValue == d.bench.core->Control(); }, 10000));
        d.bench.core->observer = nullptr;

        EXPECT_EQ(copies, 2);
        for (const std::string& command : d.bench.Wire())
            if (command.rfind("SW1010,", 0) == 0) {
                EXPECT_EQ(command, "SW1010,24*");
            }
        EXPECT_EQ(d.bench.core->Control(), 0x18);
        EXPECT_EQ(d.bench.core->Read("1021"), "104");
        EXPECT_EQ(d.main.MacroOnOff1->text().toStdString(), "Start Macro");
        EXPECT_FALSE(d.main.SingleStep->isChecked());
    }
}
