// The watch window against the simulated meter: rows dropped from the symbol trees, switched on
// and polled, shown in their formats, edited, deleted; the grid's mouse handling and columns.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "MeterWorkbench.h"
#include "meterlink/DlgEditWatch.h"
#include "meterlink/DlgEraseMacro.h"
#include "meterlink/WatchLogic.h"
#include "parsers/MapClasses.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/SymbolTree.h"

using namespace ulmar;
using namespace ulmar::test;

namespace {

enum { kActive = 0, kLabel = 1, kRegister = 2, kFormat = 3, kValue = 4 };

const std::string kTooLarge = "4294967296";

// --- What a row shows ---

struct ReadingCase {
    const char* format;
    const char* reply;
    const char* shownFormat;
    const char* value;
};

TEST(WatchReadingTest, DecimalRepliesAreConvertedByFormatAndOthersTurnTheRowToDecimal)
{
    const ReadingCase cases[] = {
        {"Binary", "0", "Binary", "0"},       {"Binary", "5", "Binary", "101"},
        {"Octal", "8", "Octal", "10"},        {"Binary", "-5", "Decimal", "-5"},
        {"Octal", "", "Decimal", ""},         {"D", "3.5", "Decimal", "3.5"},
        {"Text", "42", "Text", "42"},         {"Text", "hello", "Decimal", "hello"},
        {"binary", "5", "binary", "5"},       {"Decimal", "007", "Decimal", "007"},
        {"Octal", "2147483647", "Octal", "17777777777"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.reply);
        const WatchReading reading = ReadingFor(c.format, c.reply);
        EXPECT_EQ(reading.Format, c.shownFormat);
        EXPECT_EQ(reading.Value, c.value);
    }
    EXPECT_THROW(ReadingFor("Binary", kTooLarge), EConvertError);
    EXPECT_EQ(ReadingFor("Text", kTooLarge).Value, kTooLarge);
}

TEST(WatchSwitchTest, AClosedPortSwitchesEveryRowOff)
{
    EXPECT_EQ(SwitchWatch("Off", true).Active, "On");
    EXPECT_TRUE(SwitchWatch("Off", true).Read);
    EXPECT_EQ(SwitchWatch("On", true).Active, "Off");
    EXPECT_FALSE(SwitchWatch("On", true).Read);
    for (const char* active : {"On", "Off"}) {
        EXPECT_EQ(SwitchWatch(active, false).Active, "Off");
        EXPECT_FALSE(SwitchWatch(active, false).Read);
    }
}

// --- The window ---

class WatchTest : public LinkTest {
protected:
    // The meter of most tests: register 1050 holds 5.
    static sim::MeterConfig Meter()
    {
        sim::MeterConfig config;
        config.registers = {{"1050", "5"}, {"1051", "12"}, {"1052", "9"}, {"A", "hello"}};
        return config;
    }

    void Open(const sim::MeterConfig& config = Meter())
    {
        Start(config);
        OpenTcp();
    }

    // A row of register 1050 in the given format, dropped into row 1 of a freshly opened link,
    // selected and switched on; returns once it shows `shown`.
    void OnRow(const sim::MeterConfig& config = Meter(), const std::string& format = "D", const std::string& shown = "5")
    {
        Open(config);
        Drop("1050", "Speed", format);
        window->SetWatchRow(1);
        window->WatchOnOff1->trigger();
        ASSERT_TRUE(WaitUntil([&] { return window->WatchCell(kValue, 1) == shown; }));
    }

    // A symbol dropped from the functional listing.
    void Drop(const std::string& reg, const std::string& label = "Speed", const std::string& format = "D")
    {
        QTreeWidgetItem* node =
            AddNode(window->TreeView1, nullptr, label, new TKelNodeData(reg, format, "", label, "", 0, "", 0));
        window->TreeView1->setCurrentItem(node);
        window->WatchDropLabel(window->TreeView1);
    }

    Lines Row(int row) const
    {
        Lines cells;
        for (int column = 0; column < 5; ++column) cells.push_back(window->WatchCell(column, row));
        return cells;
    }

    void SetRow(int row, const Lines& cells)
    {
        for (int column = 0; column < 5; ++column) window->SetWatchCell(column, row, cells[column]);
    }

    long Reads(const std::string& reg) const
    {
        const Lines wire = Wire();
        return std::count(wire.begin(), wire.end(), "SR" + reg + "*");
    }

    // The middle of a cell of the system's row (row 0: the header), in grid coordinates.
    QPoint CellPoint(int column, int row) const
    {
        QTableWidget* grid = window->StringGrid1;
        if (row == 0) {
            QHeaderView* header = grid->horizontalHeader();
            const QPoint inHeader(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                  header->height() / 2);
            return header->viewport()->mapTo(grid, inHeader);
        }
        const QModelIndex index = grid->model()->index(row, column);
        grid->scrollTo(index);
        const QRect cell = grid->visualRect(index);
        return grid->viewport()->mapTo(grid, cell.center());
    }

    void RightClick(int column, int row)
    {
        QTableWidget* grid = window->StringGrid1;
        QWidget* surface = row == 0 ? grid->horizontalHeader()->viewport() : grid->viewport();
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->mapFrom(grid, CellPoint(column, row)));
        window->WatchPopupMenu->close();
    }
};

TEST_F(WatchTest, DroppedSymbolsFillTheGridFromTheTopUntilItIsFull)
{
    Open();
    Drop("1050", "Speed", "D");
    EXPECT_EQ(Row(1), (Lines{"Off", "Speed", "1050", "D", ""}));
    EXPECT_EQ(window->WatchCount, 2);
    for (int i = 2; i <= 31; ++i) Drop(IntToStr(1000 + i), "L" + IntToStr(i));
    EXPECT_EQ(window->WatchCount, 32);
    EXPECT_EQ(Row(31), (Lines{"Off", "L31", "1031", "D", ""}));
    Drop("A", "Extra");
    EXPECT_EQ(window->WatchCount, 32);
    EXPECT_EQ(window->FindWatchRow("A"), 0);
    EXPECT_TRUE(Wire().empty());
}

TEST_F(WatchTest, OnlyASelectedSymbolOfATreeBecomesARow)
{
    Open();
    QTreeWidgetItem* group = AddNode(window->TreeView2, nullptr, "Group");
    struct Case {
        const char* name;
        std::function<const QObject*()> source;
    };
    const Case cases[] = {
        {"not a tree", [&] { return static_cast<const QObject*>(window->Memo1); }},
        {"a group node", [&] { window->TreeView2->setCurrentItem(group); return window->TreeView2; }},
        {"no node selected", [&] { window->TreeView2->setCurrentItem(nullptr); return window->TreeView2; }},
        {"no source at all", [] { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->WatchDropLabel(c.source());
        EXPECT_EQ(window->WatchCount, 1);
        EXPECT_EQ(Row(1), (Lines{"", "", "", "", ""}));
    }
}

// The grid's own drop handling would write the dragged caption into a cell.
TEST_F(WatchTest, TheGridTakesDropsOnlyThroughItsHandler)
{
    Open();
    QTreeWidgetItem* node = AddNode(window->TreeView1, nullptr, "Speed", new TKelNodeData("1050", "D", "", "Speed", "", 0, "", 0));
    QMimeData* data = window->TreeView1->model()->mimeData({window->TreeView1->indexFromItem(node)});
    QWidget* viewport = window->StringGrid1->viewport();
    const QPoint at = viewport->mapFrom(window->StringGrid1, CellPoint(1, 3));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the tree keeps its node";
    EXPECT_EQ(Row(3), (Lines{"", "", "", "", ""}));
    EXPECT_EQ(window->WatchCount, 1);
    delete data;
}

// An edit of the source makes the compiled image stale; the registers watched are still there.
TEST_F(WatchTest, AnEditOfTheSourceLeavesTheWatchesOn)
{
    ASSERT_NO_FATAL_FAILURE(OnRow());
    ASSERT_EQ(window->WatchCell(kActive, 1), "On");
    window->SynEdit->insert(QStringLiteral("x"));
    ASSERT_TRUE(window->Modified);
    EXPECT_EQ(window->WatchCell(kActive, 1), "On");
    const long reads = Reads("1050");
    EXPECT_TRUE(WaitUntil([&] { return Reads("1050") > reads; })) << "still polled";
}

TEST_F(WatchTest, ARowSwitchedOnIsPolledUntilItIsSwitchedOff)
{
    ASSERT_NO_FATAL_FAILURE(OnRow());
    EXPECT_EQ(window->WatchCell(kActive, 1), "On");
    ASSERT_TRUE(WaitUntil([&] { return Reads("1050") >= 3; }));
    EXPECT_EQ(window->WatchCell(kValue, 1), "5");
    core->Write("1050", "6");
    ASSERT_TRUE(WaitUntil([&] { return window->WatchCell(kValue, 1) == "6"; }));

    window->WatchOnOff1->trigger();
    EXPECT_EQ(window->WatchCell(kActive, 1), "Off");
    window->WaitForQueue();
    const long reads = Reads("1050");
    PumpEvents(50);
    EXPECT_EQ(Reads("1050"), reads);
    EXPECT_EQ(Wire().back(), "SR1050*");
}

TEST_F(WatchTest, SwitchingLeavesTheHeaderAndFreeRowsAloneAndAClosedPortSwitchesOff)
{
    Open();
    Drop("1050");
    window->SetWatchCell(kActive, 1, "On");
    for (int row : {0, 2}) {
        window->SetWatchRow(row);
        window->WatchOnOff1Click();
        EXPECT_EQ(window->WatchCell(kActive, row), row == 0 ? "Active" : "");
    }
    window->ClosePort();
    window->SetWatchCell(kActive, 1, "On");
    core->ClearLog();
    window->SetWatchRow(1);
    window->WatchOnOff1Click();
    EXPECT_EQ(window->WatchCell(kActive, 1), "Off");
    EXPECT_EQ(window->CommandQueue->Count(), 0);
}

// A register is polled by one read at a time, however often All On is chosen.
TEST_F(WatchTest, RepeatedAllOnKeepsOneReadOfARegisterInTheQueue)
{
    ASSERT_NO_FATAL_FAILURE(OnRow());
    for (int i = 0; i < 5; ++i) {
        window->AllOn1->trigger();
        PumpEvents(5);
    }
    for (int i = 0; i < 20; ++i) {
        const Lines queue = Queue();
        EXPECT_LE(std::count(queue.begin(), queue.end(), "SR1050*"), 1);
        PumpEvents(2);
    }
}

// All On reads every row that has no read waiting; All Off ends every poll; closing the port
// switches the rows off and keeps their values.
TEST_F(WatchTest, AllOnAndAllOff)
{
    Open();
    Drop("A", "Name", "S");
    Drop("1050");
    Drop("1051");
    window->SetWatchCell(kActive, 2, "On");

    window->AllOn1->trigger();
    EXPECT_EQ(Row(1)[kActive] + Row(2)[kActive] + Row(3)[kActive], "OnOnOn");
    EXPECT_EQ(Queue(), (Lines{"SRA*", "SR1050*", "SR1051*"}));
    ASSERT_TRUE(WaitUntil([&] { return Reads("1051") >= 2; }));

    window->AllOff1->trigger();
    EXPECT_EQ(Row(1)[kActive] + Row(2)[kActive] + Row(3)[kActive], "OffOffOff");
    window->WaitForQueue();
    EXPECT_EQ(Row(1)[kValue] + Row(2)[kValue] + Row(3)[kValue], "hello512");

    window->AllOn1->trigger();
    window->ClosePort();
    EXPECT_EQ(Row(1)[kActive] + Row(2)[kActive] + Row(3)[kActive], "OffOffOff");
    EXPECT_EQ(Row(1)[kValue] + Row(2)[kValue] + Row(3)[kValue], "hello512");
    window->SetAllWatches(true);
    EXPECT_EQ(Row(1)[kActive] + Row(2)[kActive] + Row(3)[kActive], "OffOffOff") << "no port, no watch on";
    EXPECT_EQ(window->CommandQueue->Count(), 0);
}

TEST_F(WatchTest, TheFormatChosenShowsAtTheNextReply)
{
    Open();
    Drop("1050");
    window->SetWatchRow(1);
    Exchange({"SR1050*"});
    window->Binary1->trigger();
    EXPECT_EQ(Row(1), (Lines{"Off", "Speed", "1050", "Binary", "5"}));
    Exchange({"SR1050*"});
    EXPECT_EQ(window->WatchCell(kValue, 1), "101");
    window->Octal1->trigger();
    core->Write("1050", "-5");
    Exchange({"SR1050*"});
    EXPECT_EQ(Row(1), (Lines{"Off", "Speed", "1050", "Decimal", "-5"}));
    window->Text1->trigger();
    EXPECT_EQ(window->WatchCell(kFormat, 1), "Text");
    // A free row takes a format too.
    window->SetWatchRow(4);
    window->Decimal1->trigger();
    EXPECT_EQ(window->WatchCell(kFormat, 4), "Decimal");
}

// A reply too large to convert is reported; the row keeps its value, and its poll ends.
TEST_F(WatchTest, DigitsTooLargeForABinaryRowStopItsPoll)
{
    ASSERT_NO_FATAL_FAILURE(OnRow(Meter(), "Binary", "101"));
    core->Write("1050", kTooLarge);
    ASSERT_TRUE(WaitUntil([&] { return !BoxTexts().empty(); }));
    EXPECT_EQ(BoxTexts(), Lines{"'" + kTooLarge + "' is not a valid integer value."});
    EXPECT_EQ(window->WatchCell(kValue, 1), "101");
    EXPECT_EQ(window->WatchCell(kActive, 1), "On");
    const long reads = Reads("1050");
    PumpEvents(50);
    EXPECT_EQ(Reads("1050"), reads);
}

// The first row of a register takes every reply, and its state alone decides the next read.
TEST_F(WatchTest, OfTwoRowsOfOneRegisterTheFirstTakesTheReplies)
{
    Open();
    Drop("1050", "First");
    Drop("1050", "Second");
    window->SetWatchCell(kActive, 2, "On");
    Exchange({"SR1050*"});
    EXPECT_EQ(window->WatchCell(kValue, 1), "5");
    EXPECT_EQ(window->WatchCell(kValue, 2), "");
    EXPECT_EQ(Reads("1050"), 1);
}

// --- Waits while a watch polls ---

// Runs a user's command on the main window; false when it did not come back by itself. A watch
// that is on always has its next read queued, so a wait for an empty queue would last as long as
// it polls: after a generous while every watch is switched off, which lets such a wait end and
// the test report it.
bool ReturnsWhileWatchesPoll(TMain& main, const std::function<void()>& command)
{
    const Rescue rescue([&main] { main.SetAllWatches(false); });
    command();
    return !rescue.Fired();
}

// The commands of `expected` were heard in this order (others may come between them).
bool HeardInOrder(const Lines& wire, const Lines& expected)
{
    auto at = wire.begin();
    for (const std::string& command : expected) {
        at = std::find(at, wire.end(), command);
        if (at == wire.end()) return false;
        ++at;
    }
    return true;
}

const std::string kImage = "100: 1,2\r\n";

struct PollingCase {
    const char* name;
    int control;  // the meter's control register
    std::function<void(MeterWorkbench&)> command;
    Lines heard;  // what the meter must have heard of the command, in this order
};

void PrintTo(const PollingCase& c, std::ostream* out)
{
    *out << c.name;
}

// The watch goes on again after a compile (which switches the watches off).
void CompileKeepingTheWatch(MeterWorkbench& bench)
{
    bench.Compile(kImage);
    bench.fixture->Boxes.Clear();
    bench.window->SetWatchRow(1);
    bench.window->WatchOnOff1->trigger();
}

void EraseFromTheButton(MeterWorkbench& bench)
{
    SetModalRunner<TDlgEraseWarning>([](TDlgEraseWarning&) { return static_cast<int>(mrEraseMacro); });
    bench.window->ToolButton14->click();
    SetModalRunner<TDlgEraseWarning>(nullptr);
}

class PollingWaitTest : public WatchTest, public ::testing::WithParamInterface<PollingCase> {};

// Every operation that waits for its replies comes back once its own commands are answered,
// while the watch goes on polling.
TEST_P(PollingWaitTest, TheOperationReturnsWhileTheWatchPolls)
{
    const PollingCase& c = GetParam();
    sim::MeterConfig config = Meter();
    config.control = c.control;
    ASSERT_NO_FATAL_FAILURE(OnRow(config));
    Mark();

    EXPECT_TRUE(ReturnsWhileWatchesPoll(*window, [&] { c.command(*this); })) << "the wait outlasted its commands";

    EXPECT_TRUE(HeardInOrder(Wire(), c.heard)) << ::testing::PrintToString(Wire());
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PollingWaitTest,
    ::testing::Values(
        PollingCase{"RunHalt", 0, [](MeterWorkbench& b) { b.window->MacroOnOff1->trigger(); }, {"SW1010,16*", "SR1010*"}},
        PollingCase{"SingleStep", 16, [](MeterWorkbench& b) { b.window->SingleStep->setChecked(true); },
                    {"SW1010,20*", "SR1010*"}},
        PollingCase{"Lock", 0,
                    [](MeterWorkbench& b) {
                        b.fixture->Boxes.Answer(mrYes);
                        b.window->LockMacro->setChecked(true);
                        b.fixture->Boxes.Clear();
                    },
                    {"SW1010,2*", "SR1010*"}},
        PollingCase{"Erase", 0, EraseFromTheButton, {"SW1999 ERASE MACRO*", "SR1010*"}},
        PollingCase{"DownloadOfALockedMacro", 2,
                    [](MeterWorkbench& b) {
                        CompileKeepingTheWatch(b);
                        b.Mark();
                        b.fixture->Boxes.Answer(mrYes);
                        b.Download();
                        b.fixture->Boxes.Clear();
                    },
                    {"SW1999 ERASE MACRO*", "SR1010*", "SW1999 ERASE MACRO*", "SW100,1*", "SR101*", "SW1010,0*"}},
        PollingCase{"Download", 0,
                    [](MeterWorkbench& b) {
                        CompileKeepingTheWatch(b);
                        b.Mark();
                        b.Download();
                    },
                    {"SW1999 ERASE MACRO*", "SW100,1*", "SR101*", "SW1010,0*"}},
        PollingCase{"BreakpointClearingOfANewFile", 8,
                    [](MeterWorkbench& b) {
                        BreakPoints->LineAddresses[1] = 101;
                        BreakPoints->Toggle(1);
                        b.window->New1->trigger();
                    },
                    {"SW1021,0*", "SW1024,0*", "SW1010,0*"}},
        PollingCase{"ClosePort", 8,
                    [](MeterWorkbench& b) {
                        BreakPoints->LineAddresses[1] = 101;
                        BreakPoints->Toggle(1);
                        b.OpenPort();
                    },
                    {"SW1021,0*", "SW1024,0*", "SW1010,0*"}}),
    [](const auto& info) { return std::string(info.param.name); });

// F5 pressed again and again, quicker than the meter answers: each press that found another one
// waiting used to wait inside it, until thousands of nested waits overflowed the stack.
TEST_F(WatchTest, ManyF5PressesWhileAWatchPollsDoNotPileUpWaits)
{
    ASSERT_NO_FATAL_FAILURE(OnRow());
    constexpr int kPresses = 300;
    int started = 0;
    int finished = 0;
    int deepest = 0;
    for (int press = 0; press < kPresses; ++press)
        QMetaObject::invokeMethod(
            window.get(),
            [&] {
                deepest = std::max(deepest, ++started - finished);
                window->MacroOnOff1->trigger();
                ++finished;
            },
            Qt::QueuedConnection);
    const Rescue rescue([&] { window->SetAllWatches(false); });

    ASSERT_TRUE(WaitUntil([&] { return finished == kPresses; }, 60000));
    EXPECT_FALSE(rescue.Fired()) << "the presses waited as long as the watch polled";
    EXPECT_LE(deepest, 2);
    // The watch still polls, and the presses all reached the meter.
    const long reads = Reads("1050");
    EXPECT_TRUE(WaitUntil([&] { return Reads("1050") > reads; }));
    EXPECT_TRUE(WaitUntil([&] { return window->CommandQueue->Count() <= 2; }, 30000));
}

// --- The value editor ---

class EditWatchTest : public WatchTest {
protected:
    ~EditWatchTest() override { SetModalRunner<TDlgEditWatchValue>(nullptr); }

    void DoubleClickRow(int row)
    {
        QWidget* viewport = window->StringGrid1->viewport();
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(window->StringGrid1, CellPoint(kValue, row)));
    }

    void StopPolling()
    {
        window->SetAllWatches(false);
        window->WaitForQueue();
    }

    int Shown = 0;
};

TEST_F(EditWatchTest, EnterWritesTheNewValueAndReadsItBack)
{
    ASSERT_NO_FATAL_FAILURE(OnRow());
    std::string caption, offered;
    SetModalRunner<TDlgEditWatchValue>([&](TDlgEditWatchValue& dialog) {
        ++Shown;
        caption = FromQ(dialog.windowTitle());
        offered = FromQ(dialog.Edit1->text());
        dialog.Edit1->setText(QStringLiteral("77"));
        QTest::keyClick(dialog.Edit1, Qt::Key_Return);
        return dialog.result();
    });

    DoubleClickRow(1);
    ASSERT_TRUE(WaitUntil([&] { return window->WatchCell(kValue, 1) == "77"; }));
    StopPolling();

    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(caption, "Edit Watch Window");
    EXPECT_EQ(offered, "5");
    const Lines wire = Wire();
    const auto write = std::find(wire.begin(), wire.end(), "SW1050,77*");
    ASSERT_NE(write, wire.end());
    ASSERT_NE(write + 1, wire.end());
    EXPECT_EQ(*(write + 1), "SR1050*");
    EXPECT_EQ(core->Read("1050"), "77");
}

// A row of register 1050 in the given format, switched on and showing the meter's value; the
// editor is then opened on it by a double click, and the user types (or pastes) `text` and
// presses Enter. A refused value leaves the editor open, and the user closes it.
struct EditCase {
    const char* name;
    const char* format;
    const char* meter;    // the register's value in the meter
    const char* offered;  // what the editor shows when it opens
    QString text;         // typed over the selection, or pasted; null = left as offered
    bool paste;
    const char* written;  // the value written; nullptr = refused
    const char* refusal;  // the box's text when refused
};

const char kForbidden[] =
    "A watch value must not contain \"*\", a carriage return, a line feed or a NUL character. Nothing was sent.";

TEST_F(EditWatchTest, TheValueIsReadInTheRowsFormatAndOnlyAWholeValueIsWritten)
{
    const QString nul(QChar(0));
    const EditCase cases[] = {
        // Binary and octal rows are edited in their base and written in decimal.
        {"binary, Enter unchanged", "Binary", "7", "111", QString(), false, "7", nullptr},
        {"binary, typed", "Binary", "7", "111", QStringLiteral("101"), false, "5", nullptr},
        {"octal, Enter unchanged", "Octal", "12", "14", QString(), false, "12", nullptr},
        {"octal, typed", "Octal", "12", "14", QStringLiteral("777"), false, "511", nullptr},
        {"decimal, typed", "D", "12", "12", QStringLiteral("34"), false, "34", nullptr},
        {"text, typed", "Text", "12", "12", QStringLiteral("abc"), false, "abc", nullptr},
        // No number in the row's base.
        {"binary, a 2", "Binary", "7", "111", QStringLiteral("102"), false, nullptr,
         "'102' is not a valid binary number."},
        {"octal, an 8", "Octal", "12", "14", QStringLiteral("18"), false, nullptr, "'18' is not a valid octal number."},
        {"octal, a sign", "Octal", "12", "14", QStringLiteral("-1"), false, nullptr,
         "'-1' is not a valid octal number."},
        {"binary, empty", "Binary", "7", "111", QStringLiteral(""), false, nullptr, "'' is not a valid binary number."},
        {"binary, too large for the register", "Binary", "7", "111", QStringLiteral("100000000000000000000000000000000"),
         false, nullptr, "'100000000000000000000000000000000' is not a valid binary number."},
        // Text that would end the command and start others.
        {"a star and a command behind it", "D", "5", "5", QStringLiteral("7*SW1999 ERASE MACRO"), false, nullptr,
         kForbidden},
        {"two commands", "D", "5", "5", QStringLiteral("9*SR2001*"), false, nullptr, kForbidden},
        {"a pasted CR LF", "D", "5", "5", QStringLiteral("5\r\nSR2001"), true, nullptr, kForbidden},
        {"a pasted LF", "Text", "5", "5", QStringLiteral("5\nSR2001"), true, nullptr, kForbidden},
        {"a pasted CR", "D", "5", "5", QStringLiteral("5\rSR2001"), true, nullptr, kForbidden},
        {"a pasted NUL", "D", "5", "5", QStringLiteral("5") + nul + QStringLiteral("SR2001"), true, nullptr,
         kForbidden},
        {"a star in a binary row", "Binary", "7", "111", QStringLiteral("1*"), false, nullptr, kForbidden},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MeterConfig config;
        config.registers = {{"1050", c.meter}, {"1999", "1"}};
        ASSERT_NO_FATAL_FAILURE(OnRow(config, c.format, c.offered));

        std::string offered;
        bool closedByEnter = false;
        SetModalRunner<TDlgEditWatchValue>([&](TDlgEditWatchValue& dialog) {
            offered = FromQ(dialog.Edit1->text());
            if (c.paste) {
                QApplication::clipboard()->setText(c.text);
                QTest::keyClick(dialog.Edit1, Qt::Key_V, Qt::ControlModifier);
            } else if (!c.text.isNull()) {
                dialog.Edit1->clear();
                QTest::keyClicks(dialog.Edit1, c.text);
            }
            QTest::keyClick(dialog.Edit1, Qt::Key_Return);
            closedByEnter = dialog.result() == QDialog::Accepted;
            if (!closedByEnter) dialog.reject();
            return dialog.result();
        });
        DoubleClickRow(1);
        window->SetAllWatches(false);
        // A value that broke the command leaves the link waiting for replies that never come.
        ASSERT_TRUE(WaitUntil([&] { return window->CommandQueue->Count() == 0; }));

        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(closedByEnter, c.written != nullptr);
        const Lines wire = Wire();
        const auto writes = std::count_if(wire.begin(), wire.end(), [](const std::string& command) { return command[1] == 'W'; });
        EXPECT_EQ(std::count(wire.begin(), wire.end(), "SR2001*"), 0);
        EXPECT_EQ(core->Read("1999"), "1");
        if (c.written) {
            EXPECT_EQ(writes, 1);
            EXPECT_NE(std::find(wire.begin(), wire.end(), "SW1050," + std::string(c.written) + "*"), wire.end());
            EXPECT_EQ(core->Read("1050"), c.written);
            EXPECT_TRUE(BoxTexts().empty());
        } else {
            EXPECT_EQ(writes, 0);
            EXPECT_EQ(core->Read("1050"), c.meter);
            EXPECT_EQ(BoxTexts(), Lines{c.refusal});
        }
        SetModalRunner<TDlgEditWatchValue>(nullptr);
    }
}

TEST_F(EditWatchTest, AnEditorClosedWithoutEnterOrAPortClosedMeanwhileWritesNothing)
{
    struct Case {
        const char* name;
        std::function<int(TMain&, TDlgEditWatchValue&)> user;
    };
    const Case cases[] = {
        {"closed by its close box", [](TMain&, TDlgEditWatchValue& dialog) { dialog.reject(); return dialog.result(); }},
        {"the port closed while it was open",
         [](TMain& main, TDlgEditWatchValue& dialog) {
             main.ClosePort();
             dialog.Edit1->setText(QStringLiteral("77"));
             QTest::keyClick(dialog.Edit1, Qt::Key_Return);
             return dialog.result();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(OnRow());
        SetModalRunner<TDlgEditWatchValue>([&](TDlgEditWatchValue& dialog) { return c.user(*window, dialog); });
        window->EditWatchWindow();
        if (window->PortOpen()) StopPolling();
        const Lines wire = Wire();
        EXPECT_EQ(std::count_if(wire.begin(), wire.end(), [](const std::string& command) { return command[1] == 'W'; }), 0);
        EXPECT_EQ(window->CommandQueue->Count(), 0);
        EXPECT_EQ(core->Read("1050"), "5");
    }
}

// A window manager draws the title in a bold face beside the window's icon and its three buttons,
// each about a square of the title bar's height: the window is wide enough for all of them, and
// its edit box spans it with the form's margins.
TEST_F(EditWatchTest, TheWindowShowsItsTitleWhole)
{
    ASSERT_NO_FATAL_FAILURE(OnRow());
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    SetModalRunner<TDlgEditWatchValue>([&](TDlgEditWatchValue& dialog) {
        ++Shown;
        dialog.show();
        EXPECT_GE(dialog.width(), title.horizontalAdvance(dialog.windowTitle()) + 4 * (title.height() + 8));
        EXPECT_EQ(dialog.Edit1->x(), 8);
        EXPECT_EQ(dialog.Edit1->geometry().right() + 1 + 8, dialog.width());
        return static_cast<int>(mrCancel);
    });
    DoubleClickRow(1);
    EXPECT_EQ(Shown, 1);
    StopPolling();
}

TEST_F(EditWatchTest, OnlyARowThatIsOnOpensTheEditor)
{
    Open();
    Drop("1050");
    SetModalRunner<TDlgEditWatchValue>([&](TDlgEditWatchValue& dialog) {
        ++Shown;
        return dialog.result();
    });
    for (int row : {0, 1, 2}) {
        window->SetWatchRow(row);
        window->EditWatchWindow();
    }
    EXPECT_EQ(Shown, 0);
}

// --- Deleting ---

TEST_F(WatchTest, DeletingMovesTheRowsBelowUpWithTheirStatesAndValues)
{
    Start();
    const Lines a{"Off", "a", "1", "D", "x"}, b{"On", "b", "2", "Binary", "y"}, c{"Off", "c", "3", "Text", "z"};
    const Lines free{"", "", "", "", ""};
    SetRow(1, a);
    SetRow(2, b);
    SetRow(3, c);
    window->WatchCount = 4;

    window->SetWatchRow(2);
    window->Delete1->trigger();
    EXPECT_EQ(Row(1), a);
    EXPECT_EQ(Row(2), c);
    EXPECT_EQ(Row(3), free);
    EXPECT_EQ(window->WatchCount, 3);

    // The header row and free rows hold nothing to delete.
    for (int row : {0, 3, 31}) {
        window->SetWatchRow(row);
        window->WatchDelete();
        EXPECT_EQ(window->WatchCount, 3) << row;
    }
    EXPECT_EQ(window->WatchCell(kRegister, 0), "Register");

    window->SetWatchRow(2);
    window->WatchDelete();
    EXPECT_EQ(Row(2), free);
    EXPECT_EQ(window->WatchCount, 2);
}

TEST_F(WatchTest, DeletingFromAFullGridFreesItsLastRow)
{
    Start();
    for (int row = 1; row <= 31; ++row) SetRow(row, {"Off", "L" + IntToStr(row), IntToStr(row), "D", ""});
    window->WatchCount = 32;
    window->SetWatchRow(1);
    window->WatchDelete();
    EXPECT_EQ(window->WatchCount, 31);
    EXPECT_EQ(window->WatchCell(kLabel, 1), "L2");
    EXPECT_EQ(window->WatchCell(kLabel, 30), "L31");
    EXPECT_EQ(Row(31), (Lines{"", "", "", "", ""}));
}

// --- Mouse ---

TEST_F(WatchTest, ARightClickChoosesTheRowTheMenuActsOn)
{
    Open();
    Drop("1050");
    Drop("1051");
    RightClick(kLabel, 2);
    EXPECT_EQ(window->WatchRow(), 2);
    RightClick(kValue, 9);
    EXPECT_EQ(window->WatchRow(), 3) << "below the watches: the first free row";

    // On the header row the commands change nothing.
    RightClick(kFormat, 0);
    ASSERT_EQ(window->WatchRow(), 0);
    window->WatchOnOff1->trigger();
    window->Delete1->trigger();
    window->Binary1->trigger();
    EXPECT_EQ(Row(0), (Lines{"Active", "Label", "Register", "Format", "Value"}));
    EXPECT_EQ(Row(1), (Lines{"Off", "Speed", "1050", "D", ""}));
    EXPECT_EQ(window->WatchCount, 3);
    EXPECT_EQ(window->CommandQueue->Count(), 0);
}

TEST_F(WatchTest, TheHintFollowsTheRowUnderTheMouse)
{
    Open();
    Drop("1050");
    Drop("1051");
    window->SetWatchCell(kActive, 2, "On");
    struct Case {
        int row;
        const char* hint;
    };
    const Case cases[] = {{3, "Drag register label from list"},
                          {2, "Double click to edit Value"},
                          {1, "Right click to activate watch point"},
                          {0, "Right click to activate watch point"}};
    for (const Case& c : cases) {
        window->WatchMouseHover(CellPoint(kLabel, c.row));
        EXPECT_EQ(FromQ(window->StringGrid1->toolTip()), c.hint) << c.row;
    }
    // Outside the cells the hint stays.
    window->WatchMouseHover(QPoint(-5, -5));
    EXPECT_EQ(FromQ(window->StringGrid1->toolTip()), "Right click to activate watch point");
    // The grid reports the mouse's moves without a button held.
    QWidget* viewport = window->StringGrid1->viewport();
    QTest::mouseMove(viewport, viewport->mapFrom(window->StringGrid1, CellPoint(kLabel, 2)));
    EXPECT_EQ(FromQ(window->StringGrid1->toolTip()), "Double click to edit Value");
}

// --- Columns ---

int WidthSum(const QTableWidget* grid)
{
    int sum = 0;
    for (int column = 0; column < grid->columnCount(); ++column) sum += grid->columnWidth(column);
    return sum;
}

TEST_F(WatchTest, AfterAMouseUpTheValueColumnFillsTheGrid)
{
    Start();
    QTableWidget* grid = window->StringGrid1;
    grid->setColumnWidth(1, grid->columnWidth(1) + 30);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(WidthSum(grid), grid->viewport()->width());
}

// At start every header reads in full; from the splitter's first move on, only the Value column
// follows the grid's width, and the columns fill the grid.
TEST_F(WatchTest, OnlyTheValueColumnFollowsTheGridsWidth)
{
    Start();
    QTableWidget* grid = window->StringGrid1;
    QHeaderView* header = grid->horizontalHeader();
    PumpEvents();
    for (int column = 0; column < 5; ++column)
        EXPECT_GE(grid->columnWidth(column), header->sectionSizeHint(column)) << window->WatchCell(column, 0);

    const std::vector<int> start = [&] {
        std::vector<int> widths;
        for (int column = 0; column < 4; ++column) widths.push_back(grid->columnWidth(column));
        return widths;
    }();
    for (const int move : {60, -25, -40, 7}) {
        SCOPED_TRACE(move);
        const int before = grid->viewport()->width();
        QList<int> sizes = window->Splitter3->sizes();
        sizes[0] += move;
        sizes[1] -= move;
        window->Splitter3->setSizes(sizes);
        emit window->Splitter3->splitterMoved(sizes[0], 1);
        ASSERT_EQ(grid->viewport()->width(), before + move);
        for (int column = 0; column < 4; ++column) EXPECT_EQ(grid->columnWidth(column), start[column]) << column;
        EXPECT_EQ(WidthSum(grid), grid->viewport()->width()) << "the Value column takes the rest";
        EXPECT_GE(grid->columnWidth(kValue), header->sectionSizeHint(kValue));
    }
}

// The columns start wide enough for what they show in the font in use: a short label such as a
// compiled "%count", the format names, the states and a register read whole, without "...".
TEST_F(WatchTest, TheColumnsStartWideEnoughForTheirTexts)
{
    Start();
    QTableWidget* grid = window->StringGrid1;
    Drop("40", "%count", "D");
    Drop("1050", "Speed", "D");
    Drop("41", "%zed", "D");
    const Lines formats = {"Decimal", "Binary", "Octal"};
    for (int row = 1; row <= 3; ++row) window->SetWatchCell(kFormat, row, formats[row - 1]);
    window->SetWatchCell(kActive, 2, "On");
    PumpEvents();
    for (int column = 0; column < kValue; ++column) {
        SCOPED_TRACE(window->WatchCell(column, 0));
        EXPECT_GE(grid->columnWidth(column), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(column));
    }
    EXPECT_EQ(WidthSum(grid), grid->viewport()->width()) << "the Value column takes the rest";
}

}  // namespace
