// The reply time-out: the interval 0, a change of interval while it runs, the handler swap.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "meterlink/ReplyTimer.h"

using namespace ulmar;

namespace {

void Pump(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class ReplyTimerTest : public ::testing::Test {
protected:
    ReplyTimerTest() { Timer.SetOnTimer([this] { ++Ticks; }); }

    ReplyTimer Timer;
    int Ticks = 0;
};

TEST_F(ReplyTimerTest, DisabledAtFirst)
{
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_FALSE(Timer.Running());
}

TEST_F(ReplyTimerTest, IntervalZeroMeansNoTimeOutWhileEnabled)
{
    Timer.SetInterval(0);
    Timer.SetEnabled(true);
    EXPECT_FALSE(Timer.Running());
    Pump(150);
    EXPECT_EQ(Ticks, 0);

    Timer.SetInterval(20);  // the erase is over: the time-out is back at once
    EXPECT_TRUE(Timer.Running());
    QTRY_VERIFY_WITH_TIMEOUT(Ticks > 0, 2000);
}

// A new interval restarts the count: neither the old interval nor the new one counted from the
// first start may end it early. The thread sleeps instead of pumping, so no tick can come before
// the change however slow the machine is; and a slow machine only makes the tick later.
TEST_F(ReplyTimerTest, NewIntervalRestartsTheCount)
{
    QElapsedTimer sinceChange;
    qint64 tickedAfter = -1;
    Timer.SetOnTimer([&] {
        tickedAfter = sinceChange.elapsed();
        Timer.SetEnabled(false);
    });
    Timer.SetInterval(400);
    Timer.SetEnabled(true);
    QThread::msleep(300);
    sinceChange.start();
    Timer.SetInterval(600);
    QTRY_VERIFY_WITH_TIMEOUT(tickedAfter >= 0, 10000);
    // The old count would end 100 ms after the change, the new interval from the first start
    // 300 ms after it.
    EXPECT_GE(tickedAfter, 590);
}

TEST_F(ReplyTimerTest, DisablingStopsIt)
{
    Timer.SetInterval(30);
    Timer.SetEnabled(true);
    Timer.SetEnabled(false);
    Pump(150);
    EXPECT_EQ(Ticks, 0);
}

TEST_F(ReplyTimerTest, KeepsTickingUntilAHandlerDisablesIt)
{
    Timer.SetInterval(10);
    Timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(Ticks >= 3, 2000);
}

// The link binds the serial or the TCP/IP handler at run time, also from inside a handler.
TEST_F(ReplyTimerTest, HandlerSwappedAtRunTime)
{
    int tcpTicks = 0;
    Timer.SetOnTimer([&] {
        ++Ticks;
        Timer.SetOnTimer([&] {
            ++tcpTicks;
            Timer.SetEnabled(false);
        });
    });
    Timer.SetInterval(10);
    Timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(!Timer.Enabled(), 2000);
    EXPECT_EQ(Ticks, 1);
    EXPECT_EQ(tcpTicks, 1);
}

TEST_F(ReplyTimerTest, WithoutHandlerItDoesNotRun)
{
    Timer.SetOnTimer({});
    Timer.SetInterval(10);
    Timer.SetEnabled(true);
    EXPECT_FALSE(Timer.Running());
}

}  // namespace
