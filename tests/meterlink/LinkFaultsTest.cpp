// The link when the line or the user does what the good path does not: a device that cannot be
// opened, a serial line that goes away, a question answered No or Retry in the middle of an
// operation. Every wait ends, and the user is told the truth.
#include "MeterWorkbench.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "meterlink/DlgEraseMacro.h"
#include "meterlink/MsgErasingMacro.h"
#include "platform/Text.h"

namespace ulmar {
namespace {

using test::Lines;

class LinkFaultsTest : public test::LinkTest {
protected:
    std::string Caption() const { return FromQ(window->ToolButton12->text()); }

    // The port picker answers from a list, one path per question.
    void PickInTurn(std::vector<std::string> paths)
    {
        Picks = std::move(paths);
        SetPortPicker([this]() -> std::optional<std::string> {
            if (Asked >= Picks.size()) return std::nullopt;
            return Picks[Asked++];
        });
    }

    std::vector<std::string> Picks;
    std::size_t Asked = 0;
};

// A device the system will not open (mistyped, or of a group the user is not in, dialout): the
// opening fails with the system's reason after the message, and the next F8 asks again instead
// of trying the same device for ever.
TEST_F(LinkFaultsTest, ADeviceThatCannotBeOpenedIsNotKept)
{
    struct Case {
        const char* device;
        const char* reason;
    };
    // A file nobody may open for writing, root included, stands in for a device of another group.
    const Case cases[] = {{"/dev/ulmar-no-such-port", "No such file or directory"},
                          {"/proc/sys/kernel/ostype", "Permission denied"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        Start();
        ChooseSerial();
        Asked = 0;
        PickInTurn({c.device, pty->SlavePath()});

        window->Connect1->trigger();
        EXPECT_EQ(BoxTexts(), Lines{std::string("No Com Port was selected.\r\n\r\nCannot open port ") + c.device +
                                    ": " + c.reason})
            << "the refusal names the device and the system's reason";
        EXPECT_EQ(Caption(), "Open Port");
        EXPECT_FALSE(window->PortOpen());
        EXPECT_FALSE(window->LinkBusy);

        window->Connect1->trigger();
        EXPECT_EQ(Asked, 2u) << "the picker is offered again";
        EXPECT_TRUE(window->PortOpen());
        EXPECT_EQ(Caption(), "Close Port");
        ASSERT_FALSE(Wire().empty());
        EXPECT_EQ(Wire().front(), "SR1000*");
        EXPECT_EQ(Wire().back(), "SR1002*") << "the meter identified on the device picked the second time";
    }
}

// The cases of a table are named by their `name`, in the test's name and in its messages.
struct {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.name;
    }
} const CaseName;

const std::string kImage = "100: 1\r\n";

using Line = test::MeterWorkbench::Line;

// --- a serial line that goes away ---

struct LineDownCase {
    const char* name;
    const char* goesDownOn;  // the command on which the line goes down
    bool openFirst;  // the port is opened before the user acts
    std::function<void(test::MeterWorkbench&)> act;
    Lines wire;      // the last commands the meter heard
    const char* panel1;  // status panel 1 afterwards: the closing's, or the opening's link description
};
void PrintTo(const LineDownCase& c, std::ostream* out) { *out << c.name; }

void EraseWith(test::MeterWorkbench& bench, int choice)
{
    SetModalRunner<TDlgEraseWarning>([choice](TDlgEraseWarning&) { return choice; });
    bench.window->ToolButton14->click();
    SetModalRunner<TDlgEraseWarning>(nullptr);
}

class SerialLineDownTest : public ::testing::TestWithParam<LineDownCase> {};

// The far end of the pseudo-terminal closes while a command is outstanding: the user's action
// ends, an error box names the port and the system's reason, the link is closed as by Close Port,
// and the next F8 offers the port picker again.
TEST_P(SerialLineDownTest, TheLinkLearnsAtOnceClosesAndAsksForAPortNextTime)
{
    const LineDownCase c = GetParam();
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage, Line::Serial, c.openFirst));
    TMain& main = *bench.window;
    const std::string device = bench.pty->SlavePath();
    bench.core->switches.hangUpOn = c.goesDownOn;

    c.act(bench);

    const Lines wire = bench.Wire();
    ASSERT_GE(wire.size(), c.wire.size());
    EXPECT_EQ(Lines(wire.end() - c.wire.size(), wire.end()), c.wire);
    const auto& boxes = bench.fixture->Boxes.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(boxes[0].Buttons, unsigned(mbOK));
    EXPECT_EQ(boxes[0].Text, "The connection to the meter on " + device + " was lost.\r\n" +
                                 main.ApdComPort1->LastError());
    EXPECT_FALSE(main.ApdComPort1->LastError().empty());
    EXPECT_FALSE(main.PortOpen());
    EXPECT_EQ(main.CommandQueue->Count(), 0);
    EXPECT_FALSE(main.Timer1->Enabled());
    EXPECT_EQ(FromQ(main.ToolButton12->text()), "Open Port");
    EXPECT_EQ(FromQ(main.ToolButton10->text()), "Macro State");
    EXPECT_TRUE(main.ToolBar1->isVisibleTo(&main));
    EXPECT_FALSE(main.MacroDownloaded);
    EXPECT_EQ(main.StatusText(0), "");
    EXPECT_EQ(main.StatusText(1), c.panel1);
    EXPECT_EQ(test::MeterWorkbench::ProgressWindow(), nullptr);
    const Lines memo = bench.MemoLines();
    EXPECT_EQ(std::count(memo.begin(), memo.end(), "Downloading of Macro finished."), 0);

    // The meter's line comes back as a new device; F8 asks for it.
    ASSERT_TRUE(bench.pty->Open());
    int asked = 0;
    SetPortPicker([&] {
        ++asked;
        return std::optional<std::string>(bench.pty->SlavePath());
    });
    bench.OpenPort();
    SetPortPicker(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(main.PortOpen());
    EXPECT_EQ(FromQ(main.ToolButton12->text()), "Close Port");
}

INSTANTIATE_TEST_SUITE_P(
    Moments, SerialLineDownTest,
    ::testing::Values(
        LineDownCase{"WhileOpening", "SR1000*", false, [](test::MeterWorkbench& b) { b.OpenPort(); }, {"SR1000*"},
                     "Port Closed."},
        LineDownCase{"F5", "SW1010,16*", true, [](test::MeterWorkbench& b) { b.window->MacroOnOff1->trigger(); },
                     {"SW1010,16*"}, "Port closed."},
        LineDownCase{"EraseMacro", "SW1999 ERASE MACRO*", true,
                     [](test::MeterWorkbench& b) { EraseWith(b, mrEraseMacro); }, {"SW1999 ERASE MACRO*"},
                     "Port closed."},
        LineDownCase{"Reinitialise", "SW1999 ERASE MACRO*", true, [](test::MeterWorkbench& b) { EraseWith(b, mrOk); },
                     {"SW1999 ERASE MACRO*"}, "Port closed."},
        LineDownCase{"DownloadHalt", "SW1010,16*", true, [](test::MeterWorkbench& b) { b.Download(); },
                     {"SR1002*", "SW1010,16*"}, "Port closed."},
        LineDownCase{"DownloadErase", "SW1999 ERASE MACRO*", true, [](test::MeterWorkbench& b) { b.Download(); },
                     {"SW1010,16*", "SR1010*", "SW1999 ERASE MACRO*"}, "Port closed."},
        LineDownCase{"DownloadTransfer", "SR100*", true, [](test::MeterWorkbench& b) { b.Download(); },
                     {"SW1999 ERASE MACRO*", "SW100,1*", "SR100*"}, "Port closed."}),
    CaseName);

// --- No to a time-out question during a download ---

const char kSerialQuestion[] =
    "Cannot contact meter.\r\nPlease ensure meter is NOT in PRINT mode.\r\n\r\nDo you want to Retry communications?";
const char kTcpQuestion[] =
    "Cannot contact meter.\r\nPlease check Ethernet connections.\r\n\r\nDo you want to Quit or Retry communications";

struct SilenceCase {
    const char* name;
    bool serial;
    bool dropped;  // the meter drops the connection instead of falling silent
};
void PrintTo(const SilenceCase& c, std::ostream* out) { *out << c.name; }

class DownloadGivenUpTest : public ::testing::TestWithParam<SilenceCase> {};

// The meter stops answering in the middle of the transfer and the user answers No: the download
// ends at once as a cancelled one, without queueing its last write on the closed port.
TEST_P(DownloadGivenUpTest, NoEndsTheDownloadAsCancelled)
{
    const SilenceCase c = GetParam();
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage, c.serial ? Line::Serial : Line::Tcp));
    TMain& main = *bench.window;
    if (c.dropped) bench.core->switches.hangUpOn = "SR100*";
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command == "SW100,1*" && !c.dropped) bench.core->switches.silentCount = -1;
        // The first time-out sooner than the 5 s the transfer gives the meter.
        if (command == "SR100*") bench.TimeOutSoon();
    };
    bench.fixture->Boxes.Answer(mrNo);

    bench.Download();

    EXPECT_EQ(bench.fixture->Boxes.Texts(), Lines{c.serial ? kSerialQuestion : kTcpQuestion});
    bench.ExpectCancelledDownload("SR100*");
    EXPECT_EQ(FromQ(main.ToolButton12->text()), "Open Port");
}

INSTANTIATE_TEST_SUITE_P(Meters, DownloadGivenUpTest,
                         ::testing::Values(SilenceCase{"TcpIpSilent", false, false},
                                           SilenceCase{"TcpIpDropped", false, true},
                                           SilenceCase{"SerialSilent", true, false}),
                         CaseName);

// --- Retry after a dropped TCP/IP connection ---

struct RetryCase {
    const char* name;
    bool peerAway;  // the meter takes no connection at the first Retry
};
void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

class TcpRetryTest : public ::testing::TestWithParam<RetryCase> {};

// The meter drops the connection while the halt is outstanding. Retry connects to the same peer
// again and sends the halt again; when no connection can be made, the question comes again.
TEST_P(TcpRetryTest, RetryReconnectsAndSendsTheCommandAgain)
{
    const RetryCase c = GetParam();
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    TMain& main = *bench.window;
    const quint16 port = bench.server->Port();
    bench.core->switches.hangUpOn = "SW1010,16*";
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command != "SW1010,16*" || main.Timer1->Interval() != MeterPort::DefaultReplyTimeOut) return;
        QTimer::singleShot(0, &main, [&] {
            if (c.peerAway) bench.server->StopListening();
            main.Timer1->SetInterval(50);  // sooner than the 5 s of a TCP/IP meter
        });
    };
    test::PatientAnswerer answers(0);
    answers.Script = c.peerAway ? std::vector<int>{mrRetry, mrRetry} : std::vector<int>{mrRetry};
    answers.OnShown = [&](const MessageRecord&) {
        if (answers.Shown.size() == 2) bench.server->Listen(port);
    };

    main.MacroOnOff1->trigger();

    ASSERT_EQ(answers.Shown.size(), c.peerAway ? 2u : 1u);
    for (const MessageRecord& shown : answers.Shown) EXPECT_EQ(shown.Text, kTcpQuestion);
    EXPECT_EQ(bench.Wire(), (Lines{"SW1010,16*", "SW1010,16*", "SR1010*"}));
    EXPECT_TRUE(main.PortOpen());
    EXPECT_TRUE(main.MacroHalted);
    EXPECT_EQ(bench.core->Control() & 0x10, 0x10);
    EXPECT_EQ(main.CommandQueue->Count(), 0);
    EXPECT_EQ(FromQ(main.ToolButton12->text()), "Close Port");
    EXPECT_EQ(FromQ(main.ToolButton10->text()), "Start Macro  F5");
}

INSTANTIATE_TEST_SUITE_P(Peers, TcpRetryTest,
                         ::testing::Values(RetryCase{"MeterListening", false}, RetryCase{"MeterAwayAtFirst", true}),
                         CaseName);

// --- a locked macro erased, then nothing to download ---

// Yes to erasing the locked macro, No to compiling: the macro in the meter is gone, and the
// warning must say so instead of claiming that it has not been changed.
TEST(ErasedThenNothingTest, TheWarningSaysTheMacroWasErased)
{
    sim::MeterConfig config;
    config.control = 0x12;  // locked and halted
    config.registers = {{"100", "5"}};
    test::MeterWorkbench bench(config);
    ASSERT_NO_FATAL_FAILURE(bench.Ready(""));
    TMain& main = *bench.window;
    ASSERT_TRUE(main.MacroLocked);
    bench.fixture->Boxes.Answer(mrYes);
    bench.fixture->Boxes.Answer(mrNo);

    bench.Download();

    EXPECT_EQ(bench.Wire(), (Lines{"SW1999 ERASE MACRO*", "SR1010*"}));
    EXPECT_EQ(bench.core->EraseMacroCount(), 1);
    EXPECT_EQ(bench.fixture->Boxes.Texts(),
              (Lines{"Macro is Locked.\r\nExisting macro must be erased.",
                     "Source Code Not Compiled.\r\nYou have not compiled the source code.\r\n\r\nDo you want to "
                     "compile code now ?",
                     "There is no compiled code to download.\r\nThe macro in the meter was erased."}));
    EXPECT_EQ(bench.fixture->Boxes.Boxes().back().Kind, TMsgDlgType::mtWarning);
    EXPECT_FALSE(main.MacroDownloaded);
    EXPECT_TRUE(main.PortOpen());
}

// --- Esc in the progress windows ---

struct EscapeCase {
    const char* name;
    const char* text;       // the progress window's first line
    const char* silentOn;   // the meter falls silent after this command ("" = from the start)
    std::function<void(test::MeterWorkbench&)> act;
};
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

// The visible progress window that shows `text`, if any.
TMsgErasing* ProgressShowing(const std::string& text)
{
    auto* window = qobject_cast<TMsgErasing*>(test::MeterWorkbench::ProgressWindow());
    return window && FromQ(window->Label1->text()) == text ? window : nullptr;
}

class ProgressFocusTest : public ::testing::TestWithParam<EscapeCase> {};

// The user presses Esc as soon as the progress window shows, without clicking it first: the key
// goes where the keyboard focus is, and that is the progress window.
TEST_P(ProgressFocusTest, EscapeCancelsWithoutAClickFirst)
{
    const EscapeCase c = GetParam();
    test::MeterWorkbench bench;
    ASSERT_NO_FATAL_FAILURE(bench.Ready(kImage));
    TMain& main = *bench.window;
    main.activateWindow();
    ASSERT_TRUE(test::WaitUntil([&] { return QApplication::activeWindow() == &main; }));
    if (*c.silentOn == 0) bench.core->switches.silentCount = -1;
    bench.core->observer = [&](const std::string& command, const sim::Reply&) {
        if (command == c.silentOn) bench.core->switches.silentCount = -1;
    };
    bench.fixture->Boxes.Answer(mrNo);  // to the time-out question that follows the cancel

    bool focused = false;
    bool cancelled = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TMsgErasing* progress = ProgressShowing(c.text);
        if (!progress || QApplication::activeWindow() != progress) return;
        poll.stop();
        QWidget* focus = QApplication::focusWidget();
        focused = focus && focus->window() == progress;
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Escape);
        cancelled = !progress->isVisible();
        if (!cancelled) QTest::keyClick(progress, Qt::Key_Escape);  // ends the wait anyway
        // The meter stays silent: its time-out comes sooner (once the wait has set it again).
        bench.TimeOutSoon();
    });
    poll.start(5);

    c.act(bench);

    EXPECT_FALSE(poll.isActive()) << "the window never became the active one";
    EXPECT_TRUE(focused) << "the progress window has the keyboard focus";
    EXPECT_TRUE(cancelled) << "Esc closed it";
    EXPECT_EQ(test::MeterWorkbench::ProgressWindow(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ProgressFocusTest,
    ::testing::Values(EscapeCase{"Erasing", "Erasing macro.", "",
                                 [](test::MeterWorkbench& b) { EraseWith(b, mrEraseMacro); }},
                      EscapeCase{"Downloading", "Downloading data please wait", "SW1999 ERASE MACRO*",
                                 [](test::MeterWorkbench& b) { b.Download(); }}),
    CaseName);

}  // namespace
}  // namespace ulmar
