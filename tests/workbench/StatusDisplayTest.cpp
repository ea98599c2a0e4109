// The status panels and the progress bar follow what the link tells them: at once, at the next
// tick, or when the reply being handled is done.
#include "workbench/StatusDisplay.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QCoreApplication>
#include <QProgressBar>
#include <QTest>

#include <memory>
#include <string>

#include "support/Fixtures.h"
#include "support/PaintCounter.h"

namespace ulmar {
namespace {

class StatusDisplayTest : public ::testing::Test {
protected:
    StatusDisplayTest()
    {
        bar.setMaximum(100);
        bar.setValue(100);
        display = std::make_unique<StatusDisplay>(&panel0, &panel1, &bar);
    }

    // What a person sees.
    std::string Panel(int i) const { return (i == 0 ? panel0 : panel1).text().toStdString(); }

    QLabel panel0, panel1;
    QProgressBar bar;
    std::unique_ptr<StatusDisplay> display;
};

TEST_F(StatusDisplayTest, ChangesInTheMiddleOfARunWaitForTheTickAndShowOnlyTheLastState)
{
    int barChanges = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++barChanges; });
    for (int queued = 1000; queued > 0; --queued) {
        display->SetText(1, "SR" + std::to_string(queued) + "*");
        display->SetMaximum(1000);
        display->SetValue(1000 - queued);
        display->ShowSoon();
    }
    EXPECT_EQ(Panel(1), "") << "nothing is shown before the event loop runs";
    EXPECT_EQ(bar.value(), 100);
    EXPECT_EQ(display->Text(1), "SR1*") << "what is to be shown is kept";
    EXPECT_EQ(display->Value(), 999);
    ASSERT_TRUE(test::WaitUntil([&] { return bar.value() == 999; }));
    EXPECT_EQ(Panel(1), "SR1*");
    EXPECT_EQ(bar.maximum(), 1000);
    EXPECT_EQ(barChanges, 1) << "one update for a thousand changes";
}

TEST_F(StatusDisplayTest, AShownStateIsShownAtOnceWithWhatWasWaiting)
{
    display->SetText(0, "Remaining....0%");
    display->ShowSoon();
    display->SetText(1, "Port closed.");
    display->Show();
    EXPECT_EQ(Panel(0), "Remaining....0%");
    EXPECT_EQ(Panel(1), "Port closed.");
}

// A command shown at once must not wait for the bar's painting: the bar's new value is painted
// with the rest of the window when the event loop runs, once, whatever was shown meanwhile.
TEST_F(StatusDisplayTest, TheBarIsPaintedWithTheWindowNotAtEveryShow)
{
    display->SetMaximum(1000);
    display->SetValue(0);
    display->Show();
    bar.resize(400, 20);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::processEvents();
    test::PaintCounter paints(bar);
    for (int value = 100; value <= 900; value += 100) {
        display->SetValue(value);
        display->Show();
        EXPECT_EQ(bar.value(), value);
    }
    // A range that shrinks below the value resets the bar, which would repaint it at once too.
    display->SetMaximum(50);
    display->Show();
    EXPECT_EQ(bar.value(), -1);
    EXPECT_EQ(paints.Count, 0) << "no painting before the event loop runs";
    ASSERT_TRUE(test::WaitUntil([&] { return paints.Count > 0; }));
    test::PumpEvents(50);  // a second painting, were one queued, comes meanwhile
    EXPECT_EQ(paints.Count, 1);
}

// A run that ends inside a reply is shown when the reply is done, unless the reply's own work
// queued the next command first: then the tick shows that one.
TEST_F(StatusDisplayTest, TheEndOfARunIsShownWhenTheOutermostReplyIsDone)
{
    display->SetText(1, "SR4*");
    display->Show();
    {
        const StatusDisplay::ReplyHandling outer(*display);
        {
            const StatusDisplay::ReplyHandling nested(*display);
            display->SetText(1, "");
            display->ShowWhenReplyDone();
        }
        EXPECT_EQ(Panel(1), "SR4*") << "the outer reply is not done yet";
        display->SetText(1, "SR5*");
        display->ShowSoon();
        display->SetText(1, "");
        display->ShowWhenReplyDone();
    }
    EXPECT_EQ(Panel(1), "") << "shown as the outer reply ended";

    display->SetText(1, "SR4*");
    display->Show();
    {
        const StatusDisplay::ReplyHandling reply(*display);
        display->SetText(1, "");
        display->ShowWhenReplyDone();
        display->SetText(1, "SR6*");
        display->ShowSoon();
    }
    EXPECT_EQ(Panel(1), "SR4*") << "the gap between two commands is not shown";
    ASSERT_TRUE(test::WaitUntil([&] { return Panel(1) == "SR6*"; }));
}

// The kept value follows the bar's own rules, so what the link reads back is what will show.
TEST_F(StatusDisplayTest, TheKeptValueFollowsTheBarsRules)
{
    struct Case {
        int maximum, value, kept;
    };
    const Case cases[] = {
        {199, 150, 150},  // in range
        {2, -1, -1},      // a smaller range resets the value to one below the minimum
        {2, 5, -1},       // a value above the range is ignored
        {0, 7, 7},        // a range of 0 to 0 takes any value
    };
    for (const Case& c : cases) {
        display->SetMaximum(c.maximum);
        if (c.value >= 0) display->SetValue(c.value);
        display->Show();
        EXPECT_EQ(display->Value(), c.kept) << c.maximum << " " << c.value;
        EXPECT_EQ(bar.value(), display->Value());
    }
}

}  // namespace
}  // namespace ulmar
