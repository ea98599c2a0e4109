// When a meter counts as printing: stray lines for 5 s with no command answered cleanly between.
#include <gtest/gtest.h>

#include "meterlink/LinkSync.h"
#include "meterlink/StrayLines.h"

namespace ulmar {
namespace {

// One event of the link at a time (ms): 's' a command sent, 'a' the same command sent again after
// its time-out, 'r' a reply taken, 'x' a line that is no reply (an answer owed to a copy sent
// again, which the link asks the pace about, or a stray line).
struct Event {
    char kind;
    std::int64_t at;
};

TEST(PrintingRuleTest, TheMeterCountsAsPrintingAfterFiveSecondsOfStrayLinesWithNoCleanReply)
{
    struct Case {
        const char* name;
        std::vector<Event> events;
        int toldAt;  // index of the event that tells the user, -1 for none
    };
    const Case cases[] = {
        {"a line that never falls quiet", {{'x', 0}, {'x', 2500}, {'x', 4999}, {'x', 5000}, {'x', 9000}}, 3},
        {"a stray line before every reply",
         {{'s', 0}, {'x', 1}, {'r', 2}, {'s', 2500}, {'x', 2501}, {'r', 2502}, {'s', 5000}, {'x', 5001}}, 7},
        {"a stray line right after every reply",
         {{'s', 0}, {'r', 1}, {'x', 2}, {'s', 2500}, {'r', 2501}, {'x', 2502}, {'s', 5000}, {'r', 5001}, {'x', 5002}},
         8},
        {"a clean reply between, confirmed by the next reply",
         {{'x', 0}, {'s', 100}, {'r', 101}, {'s', 102}, {'r', 103}, {'x', 4000}, {'x', 5100}, {'x', 8999}}, -1},
        {"a clean reply that stood alone long enough", {{'x', 0}, {'s', 100}, {'r', 101}, {'x', 5200}}, -1},
        {"one stray line now and then", {{'x', 0}, {'s', 10}, {'r', 11}, {'s', 12}, {'r', 13}, {'x', 60000}}, -1},
        {"the second answer of every command sent again",
         {{'s', 0}, {'a', 50}, {'r', 300}, {'x', 350}, {'s', 700}, {'a', 750}, {'r', 1000}, {'x', 1050}, {'s', 2500},
          {'a', 2550}, {'a', 2600}, {'r', 2800}, {'x', 2850}, {'x', 2900}, {'s', 5100}, {'a', 5150}, {'r', 5400},
          {'x', 5450}, {'s', 9000}, {'a', 9050}, {'r', 9300}, {'x', 9350}},
         -1},
        {"stray lines beside the second answers",
         {{'s', 0}, {'a', 50}, {'r', 300}, {'x', 350}, {'x', 400}, {'s', 2500}, {'a', 2550}, {'r', 2800}, {'x', 2850},
          {'x', 2900}, {'s', 5000}, {'a', 5050}, {'r', 5300}, {'x', 5350}, {'x', 5400}},
         14},
        {"no second answer owed once the next command went out",
         {{'s', 0}, {'a', 50}, {'r', 300}, {'s', 400}, {'x', 401}, {'r', 402}, {'s', 2500}, {'x', 2501}, {'r', 2502},
          {'s', 5500}, {'x', 5501}},
         10},
        {"told once", {{'x', 0}, {'x', 5000}, {'s', 5001}, {'r', 5002}, {'s', 5003}, {'r', 5004}, {'x', 6000}, {'x', 12000}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StrayLines strays;
        ReplyPace pace;
        int toldAt = -1;
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            if (e.kind == 's') {
                strays.Sent();
                pace.Sent(e.at);
            }
            if (e.kind == 'a') pace.SentAgain(e.at);
            if (e.kind == 'r') {
                pace.Answered(e.at);
                strays.Answered(e.at);
            }
            if (e.kind == 'x' && !pace.TakeOwed(e.at) && strays.Stray(e.at)) {
                EXPECT_EQ(toldAt, -1) << "told twice";
                toldAt = static_cast<int>(i);
            }
        }
        EXPECT_EQ(toldAt, c.toldAt);
    }
}

// A printing meter stops counting as such at the first command answered cleanly.
TEST(PrintingRuleTest, PrintingEndsWithACleanReply)
{
    StrayLines strays;
    strays.Stray(0);
    ASSERT_TRUE(strays.Stray(5000));
    EXPECT_TRUE(strays.Printing());
    EXPECT_FALSE(strays.QuietFor(5100, 300));
    EXPECT_TRUE(strays.QuietFor(5300, 300));
    strays.Sent();
    strays.Answered(5301);
    EXPECT_TRUE(strays.Printing()) << "not yet known to be clean";
    strays.Sent();
    strays.Answered(5302);
    EXPECT_FALSE(strays.Printing());
    EXPECT_FALSE(strays.Noisy());
}

// A wait for the line to fall quiet that was given up on after its limit counts as printing too,
// and the user is told once, whichever sign came first.
TEST(PrintingRuleTest, AWaitGivenUpOnCountsAsPrinting)
{
    StrayLines strays;
    strays.Stray(0);
    EXPECT_TRUE(strays.NeverFellQuiet());
    EXPECT_TRUE(strays.Printing());
    EXPECT_FALSE(strays.NeverFellQuiet());
    EXPECT_FALSE(strays.Stray(6000));
}

}  // namespace
}  // namespace ulmar
