// The link's decisions without a window: node address, version range, control bits, the serial
// hunt's steps and the status texts.
#include <gtest/gtest.h>

#include "meterlink/LinkLogic.h"

namespace ulmar {
namespace {

// Each case is checked both ways: the address is put right after the first S, and taking it out
// again gives back the command. Address "0" leaves the command as it is, "007" keeps its leading
// zeros, and an empty command stays empty.
TEST(LinkLogicTest, NodeAddressGoesRightAfterTheLeadingS)
{
    struct Case {
        const char* command;
        const char* address;
        const char* sent;
    };
    const Case cases[] = {{"SR12*", "0", "SR12*"},
                          {"SR5*", "12", "S12R5*"},
                          {"SW1999 INIT*", "5", "S5W1999 INIT*"},
                          {"SW7,1*", "007", "S007W7,1*"},
                          {"", "5", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(WithNodeAddress(c.command, c.address), c.sent);
        EXPECT_EQ(WithoutNodeAddress(c.sent), c.command);
    }
}

TEST(LinkLogicTest, VersionsAreComparedByteByByteAndTheBoundsAreRefused)
{
    struct Case {
        const char* version;
        bool accepted;
        bool singleStep;
    };
    // Both bounds are refused. "4.5" passes because '5' beats '0' at the third byte, while "10.2"
    // fails because '1' sorts before '4'. For single step, every true case sorts at or after
    // "4.02" byte by byte and every false one sorts before it.
    const Case cases[] = {{"4.00", false, false}, {"5.00", false, true}, {"4.5", true, true},
                          {"10.2", false, false}, {"4.02", true, true},  {"4.1", true, true},
                          {"4.01", true, false},  {"10.0", false, false}, {"4.001", true, false},
                          {"4", false, false},    {"", false, false},     {"4.\xE9", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(VersionAccepted(c.version, "4.00", "5.00"), c.accepted);
        EXPECT_EQ(SupportsSingleStep(c.version), c.singleStep);
    }
    // A byte above 0x7F sorts after every ASCII byte.
    EXPECT_GT(CompareBytes("\xE9", "z"), 0);
    // A text that is a prefix of another sorts first.
    EXPECT_LT(CompareBytes("4.0", "4.00"), 0);
    EXPECT_EQ(CompareBytes("4.02", "4.02"), 0);
}

// What answers a version read as a version at all; anything else is taken for a stray line.
TEST(LinkLogicTest, AVersionHoldsOnlyDigitsLettersAndDots)
{
    struct Case {
        const char* reply;
        bool version;
    };
    // "V4.10" shows that a letter may lead. ".4", a trailing space, a comma or a byte above 0x7F
    // is refused, even though "4.\xE9" passes the range check above.
    const Case cases[] = {{"4.10", true},  {"10.2", true},          {"4", true},     {"4.02b", true},
                          {"", false},     {"#?!~junk~!?#", false}, {"\x06", false}, {"V4.10", true},
                          {"4.10 ", false}, {"4,10", false},        {"4.\xE9", false}, {"*", false},
                          {".4", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(HasVersionShape(c.reply), c.version);
    }
}

TEST(LinkLogicTest, ControlValuesAreMaskedThenDecoded)
{
    struct Case {
        int raw;
        int value;
        bool locked, armed, halted;
    };
    // Worked from the cases, the raw value is masked with 0xBF, so 95 becomes 31 and 304 (0x130)
    // becomes 48. Locked is bit 0x02, armed is 0x08 and halted is 0x10.
    const Case cases[] = {{95, 31, true, true, true},   {64, 0, false, false, false},
                          {304, 48, false, false, true}, {0x42, 0x02, true, false, false},
                          {-1, 0xBF, true, true, true}, {0x08, 0x08, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const ControlState state = DecodeControl(c.raw);
        EXPECT_EQ(state.Value, c.value);
        EXPECT_EQ(state.Locked, c.locked);
        EXPECT_EQ(state.Armed, c.armed);
        EXPECT_EQ(state.Halted, c.halted);
    }
}

TEST(LinkLogicTest, RepliesAreNumbersOnlyWhenTheWholeTextIsOne)
{
    EXPECT_TRUE(ParseReplyNumber("007").IsInteger);
    EXPECT_EQ(ParseReplyNumber("007").Value, 7);
    EXPECT_EQ(ParseReplyNumber("-3").Value, -3);
    // "99999999999" is refused because it does not fit an int, so a reply counts as a number only
    // when all of it parses and fits.
    for (const char* bad : {"", "4.10", "x7", "7x", "99999999999", "\x06"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseReplyNumber(bad).IsInteger);
    }
    // The register is the reply plus the port register: 3 + 99 gives "102". The sum for INT_MAX +
    // 1 comes out as "2147483648" with no wrap.
    EXPECT_EQ(AddressRegisterFor(3, 99), "102");
    EXPECT_EQ(AddressRegisterFor(2147483647, 1), "2147483648");
}

TEST(LinkLogicTest, AnAddressRegisterThatIsThePortRegisterIsRefusedNamingTheReply)
{
    // The refusal quotes the reply's value. An empty text means the pair is accepted.
    EXPECT_EQ(PortReplyRefusal("0", "1001", "1001"),
              "Cannot read meter address.\r\nPort register value 0 points to the Port register itself.");
    EXPECT_EQ(PortReplyRefusal("1", "1002", "1001"), "");
    // Compared as the commands name them: another text is another register to the dispatch.
    EXPECT_EQ(PortReplyRefusal("0", "1001", "01001"), "");
}

// From 9600 baud without parity the 24 settings follow one another and the 24th step is back at
// the start; each new baud rate brings its own reply time-out.
TEST(LinkLogicTest, TheHuntWalksEveryParityAtEveryBaudRate)
{
    const int rates[] = {9600, 115200, 57600, 38400, 19200, 4800, 2400, 1200};
    const int intervals[] = {100, 50, 50, 50, 50, 100, 100, 200};
    int baud = 9600;
    TParity parity = pNone;
    for (int step = 1; step <= 24; ++step) {
        SCOPED_TRACE(step);
        const HuntStep next = NextHuntSetting(baud, parity);
        // Rate and parity follow from the step number. Step 3 gives rates[1] = 115200 with parity
        // 0 and a 50 ms interval. Step 24 gives rates[0] = 9600 again, the only step where the
        // cycle counts as complete.
        const int rate = (step / 3) % 8;
        EXPECT_EQ(next.Baud, rates[rate]);
        EXPECT_EQ(next.Parity, static_cast<TParity>(step % 3));
        // A step that changes only the parity carries interval 0. Only a step to a new baud rate
        // carries a time-out.
        EXPECT_EQ(next.Interval, step % 3 == 0 ? intervals[rate] : 0);
        EXPECT_EQ(HuntCycleComplete(next.Baud, next.Parity), step == 24);
        baud = next.Baud;
        parity = next.Parity;
    }
    // A rate outside the list goes back to 9600.
    const HuntStep odd = NextHuntSetting(300, pEven);
    EXPECT_EQ(odd.Baud, 9600);
    EXPECT_EQ(odd.Interval, 100);
    EXPECT_STREQ(ParityText(pNone), "None");
    EXPECT_STREQ(ParityText(pOdd), "Odd");
    EXPECT_STREQ(ParityText(pEven), "Even");
}

TEST(LinkLogicTest, StatusTexts)
{
    EXPECT_EQ(RemainingText(100, 100), "Remaining....0%");
    EXPECT_EQ(RemainingText(0, 100), "Remaining....100%");
    // 1 left of 3 shows as 67%. A total of 0 shows 100% instead of dividing by zero.
    EXPECT_EQ(RemainingText(1, 3), "Remaining....67%");
    EXPECT_EQ(RemainingText(0, 0), "Remaining....100%");
    EXPECT_EQ(SerialDescription("1", 9600, "None"), " Com Port: 1[9600:None]");
    EXPECT_EQ(TcpDescription("10.0.0.7", "10001"), " TCP/IP: 10.0.0.7:10001");
    EXPECT_EQ(LookingForMeterText(115200, "None"), "Looking for meter - 115200:None");
    // The position is the total less the count, held at 0 when the count exceeds the total.
    EXPECT_EQ(ProgressPosition(100, 1), 99);
    EXPECT_EQ(ProgressPosition(100, 150), 0);
    EXPECT_EQ(ProgressPosition(100, 0), 100);
}

}  // namespace
}  // namespace ulmar
