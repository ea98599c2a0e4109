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
