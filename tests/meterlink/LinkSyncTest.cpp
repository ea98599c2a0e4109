// The link's watch over its step with the meter, alone: the fate of each line, the wait for quiet
// after a re-send, the once-per-burst report, and one error box at a time.
#include <gtest/gtest.h>

#include "meterlink/LinkSync.h"

using namespace ulmar;

namespace {

TEST(LinkSyncTest, ALineIsAReplyOnlyWhenACommandIsOutstandingAndItCameAfterTheSend)
{
    struct Case {
        const char* name;
        bool outstanding;
        std::uint64_t stamp;  // the command went out after 5 lines had arrived
        LineFate fate;
    };
    const Case cases[] = {
        {"the reply", true, 5, LineFate::Reply},
        {"a later line", true, 9, LineFate::Reply},
        {"cut before the send", true, 4, LineFate::Early},
        {"nothing outstanding", false, 5, LineFate::Unasked},
        {"nothing outstanding, early", false, 0, LineFate::Unasked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkSync sync;
        sync.Sent(5);
        EXPECT_EQ(sync.Classify(c.stamp, c.outstanding), c.fate);
        sync.BeginSettling();
        EXPECT_EQ(sync.Classify(c.stamp, c.outstanding), LineFate::Settling) << "everything is dropped meanwhile";
    }
}

TEST(LinkSyncTest, TheReplyToACommandSentAgainLetsTheLineFallQuietOnce)
{
    LinkSync sync;
    sync.Sent(0);
    EXPECT_FALSE(sync.SettleAfterReply(false)) << "a command sent once";
    sync.Resent();
    EXPECT_TRUE(sync.SettleAfterReply(false));
    EXPECT_FALSE(sync.SettleAfterReply(false)) << "asked once per reply";
    sync.Resent();
    sync.Sent(3);
    EXPECT_FALSE(sync.SettleAfterReply(false)) << "a new command starts afresh";
    sync.Resent();
    EXPECT_FALSE(sync.SettleAfterReply(true)) << "an erase's answer comes late on purpose";
}

TEST(LinkSyncTest, UnaskedLinesAreReportedOncePerBurst)
{
    LinkSync sync;
    EXPECT_TRUE(sync.ReportUnasked());
    EXPECT_FALSE(sync.ReportUnasked());
    sync.BeginSettling();
    EXPECT_FALSE(sync.ReportUnasked());
    sync.EndSettling();
    EXPECT_FALSE(sync.Settling());
    EXPECT_TRUE(sync.ReportUnasked()) << "the line fell quiet: a new burst";
    sync.BeginSettling();
    sync.Reset();
    EXPECT_FALSE(sync.Settling());
    EXPECT_TRUE(sync.ReportUnasked());
}

TEST(LinkSyncTest, TheQuietPeriodLeavesTheUserAWatchRowRightWithinASecond)
{
    EXPECT_LT(LinkSync::QuietMilliseconds * 2, 1000);
    EXPECT_GE(LinkSync::SettleLimitMilliseconds, LinkSync::QuietMilliseconds);
}

TEST(LinkSyncTest, OnlyTheCommandsOfRegister1999AreAnsweredLateOnPurpose)
{
    for (const char* command : {"SW1999 ERASE MACRO*", "SW1999 ERASE OEM*", "SW1999 INIT*"})
        EXPECT_TRUE(AnswersLateOnPurpose(command)) << command;
    for (const char* command : {"SR1999*", "SW1999,1*", "SW1010,16*", "SR1010*", ""})
        EXPECT_FALSE(AnswersLateOnPurpose(command)) << command;
}

TEST(OneBoxAtATimeTest, ErrorsWhileABoxIsOpenAreOnlyCounted)
{
    OneBoxAtATime boxes;
    ASSERT_TRUE(boxes.Open());
    EXPECT_FALSE(boxes.Open());
    EXPECT_FALSE(boxes.Open());
    EXPECT_EQ(boxes.Held(), 2);
    boxes.Closed();
    EXPECT_TRUE(boxes.Open()) << "the next error after the box closed shows again";
    EXPECT_EQ(boxes.Held(), 2);
}

// The write answered last is sent again after a sign of a shift, but only a write, only the last
// command answered, never one of register 1999, and each write once: a meter that puts junk before
// every reply would otherwise have the same write sent for ever.
TEST(WriteInDoubtTest, OnlyTheWriteAnsweredLastIsSentAgainAndOnlyOnce)
{
    WriteInDoubt doubt;
    doubt.Answered("SW2000,5*", true);
    EXPECT_EQ(doubt.TakeBack(), "SW2000,5*");
    EXPECT_EQ(doubt.TakeBack(), "") << "taken back already";

    doubt.Answered("SW2000,5*", true);  // the write sent again is answered, and junk comes again
    EXPECT_EQ(doubt.TakeBack(), "") << "a write goes out again once";
    doubt.Answered("SW2001,6*", true);
    EXPECT_EQ(doubt.TakeBack(), "SW2001,6*") << "the next write may be sent again";

    doubt.Answered("SW2002,7*", true);
    doubt.Answered("SR2002*", false);
    EXPECT_EQ(doubt.TakeBack(), "") << "a read was answered after the write";

    doubt.Answered("SW1999 ERASE MACRO*", true);
    EXPECT_EQ(doubt.TakeBack(), "") << "answered late on purpose";
}

}  // namespace

namespace {

// The quiet after a sign of a shift is longer than the longest reply this meter gave, within the
// shortest quiet and the reply time-out.
TEST(ReplyPaceTest, TheQuietOutlastsTheLongestReplyWithinItsBounds)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> sentAndAnswered;
        int quiet;
    };
    const Case cases[] = {
        {"nothing answered yet", {}, LinkSync::QuietMilliseconds},
        {"a quick meter", {{0, 5}, {10, 12}}, LinkSync::QuietMilliseconds},
        {"500 ms", {{0, 20}, {100, 600}, {600, 610}}, 750},
        {"1,200 ms", {{0, 1200}}, 1800},
        {"beyond the reply time-out", {{0, 9000}}, ReplyPace::LongestQuietMilliseconds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyPace pace;
        for (const auto& [sent, answered] : c.sentAndAnswered) {
            pace.Sent(sent);
            pace.Answered(answered);
        }
        EXPECT_EQ(pace.QuietMilliseconds(), c.quiet);
    }
    ReplyPace pace;
    pace.Answered(4000);
    EXPECT_EQ(pace.Longest(), 0) << "a line with nothing sent measures nothing";
}

// A command sent again: replies keep their order, so its first answer most likely answered its
// first copy, and the pace counts from that copy, within the reply time-out; a new command starts
// afresh, and a quick reply keeps the longest.
TEST(ReplyPaceTest, TheCopiesOfACommandSentAgainCountFromTheFirst)
{
    ReplyPace pace;
    pace.Sent(100);
    pace.SentAgain(200);
    pace.SentAgain(250);
    pace.Answered(1350);
    EXPECT_EQ(pace.Longest(), 1250) << "measured from the first copy";
    EXPECT_EQ(pace.QuietMilliseconds(), 1875);
    pace.Sent(2000);
    pace.Answered(2100);
    EXPECT_EQ(pace.Longest(), 1250);
    pace.Sent(3000);
    pace.SentAgain(3100);
    pace.Answered(99000);
    EXPECT_EQ(pace.Longest(), ReplyPace::LongestQuietMilliseconds);
}

// The answers a meter may still owe to the copies of a command sent again after its time-out:
// each line that comes while one is owed is taken as such, up to one per copy, until the copy's
// time-out or half as long again as the meter took for the first answer, whichever is longer
// (within LongestOwedMilliseconds); the next command starts afresh. The meter identified anew on
// the same line forgets its pace but still owes those answers.
TEST(ReplyPaceTest, TheAnswersOwedToTheCopiesOfACommandAreTakenWhileTheyMayCome)
{
    // 's' sent, 'a' sent again (`value`: the copy's time-out), 'r' answered, 'k' identified anew
    // on the same line, 'x' a line (`value`: 1 when it is to be taken as owed).
    struct Step {
        char kind;
        std::int64_t at;
        int value = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a command sent once owes nothing", {{'s', 0}, {'r', 300}, {'x', 310, 0}}},
        {"both answers later than the time-out",
         {{'s', 0}, {'a', 5300, 5000}, {'r', 6290}, {'x', 11285, 1}, {'x', 11290, 0}}},
        {"a quick first answer: the copy has its time-out", {{'s', 0}, {'a', 60, 5000}, {'r', 200}, {'x', 5059, 1}}},
        {"past the copy's time-out", {{'s', 0}, {'a', 60, 5000}, {'r', 200}, {'x', 5060, 0}}},
        {"every copy of a hunt",
         {{'s', 0}, {'a', 100, 100}, {'a', 150, 50}, {'a', 200, 50}, {'r', 1200}, {'x', 1250, 1}, {'x', 1300, 1},
          {'x', 1999, 1}, {'x', 2000, 0}}},
        {"a copy sent after a long question is waited for within bounds",
         {{'s', 0}, {'a', 60000, 5000}, {'r', 60600}, {'x', 69999, 1}, {'x', 70000, 0}}},
        {"the next command sent", {{'s', 0}, {'a', 100, 5000}, {'r', 300}, {'s', 400}, {'x', 500, 0}}},
        {"identified anew", {{'s', 0}, {'a', 60, 5000}, {'r', 200}, {'k', 300}, {'x', 860, 1}, {'x', 870, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyPace pace;
        for (const Step& step : c.steps) {
            if (step.kind == 's') pace.Sent(step.at);
            if (step.kind == 'a') pace.SentAgain(step.at, step.value);
            if (step.kind == 'r') pace.Answered(step.at);
            if (step.kind == 'k') {
                pace.KeepOnlyOwed();
                EXPECT_EQ(pace.Longest(), 0) << "the pace is forgotten";
            }
            if (step.kind == 'x') {
                EXPECT_EQ(pace.TakeOwed(step.at), step.value == 1) << "line at " << step.at;
            }
        }
        EXPECT_FALSE(pace.Owes(200000));
    }
}

// Each step: the command, the reply, whether it is doubted (the command goes out once more), and
// for a reply taken in doubt what the line did next: 'q' it fell quiet, 'l' another line came.
struct ShapeStep {
    const char* command;
    const char* reply;
    bool doubted;
    char then = 0;
};

void Play(const char* name, const std::vector<ShapeStep>& steps)
{
    SCOPED_TRACE(name);
    ReplyShapes shapes;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ShapeStep& step = steps[i];
        EXPECT_EQ(shapes.Doubt(step.command, step.reply), step.doubted)
            << "step " << i << ": " << step.command << " -> " << step.reply;
        EXPECT_EQ(shapes.TakenInDoubt(), step.then != 0) << "step " << i;
        if (step.then == 'q') shapes.Confirm();
        if (step.then == 'l') shapes.Contradict();
    }
}

TEST(ReplyShapesTest, AReplyUnlikeWhatThisMeterAnswersIsDoubtedOnce)
{
    Play("a fixed answer to writes, then junk",
         {{"SW1,5*", "OK", false}, {"SW2,6*", "OK", false}, {"SW3,7*", "junk", true}, {"SW3,7*", "OK", false}});
    Play("the first write teaches",
         {{"SW1,5*", "junk", false}, {"SW2,6*", "\x06", true}, {"SW2,6*", "\x06", false, 'q'}, {"SW3,7*", "\x06", false}});
    Play("a doubted write's second reply stands and is learned once the line stays quiet",
         {{"SW1,5*", "*", false}, {"SW2,6*", "x", true}, {"SW2,6*", "x", false, 'q'}, {"SW3,7*", "x", false}});
    Play("a doubted write's second reply with a line behind it is not learned",
         {{"SW1,5*", "*", false},
          {"SW2,6*", "junk", true},
          {"SW2,6*", "junk", false, 'l'},
          {"SW3,7*", "junk", true},
          {"SW3,7*", "*", false}});
    Play("an echo of each value written",
         {{"SW1,5*", "5", false}, {"SW2,61*", "61", false}, {"SW3,7*", "SW3,7", false}, {"SW4,8*", "9", true}});
    Play("a register that read numbers, then junk",
         {{"SR7*", "58", false}, {"SR7*", "-4.5", false}, {"SR7*", "#junk#", true}, {"SR7*", "58", false}});
    Play("a register read for the first time, or one that read text",
         {{"SR7*", "junk", false}, {"SR7*", "58", false}, {"SR7*", "junk", false}, {"SR8*", "", false}});
    Play("a number register that reads text twice, then falls quiet, is text from then on",
         {{"SR7*", "1", false}, {"SR7*", "ABC", true}, {"SR7*", "ABC", false, 'q'}, {"SR7*", "DEF", false}});
    Play("the commands answered late on purpose take their reply in doubt and teach nothing",
         {{"SW1,5*", "OK", false},
          {"SW1999 ERASE MACRO*", "junk", false, 'q'},
          {"SW1999 INIT*", "0", false, 'q'},
          {"SW2,6*", "junk", true}});
}

// An erase takes whatever line comes and is never sent again; a line unlike this meter's answers
// to its writes leaves its answer in doubt, and teaches nothing even when the line stays quiet
// after it. A meter that showed no write answer yet leaves nothing in doubt; a plain write
// answered so is sent again instead.
TEST(ReplyShapesTest, AnEraseAnswerUnlikeTheWriteAnswersIsInDoubt)
{
    const struct {
        const char* name;
        const char* writeAnswer;  // what the meter answered a write with ("" = no write yet)
        const char* command;
        const char* reply;
        bool inDoubt;
        bool sentAgain;
    } cases[] = {
        {"the ACK of an ACK meter", "\x06", "SW1999 ERASE MACRO*", "\x06", false, false},
        {"junk on an ACK meter", "\x06", "SW1999 ERASE MACRO*", "#?!~junk~!?#", true, false},
        {"junk before the OEM erase's answer", "\x06", "SW1999 ERASE OEM*", "#?!~junk~!?#", true, false},
        {"an echo of the erase", "SW1,5", "SW1999 ERASE MACRO*", "SW1999 ERASE MACRO", false, false},
        {"junk before any write", "", "SW1999 ERASE MACRO*", "#?!~junk~!?#", false, false},
        {"a plain write is doubted otherwise", "\x06", "SW2,6*", "#?!~junk~!?#", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyShapes shapes;
        if (*c.writeAnswer) {
            ASSERT_FALSE(shapes.Doubt("SW1,5*", c.writeAnswer));
        }
        EXPECT_EQ(shapes.Doubt(c.command, c.reply), c.sentAgain);
        EXPECT_EQ(shapes.TakenInDoubt(), c.inDoubt);
        if (!c.inDoubt) continue;
        shapes.Confirm();
        EXPECT_TRUE(shapes.Doubt("SW3,7*", c.reply)) << "the erase's answer taught the meter's write answer";
    }
}

}  // namespace
