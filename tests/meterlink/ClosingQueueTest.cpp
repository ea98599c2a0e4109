// What a closing of the port still sends of the queue: the user's commands in order, not the polls.
#include <gtest/gtest.h>

#include "meterlink/ClosingQueue.h"

namespace ulmar {
namespace {

using Lines = std::vector<std::string>;

// One fixed poll set drives every case, and each case pairs a queue with what must still leave on
// closing, in order. Across the cases, a poll is kept only when it directly follows a write to the
// same register, and only once: the second SR2001* after SW2001,7* is dropped. The match is on the
// whole register, so SW20001,7* does not keep SR2000*.
TEST(ClosingQueueTest, PollsAreDroppedAndEveryOtherCommandKeepsItsPlace)
{
    // Two watch rows (2000, 2001), the control register 1010 and the execution address 1011.
    const std::set<std::string> polls = {"SR2000*", "SR2001*", "SR1010*", "SR1011*"};
    struct Case {
        const char* name;
        Lines queued;
        Lines sent;
    };
    // SR1002* is not in the poll set, so it goes out like any user command, while SR1010* after a
    // write to 1999 is dropped because 1999 is not 1010.
    const Case cases[] = {
        {"nothing queued", {}, {}},
        {"only polls", {"SR2001*", "SR1011*", "SR1010*"}, {}},
        {"a halt between watch reads, with its read-back",
         {"SR2001*", "SW1010,16*", "SR1010*", "SR2000*"},
         {"SW1010,16*", "SR1010*"}},
        {"the control poll before the user's halt goes, its read-back stays",
         {"SR1010*", "SR1011*", "SW1010,16*", "SR1010*"},
         {"SW1010,16*", "SR1010*"}},
        {"a value written in the watch window is read back",
         {"SR2000*", "SW2001,7*", "SR2001*", "SR2001*"},
         {"SW2001,7*", "SR2001*"}},
        {"a write of another register reads nothing back", {"SW2000,7*", "SR2001*"}, {"SW2000,7*"}},
        {"a register that only begins like the written one", {"SW20001,7*", "SR2000*"}, {"SW20001,7*"}},
        {"reads of registers nobody polls, and the commands of register 1999",
         {"SR1002*", "SW1999 ERASE MACRO*", "SR1010*", "SW1999 INIT*"},
         {"SR1002*", "SW1999 ERASE MACRO*", "SW1999 INIT*"}},
        {"breakpoint clears and the armed bit", {"SW1021,0*", "SW1010,0*", "SR1011*"}, {"SW1021,0*", "SW1010,0*"}},
    };
    for (const Case& c : cases) {
        // Every case runs inside one test, so the trace names the failing row in the report.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SentOnClosing(c.queued, polls), c.sent);
    }
}

}  // namespace
}  // namespace ulmar
