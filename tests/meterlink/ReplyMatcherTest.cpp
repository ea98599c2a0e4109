// The reply matcher: framing at CR LF, one delivery per line outside the read, enabling and dropping.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "meterlink/MeterPort.h"
#include "meterlink/ReplyMatcher.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;

namespace {

QByteArray Raw(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Runs the queued deliveries until nothing is pending.
void Settle(const ReplyMatcher& matcher)
{
    for (int i = 0; i < 100 && matcher.PendingLines() > 0; ++i) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class ReplyMatcherTest : public ::testing::Test {
protected:
    ReplyMatcherTest()
    {
        Matcher.SetEnabled(true);
        Matcher.SetOnStringPacket([this](const std::string& line) { Lines.push_back(line); });
    }

    void FeedAll(const std::vector<std::string>& chunks)
    {
        for (const std::string& chunk : chunks) Matcher.Feed(Raw(chunk));
    }

    // The handler raises on the line "bad", as on a reply that is not a number; the error boxes
    // shown are kept in `boxes`.
    void RaiseOnBadLine(std::vector<std::string>& boxes)
    {
        SetMessageAnswerer([&boxes](const MessageRecord& record) {
            boxes.push_back(record.Text);
            return static_cast<int>(mrOk);
        });
        Matcher.SetOnStringPacket([this](const std::string& line) {
            Lines.push_back(line);
            if (line == "bad") throw Exception("'bad' is not a valid integer value");
        });
    }

    ReplyMatcher Matcher;
    std::vector<std::string> Lines;
};

struct FramingCase {
    const char* Name;
    std::vector<std::string> Chunks;
    std::vector<std::string> Expected;
};

TEST_F(ReplyMatcherTest, CutsLinesAtCrLfOnly)
{
    const FramingCase cases[] = {
        {"one line in one read", {"1234\r\n"}, {"1234"}},
        {"one line in fragments", {"12", "3", "4\r", "\n"}, {"1234"}},
        {"CR LF split across reads", {"4.02\r", "\n"}, {"4.02"}},
        {"LF alone in the next read", {"7\r", "\n", "8\r\n"}, {"7", "8"}},
        {"lone CR is content", {"a\rb\r\n"}, {"a\rb"}},
        {"lone LF is content", {"a\nb\r\n"}, {"a\nb"}},
        {"LF CR is content", {"\n\r\r\n"}, {"\n\r"}},
        {"CR before CR LF is content", {"x\r\r\n"}, {"x\r"}},
        {"several lines in one read", {"1\r\n22\r\n333\r\n"}, {"1", "22", "333"}},
        {"empty line", {"\r\n"}, {""}},
        {"partial line kept, not delivered", {"12\r\n34"}, {"12"}},
        {"NUL is content", {std::string("a\0b\r\n", 5)}, {std::string("a\0b", 3)}},
        {"no data", {}, {}},
    };
    for (const FramingCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Matcher.SetEnabled(false);  // drops any partial line of the case before
        Matcher.SetEnabled(true);
        Lines.clear();
        FeedAll(c.Chunks);
        Settle(Matcher);
        EXPECT_EQ(Lines, c.Expected);
    }
}

TEST_F(ReplyMatcherTest, PartialLineCompletesInALaterRead)
{
    FeedAll({"12\r\n34"});
    Settle(Matcher);
    FeedAll({"56\r\n"});
    Settle(Matcher);
    EXPECT_EQ(Lines, (std::vector<std::string>{"12", "3456"}));
}

TEST_F(ReplyMatcherTest, NeverDeliversInsideTheRead)
{
    FeedAll({"1\r\n2\r\n"});
    EXPECT_TRUE(Lines.empty());
    EXPECT_EQ(Matcher.PendingLines(), 2u);
    Settle(Matcher);
    EXPECT_EQ(Lines.size(), 2u);
}

// The first line's handler waits in an event loop of its own, as a modal box or the queue wait
// does; the second line must arrive inside that wait, as an event of its own.
TEST_F(ReplyMatcherTest, HandlerWaitingInANestedLoopDoesNotStallTheNextLine)
{
    std::vector<std::string> order;
    bool secondSeenInsideFirst = false;
    Matcher.SetOnStringPacket([&](const std::string& line) {
        order.push_back("begin " + line);
        if (line == "first") {
            QEventLoop loop;
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 2000 && order.size() < 3) loop.processEvents(QEventLoop::AllEvents, 20);
            secondSeenInsideFirst = order.size() >= 3;
        }
        order.push_back("end " + line);
    });
    FeedAll({"first\r\nsecond\r\n"});
    Settle(Matcher);
    EXPECT_TRUE(secondSeenInsideFirst);
    EXPECT_EQ(order, (std::vector<std::string>{"begin first", "begin second", "end second", "end first"}));
}

// Identification hands over to the reply dispatch from inside its own handler.
TEST_F(ReplyMatcherTest, HandlerSwappedByAHandlerTakesTheNextLine)
{
    std::vector<std::string> identified;
    std::vector<std::string> dispatched;
    Matcher.SetOnStringPacket([&](const std::string& line) {
        identified.push_back(line);
        Matcher.SetOnStringPacket([&](const std::string& next) { dispatched.push_back(next); });
    });
    FeedAll({"4.10\r\n5\r\n", "31\r\n"});
    Settle(Matcher);
    EXPECT_EQ(identified, (std::vector<std::string>{"4.10"}));
    EXPECT_EQ(dispatched, (std::vector<std::string>{"5", "31"}));
}

TEST_F(ReplyMatcherTest, DisabledAtFirstAndDropsWhatArrivesWhileDisabled)
{
    ReplyMatcher fresh;
    EXPECT_FALSE(fresh.Enabled());
    EXPECT_EQ(fresh.EndString(), "\r\n");

    Matcher.SetEnabled(false);
    FeedAll({"late\r\n", "par"});
    Matcher.SetEnabled(true);
    FeedAll({"tial\r\n"});
    Settle(Matcher);
    EXPECT_EQ(Lines, (std::vector<std::string>{"tial"}));
}

// Closing the port disables the matcher: a reply already cut but not yet delivered is not handled.
TEST_F(ReplyMatcherTest, DisablingDropsUndeliveredLinesAndThePartialLine)
{
    FeedAll({"1\r\n2\r\n3"});
    Matcher.SetEnabled(false);
    Matcher.SetEnabled(true);
    FeedAll({"\r\n4\r\n"});
    Settle(Matcher);
    EXPECT_EQ(Lines, (std::vector<std::string>{"", "4"}));
}

TEST_F(ReplyMatcherTest, EnablingAgainKeepsThePartialLine)
{
    FeedAll({"12"});
    Matcher.SetEnabled(true);
    FeedAll({"3\r\n"});
    Settle(Matcher);
    EXPECT_EQ(Lines, (std::vector<std::string>{"123"}));
}

// A handler that raises (a reply that is not a number) is shown by the default handler; the
// lines after it still arrive.
TEST_F(ReplyMatcherTest, HandlerThatRaisesDoesNotLoseLaterLines)
{
    std::vector<std::string> boxes;
    RaiseOnBadLine(boxes);
    FeedAll({"bad\r\n7\r\n"});
    Settle(Matcher);
    SetMessageAnswerer({});
    EXPECT_EQ(Lines, (std::vector<std::string>{"bad", "7"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"'bad' is not a valid integer value."}));
}

// Data read while an event is handled (the port's read notification) reaches the handler as soon
// as that event is over: before an event that was already waiting, never inside the read.
TEST_F(ReplyMatcherTest, LineReadInAnEventIsDeliveredWhenThatEventIsOver)
{
    std::vector<std::string> order;
    Matcher.SetOnStringPacket([&](const std::string& line) { order.push_back("line " + line); });
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            Matcher.Feed(Raw("1\r\n"));
            order.push_back("read over");
        },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { order.push_back("next event"); }, Qt::QueuedConnection);
    Settle(Matcher);
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<std::string>{"read over", "line 1", "next event"}));
}

// The event that read the line waits in an event loop of its own before it is over (a box, the
// queue wait): the line reaches the handler inside that wait, and a raising handler is shown by
// the default handler without losing the line after it.
TEST_F(ReplyMatcherTest, LineReadInAnEventThatWaitsIsDeliveredInsideTheWait)
{
    std::vector<std::string> boxes;
    RaiseOnBadLine(boxes);
    bool seenInsideTheWait = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            Matcher.Feed(Raw("bad\r\n7\r\n"));
            // A stop for a broken delivery only; it never decides a passing run.
            QTimer failSafe;
            failSafe.setSingleShot(true);
            failSafe.start(10000);
            while (Lines.size() < 2 && failSafe.isActive())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            seenInsideTheWait = Lines.size() == 2;
        },
        Qt::QueuedConnection);
    Settle(Matcher);
    QCoreApplication::processEvents();
    SetMessageAnswerer({});
    EXPECT_TRUE(seenInsideTheWait);
    EXPECT_EQ(Lines, (std::vector<std::string>{"bad", "7"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{"'bad' is not a valid integer value."}));
}

TEST_F(ReplyMatcherTest, OverlongLineIsDroppedUpToItsEnd)
{
    const std::string flood(ReplyMatcher::MaxPacketLength / 2, 'x');
    FeedAll({flood, flood, flood + "\r", "\nok\r\n"});
    Settle(Matcher);
    EXPECT_EQ(Lines, (std::vector<std::string>{"ok"}));
}

TEST_F(ReplyMatcherTest, EmptyEndStringIsRefused)
{
    EXPECT_THROW(Matcher.SetEndString(""), Exception);
    EXPECT_EQ(Matcher.EndString(), "\r\n");
}

TEST_F(ReplyMatcherTest, TakesThePortsDataAndForgetsThePartialLineOnAFlush)
{
    MeterPort port;
    Matcher.SetComPort(&port);
    emit port.DataArrived(Raw("garbage"));
    port.FlushInBuffer();  // a closed serial port: nothing to discard but the partial line
    emit port.DataArrived(Raw("12\r\n"));
    Settle(Matcher);
    EXPECT_EQ(Lines, (std::vector<std::string>{"12"}));
}

}  // namespace

namespace {

// Each line is stamped with the number of lines cut before it, also the lines dropped because too
// many were waiting: a line cut before a command went out can be told from its reply.
TEST_F(ReplyMatcherTest, LinesBeyondTheLimitAreDroppedAndEveryLineIsStamped)
{
    std::vector<std::uint64_t> stamps;
    Matcher.SetOnStringPacket([&](const std::string& line) {
        Lines.push_back(line);
        stamps.push_back(Matcher.DeliveringStamp());
    });
    std::string flood;
    for (std::size_t i = 0; i < ReplyMatcher::MaxPendingLines + 10; ++i) flood += std::to_string(i) + "\r\n";
    Matcher.Feed(Raw(flood));
    EXPECT_EQ(Matcher.PendingLines(), ReplyMatcher::MaxPendingLines);
    EXPECT_EQ(Matcher.LinesCut(), ReplyMatcher::MaxPendingLines + 10);
    EXPECT_EQ(Matcher.BytesArrived(), flood.size());
    for (int i = 0; i < 10000 && Matcher.PendingLines() > 0; ++i) QCoreApplication::processEvents();
    Settle(Matcher);
    ASSERT_EQ(Lines.size(), ReplyMatcher::MaxPendingLines);
    EXPECT_EQ(Lines.back(), std::to_string(ReplyMatcher::MaxPendingLines - 1));
    EXPECT_EQ(stamps.front(), 0u);
    EXPECT_EQ(stamps.back(), ReplyMatcher::MaxPendingLines - 1);

    Matcher.Feed(Raw("a\r\nb\r\npart"));
    Matcher.DropPending();
    Matcher.Feed(Raw("ial\r\n"));
    Settle(Matcher);
    EXPECT_EQ(Lines.back(), "partial") << "dropping the waiting lines keeps the partial one";
    EXPECT_EQ(stamps.back(), ReplyMatcher::MaxPendingLines + 12);
}

}  // namespace
