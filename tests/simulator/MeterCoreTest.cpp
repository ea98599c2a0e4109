/*
 * Checks MeterCore and CommandFramer by handing command texts straight to Handle and comparing the
 * reply lines, with no transport in between. Most tests use the MeterSimCore fixture, whose meter
 * has the default config plus registers 5 and A; case tables build a fresh meter per row wherever
 * earlier commands would change later answers. The debugger tests give the meter a three-address
 * trace and step it by reading the execution-address register 1011. The switches are set directly
 * on core.switches and checked as their counts run out.
 */
#include <gtest/gtest.h>

#include "MeterCore.h"

using namespace ulmar::sim;

namespace {

using Lines = std::vector<std::string>;

// "5" and "A" become factory registers, so a macro erase keeps them and INIT restores their
// values.
MeterConfig TestConfig()
{
    MeterConfig config;
    config.registers = {{"5", "123"}, {"A", "HELLO WORLD"}};
    return config;
}

class MeterSimCore : public ::testing::Test {
protected:
    // Returns only the lines; tests that care about hangUp call Handle directly.
    Lines Send(const std::string& command) { return core.Handle(command).lines; }

    MeterCore core{TestConfig()};
};

struct ReplyCase {
    const char* command;
    Lines reply;
};

TEST_F(MeterSimCore, AnswersEachCommandAsAMeter)
{
    // Rows without a reply each break one rule: a lower-case "s", an unknown kind, an empty,
    // spaced, two-letter or signed register, a write without a comma or register name, an unknown
    // or lower-case 1999 command, or a text shorter than three bytes.
    const ReplyCase cases[] = {
        {"SR1000*", {"4.10"}},                 // version register
        {"SR1001*", {"1"}},                    // port register: the port the link comes in on
        {"SR1002*", {"0"}},                    // node address (none)
        {"SR1010*", {"0"}},                    // control register
        {"SR1011*", {"0"}},                    // execution address
        {"SR1024*", {"0"}},                    // last breakpoint register (base + count)
        {"SR5*", {"123"}},
        {"SR005*", {"123"}},                   // a number is a number, leading zeros or not
        {"SRA*", {"HELLO WORLD"}},
        {"SRa*", {"HELLO WORLD"}},             // letter registers ignore case
        {"Sr5*", {"123"}},
        {"SR77*", {"0"}},                      // a register never written reads as 0
        {"SRZ*", {"0"}},
        {"SW6,9*", {kAck}},
        {"Sw6,9*", {kAck}},
        {"SW1999 ERASE MACRO*", {kAck}},
        {"SW1999 ERASE OEM*", {kAck}},
        {"SW1999 INIT*", {}},                  // a meter does not answer the re-initialise
        // Not commands of this protocol: no reply at all.
        {"SR5", {}},
        {"sR5*", {}},
        {"SX5*", {}},
        {"SR*", {}},
        {"SR 5*", {}},
        {"SRAB*", {}},
        {"SR-5*", {}},
        {"SW5*", {}},
        {"SW,5*", {}},
        {"SW1999 FORMAT*", {}},
        {"SW1999 erase macro*", {}},
        {"S*", {}},
        {"*", {}},
        {"", {}},
    };
    for (const ReplyCase& c : cases) {
        // A fresh meter per row, so the writes and INIT in the table do not change later rows.
        MeterCore fresh{TestConfig()};
        EXPECT_EQ(fresh.Handle(c.command).lines, c.reply) << c.command;
    }
}

TEST_F(MeterSimCore, ReadGivesBackExactlyWhatWasWritten)
{
    // Values come back byte for byte, with no trimming, number conversion or unquoting, and a NUL
    // stays inside; register 1000 takes writes like any other.
    const std::pair<std::string, std::string> cases[] = {
        {"6", "42"},
        {"6", ""},
        {"6", "007"},
        {"6", "a, b ,c"},
        {"6", "-5"},
        {"6", "1.5"},
        {"6", std::string("x\0y", 3)},
        {"B", "HELLO, \"WORLD\""},
        {"1000", "9.99"},
    };
    for (const auto& [reg, value] : cases) {
        EXPECT_EQ(Send("SW" + reg + "," + value + "*"), Lines{kAck}) << value;
        EXPECT_EQ(Send("SR" + reg + "*"), Lines{value}) << value;
    }
    // A letter written in lower case reads back under its upper-case name, and "0006" is the same
    // register as "6".
    EXPECT_EQ(Send("SWb,1*"), Lines{kAck});
    EXPECT_EQ(Send("SRB*"), Lines{"1"});
    EXPECT_EQ(Send("SW0006,x*"), Lines{kAck});
    EXPECT_EQ(Send("SR6*"), Lines{"x"});
}

TEST_F(MeterSimCore, ControlRegisterKeepsTheLockUntilAnErase)
{
    // 16 is the halted bit 0x10 without the lock, so it is stored as it is.
    EXPECT_EQ(Send("SW1010,16*"), Lines{kAck});
    EXPECT_EQ(Send("SR1010*"), Lines{"16"});
    // 18 is 16 plus the lock 2; the following write of 16 keeps the lock, so 18 remains.
    Send("SW1010,18*");
    Send("SW1010,16*");
    EXPECT_EQ(Send("SR1010*"), Lines{"18"}) << "a write cannot clear the lock";
    Send("SW1010,0*");
    EXPECT_EQ(core.Control(), 2);
    EXPECT_EQ(Send("SW1999 ERASE OEM*"), Lines{kAck});
    EXPECT_EQ(core.Control(), 2) << "the OEM erase leaves the macro's lock";
    EXPECT_EQ(Send("SW1999 ERASE MACRO*"), Lines{kAck});
    EXPECT_EQ(Send("SR1010*"), Lines{"0"});
}

TEST_F(MeterSimCore, ControlRegisterStoresEveryBitAndRefusesNonNumbers)
{
    // 95 is 0x5F, lock 2 included; 304 is 0x130, and the lock kept from before makes it 306.
    Send("SW1010,95*");
    EXPECT_EQ(Send("SR1010*"), Lines{"95"}) << "the meter keeps bit 0x40; the workbench masks it";
    Send("SW1010,304*");
    EXPECT_EQ(core.Control(), 304 | 2);
    // Each refused value is still acknowledged: "-1" and "1.5" hold non-digits, "99999999999" has
    // eleven digits, and " 16" starts with a space.
    for (const char* bad : {"abc", "", "-1", "1.5", "99999999999", " 16"}) {
        MeterCore fresh{TestConfig()};
        EXPECT_EQ(fresh.Handle(std::string("SW1010,") + bad + "*").lines, Lines{kAck}) << bad;
        EXPECT_EQ(fresh.Control(), 0) << bad;
    }
}

TEST_F(MeterSimCore, EraseMacroRemovesTheDownloadedRegistersOnly)
{
    // 7000 and B are new registers; 1021 (a breakpoint register) and 1010 (the control register)
    // belong to the meter.
    Send("SW7000,1*");
    Send("SWB,TEXT*");
    Send("SW1021,110*");
    Send("SW1010,18*");
    EXPECT_EQ(Send("SW1999 ERASE MACRO*"), Lines{kAck});
    EXPECT_FALSE(core.Has("7000"));
    EXPECT_FALSE(core.Has("B"));
    EXPECT_EQ(Send("SR7000*"), Lines{"0"});
    EXPECT_EQ(Send("SR1000*"), Lines{"4.10"});
    EXPECT_EQ(Send("SR5*"), Lines{"123"});
    EXPECT_EQ(Send("SR1021*"), Lines{"110"}) << "breakpoint registers belong to the meter";
    EXPECT_EQ(Send("SR1010*"), Lines{"16"}) << "halted stays, the lock goes";
    EXPECT_EQ(core.EraseMacroCount(), 1);
}

TEST_F(MeterSimCore, InitRestoresTheFactorySettingsSilently)
{
    Send("SW5,9*");
    Send("SW7000,1*");
    Send("SW1010,18*");
    // Even the version register is overwritten here, and INIT brings back "4.10".
    Send("SW1000,0.0*");
    EXPECT_EQ(Send("SW1999 INIT*"), Lines{});
    EXPECT_EQ(core.InitCount(), 1);
    EXPECT_EQ(Send("SR5*"), Lines{"123"});
    EXPECT_FALSE(core.Has("7000"));
    EXPECT_EQ(Send("SR1010*"), Lines{"0"});
    EXPECT_EQ(Send("SR1000*"), Lines{"4.10"});
}

TEST(MeterSimNodeAddress, AnswersItsOwnAddressAndNoneOnly)
{
    MeterConfig config;
    config.address = 5;
    MeterCore core(config);
    // "S0" carries the address 0, which is not the same as no address, and "S50" is compared as a
    // whole number, not as a prefix of 5; INIT for node 6 does not reset this meter.
    const ReplyCase cases[] = {
        {"SR1000*", {"4.10"}},
        {"S5R1000*", {"4.10"}},
        {"S005R1000*", {"4.10"}},
        {"S5W6,1*", {kAck}},
        {"S5W1999 ERASE OEM*", {kAck}},
        {"S6R1000*", {}},
        {"S0R1000*", {}},
        {"S55R1000*", {}},
        {"S50R1000*", {}},
        {"S6W6,2*", {}},
        {"S6W1999 INIT*", {}},
    };
    for (const ReplyCase& c : cases) EXPECT_EQ(core.Handle(c.command).lines, c.reply) << c.command;
    // Register 6 holds 1 from "S5W6,1*", because "S6W6,2*" was not carried out.
    EXPECT_EQ(core.Read("6"), "1") << "a write for another node is not carried out";
    EXPECT_EQ(core.InitCount(), 0);
}

TEST(MeterSimNodeAddress, PortRegisterNamesTheAddressRegisterAsTheWorkbenchReadsIt)
{
    MeterConfig config;
    config.port = 3;
    config.address = 7;
    MeterCore core(config);
    // The workbench: port reply + ("Address" - 1) is the register holding the address.
    const std::string port = core.Handle("SR1001*").lines.at(0);
    // 1002 is the default address register, so port 3 names register 1004.
    const std::string addressRegister = std::to_string(std::stoi(port) + 1002 - 1);
    EXPECT_EQ(addressRegister, "1004");
    EXPECT_EQ(core.NodeAddressRegister(), "1004");
    EXPECT_EQ(core.Handle("SR" + addressRegister + "*").lines, Lines{"7"});
    EXPECT_EQ(core.Handle("S7R1010*").lines, Lines{"0"});
}

TEST(MeterSimNodeAddress, WithoutPortRegisterTheAddressRegisterHoldsTheAddress)
{
    MeterConfig config;
    // Without a port register, 1002 itself holds the address, and 1001 is an ordinary register
    // that was never written.
    config.portRegister = "";
    config.address = 12;
    MeterCore core(config);
    EXPECT_EQ(core.Handle("SR1002*").lines, Lines{"12"});
    EXPECT_EQ(core.Handle("SR1001*").lines, Lines{"0"});
    EXPECT_EQ(core.Handle("S12R1000*").lines, Lines{"4.10"});
}

TEST(MeterSimNodeAddress, WritingTheAddressMovesTheMeter)
{
    MeterConfig config;
    config.address = 5;
    MeterCore core(config);
    // The address is checked before the write, so the reply goes out; afterwards register 1002
    // holds 9.
    EXPECT_EQ(core.Handle("S5W1002,9*").lines, Lines{kAck}) << "answered at the address it came to";
    EXPECT_EQ(core.Handle("S5R1000*").lines, Lines{});
    EXPECT_EQ(core.Handle("S9R1000*").lines, Lines{"4.10"});
    // An address that is not a number makes ForThisMeter refuse every addressed command.
    core.Handle("SW1002,x*");
    EXPECT_EQ(core.Handle("S9R1000*").lines, Lines{}) << "no valid address: only commands without one";
    EXPECT_EQ(core.Handle("SR1000*").lines, Lines{"4.10"});
}

class MeterSimDebugger : public ::testing::Test {
protected:
    MeterSimDebugger()
    {
        MeterConfig config;
        config.trace = {"100", "110", "120"};
        // Replaces the member meter built with the default config.
        core = MeterCore(config);
    }
    // Each read of 1011 through Handle steps the macro once unless it is halted, and returns the
    // new address.
    std::string ExecAddress() { return core.Handle("SR1011*").lines.at(0); }

    MeterCore core;
};

TEST_F(MeterSimDebugger, RunningMacroStepsOncePerExecutionAddressRead)
{
    // core.Read does not step; only a read command sent through Handle does.
    EXPECT_EQ(core.Read("1011"), "100");
    EXPECT_EQ(ExecAddress(), "110");
    EXPECT_EQ(ExecAddress(), "120");
    EXPECT_EQ(ExecAddress(), "100");
    // 16 sets the halted bit, so further reads stop advancing.
    core.Handle("SW1010,16*");
    EXPECT_EQ(ExecAddress(), "100") << "a halted macro stands still";
    EXPECT_EQ(ExecAddress(), "100");
}

TEST_F(MeterSimDebugger, ArmedBreakpointHaltsTheMacroThere)
{
    // "0110" matches the trace address "110" once the leading zero is dropped; the next write of 8
    // arms the breakpoints.
    core.Handle("SW1021,0110*");
    core.Handle("SW1010,8*");
    EXPECT_EQ(ExecAddress(), "110");
    // 24 is armed 8 plus halted 16.
    EXPECT_EQ(core.Handle("SR1010*").lines, Lines{"24"});
    EXPECT_EQ(ExecAddress(), "110");
    // Writing 8 clears halted (there is no lock) and the macro resumes; 120 and 100 are not
    // breakpoints.
    core.Handle("SW1010,8*");
    EXPECT_EQ(ExecAddress(), "120");
    EXPECT_EQ(ExecAddress(), "100");
    EXPECT_EQ(core.Control(), 8);
    EXPECT_EQ(ExecAddress(), "110");
    EXPECT_EQ(core.Control(), 24);
}

TEST_F(MeterSimDebugger, BreakpointsStopOnlyWhenArmed)
{
    // Without arming, passing 110 does not halt the macro.
    core.Handle("SW1020,110*");  // the first register of the range counts as well
    EXPECT_EQ(ExecAddress(), "110");
    EXPECT_EQ(core.Control(), 0);
    core.Handle("SW1010,8*");
    // Two more steps, to 120 and 100, then 110 halts the now armed macro.
    ExecAddress();
    ExecAddress();
    EXPECT_EQ(ExecAddress(), "110");
    EXPECT_EQ(core.Control(), 24);
}

TEST_F(MeterSimDebugger, SingleStepHaltsAfterEachStep)
{
    // 4 is single step; after one step the control value is 4 plus halted 16, that is 20.
    core.Handle("SW1010,4*");
    EXPECT_EQ(ExecAddress(), "110");
    EXPECT_EQ(core.Control(), 20);
    EXPECT_EQ(ExecAddress(), "110");
    // Writing 4 again clears halted for exactly one more step.
    core.Handle("SW1010,4*");
    EXPECT_EQ(ExecAddress(), "120");
    EXPECT_EQ(core.Control(), 20);
}

TEST(MeterSimDebuggerNoTrace, ExecutionAddressStaysWhereItIs)
{
    // With an empty trace, even an armed meter's watchpoint stays at its value, and a written
    // value stays too.
    MeterCore core;
    core.Handle("SW1010,8*");
    EXPECT_EQ(core.Handle("SR1011*").lines, Lines{"0"});
    core.Handle("SW1011,55*");
    EXPECT_EQ(core.Handle("SR1011*").lines, Lines{"55"});
    EXPECT_EQ(core.Control(), 8);
}

TEST_F(MeterSimCore, SilenceHearsNothingForItsCount)
{
    // Two commands go unheard, so the write of 9 never takes effect.
    core.switches.silentCount = 2;
    EXPECT_EQ(Send("SW5,9*"), Lines{});
    EXPECT_EQ(Send("SR5*"), Lines{});
    EXPECT_EQ(Send("SR5*"), Lines{"123"}) << "the silenced write never reached the meter";
    // -1 never counts down.
    core.switches.silentCount = -1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Send("SR1000*"), Lines{});
    EXPECT_EQ(core.switches.silentCount, -1);
}

TEST_F(MeterSimCore, GarbageLineComesBeforeTheReply)
{
    // The count is taken only for replies with lines; INIT has none, so the count is still there
    // for the next reply.
    core.switches.garbageCount = 1;
    EXPECT_EQ(Send("SW1999 INIT*"), Lines{}) << "no reply, so no junk either";
    EXPECT_EQ(Send("SR1000*"), (Lines{core.switches.garbageLine, "4.10"}));
    EXPECT_EQ(Send("SR1000*"), Lines{"4.10"});
    core.switches.garbageCount = -1;
    core.switches.garbageLine = "??";
    // With -1 every reply gets the junk line, and the changed garbageLine is used at once.
    EXPECT_EQ(Send("SW5,1*"), (Lines{"??", kAck}));
    EXPECT_EQ(Send("SR5*"), (Lines{"??", "1"}));
}

TEST_F(MeterSimCore, TrailingLineComesAfterTheReply)
{
    core.switches.trailingCount = 1;
    EXPECT_EQ(Send("SW1999 INIT*"), Lines{}) << "no reply, so no junk either";
    EXPECT_EQ(Send("SR1000*"), (Lines{"4.10", core.switches.garbageLine}));
    EXPECT_EQ(Send("SR1000*"), Lines{"4.10"});
}

TEST_F(MeterSimCore, WritesAreAnsweredWithTheChosenLineOrTheValueEchoed)
{
    EXPECT_EQ(Send("SW5,1*"), Lines{kAck});
    core.switches.writeAnswer = "OK";
    EXPECT_EQ(Send("SW5,2*"), Lines{"OK"});
    core.switches.echoWrites = true;
    // The echo takes the place of writeAnswer; the value is still stored.
    EXPECT_EQ(Send("SW5,3*"), Lines{"3"});
    EXPECT_EQ(Send("SR5*"), Lines{"3"});
}

TEST_F(MeterSimCore, ALostWriteIsAnsweredButNotStoredForItsCount)
{
    // "077" normalizes to "77", the register the commands use.
    core.switches.lostWriteRegister = "077";
    core.switches.lostWriteCount = 1;
    EXPECT_EQ(Send("SW77,1*"), Lines{kAck});
    // Register 77 was never written, so it reads as "0".
    EXPECT_EQ(Send("SR77*"), Lines{"0"}) << "as it was";
    EXPECT_EQ(Send("SW77,2*"), Lines{kAck});
    EXPECT_EQ(Send("SR77*"), Lines{"2"});
}

TEST_F(MeterSimCore, WrongReadBackForItsCountThenRight)
{
    // "05" normalizes to "5"; the read of register 6 does not use up the count.
    core.switches.wrongRegister = "05";
    core.switches.wrongCount = 2;
    EXPECT_EQ(Send("SW5,77*"), Lines{kAck});
    EXPECT_EQ(Send("SR6*"), Lines{"0"});
    EXPECT_EQ(Send("SR5*"), Lines{"77#"});
    EXPECT_EQ(Send("SR5*"), Lines{"77#"});
    EXPECT_EQ(Send("SR5*"), Lines{"77"});
    EXPECT_EQ(core.Read("5"), "77") << "only the reply is wrong, not the register";
}

TEST_F(MeterSimCore, DropAfterCountsTheCommandsOfOneConnection)
{
    // "junk*" also counts toward the 3, though it is not a command.
    core.switches.dropAfter = 3;
    EXPECT_FALSE(core.Handle("SR5*").hangUp);
    EXPECT_FALSE(core.Handle("junk*").hangUp);
    const Reply third = core.Handle("SR5*");
    EXPECT_TRUE(third.hangUp);
    EXPECT_EQ(third.lines, Lines{"123"}) << "the last command is still answered";
    core.Connect();
    EXPECT_FALSE(core.Handle("SR5*").hangUp);
}

TEST_F(MeterSimCore, HangUpOnTakesItsCommandDownUnanswered)
{
    // Matched against the whole command text, "*" included.
    core.switches.hangUpOn = "SW5,9*";
    EXPECT_FALSE(core.Handle("SR5*").hangUp);
    const Reply down = core.Handle("SW5,9*");
    EXPECT_TRUE(down.hangUp);
    EXPECT_EQ(down.lines, Lines{});
    EXPECT_EQ(core.Read("5"), "123") << "the meter never acted on it";
    // After the first hang-up the switch is cleared, so the same command now runs and stores 9.
    EXPECT_FALSE(core.Handle("SW5,9*").hangUp) << "only the first time";
    EXPECT_EQ(Send("SR5*"), Lines{"9"});
}

TEST_F(MeterSimCore, LogHoldsEveryCommandOnTheWire)
{
    MeterConfig config;
    config.address = 4;
    MeterCore addressed(config);
    // The silenced, wrongly addressed and malformed commands are logged all the same.
    addressed.switches.silentCount = 1;
    for (const char* command : {"SR1000*", "S3R1000*", "bad*", "S4W5,1*"}) addressed.Handle(command);
    EXPECT_EQ(addressed.Log(), (Lines{"SR1000*", "S3R1000*", "bad*", "S4W5,1*"}));
    addressed.ClearLog();
    EXPECT_TRUE(addressed.Log().empty());
}

TEST_F(MeterSimCore, ObserverSeesEachCommandWithItsReply)
{
    std::vector<std::pair<std::string, Lines>> seen;
    // Handle calls the observer after the reply is complete; the lambda captures seen by
    // reference.
    core.observer = [&](const std::string& command, const Reply& reply) { seen.push_back({command, reply.lines}); };
    Send("SR5*");
    Send("S9R5*");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, Lines{"123"});
    EXPECT_EQ(seen[1].first, "S9R5*");
    // A command for another node is still seen, with an empty reply.
    EXPECT_EQ(seen[1].second, Lines{});
}

struct FramerCase {
    std::vector<std::string> feeds;
    Lines commands;
    std::string pending;
};

TEST(MeterSimFramer, SplitsTheStreamAfterEachStar)
{
    // Split feeds leave "SR" pending, a CR or NUL inside a command is kept, and "**" gives two
    // one-byte commands.
    const FramerCase cases[] = {
        {{"SR5*"}, {"SR5*"}, ""},
        {{"SR5*SW5,1*"}, {"SR5*", "SW5,1*"}, ""},
        {{"\r\nSR5*\r\n"}, {"SR5*"}, ""},
        {{"SR", "5", "*SR"}, {"SR5*"}, "SR"},
        {{"SW5,a\rb*"}, {"SW5,a\rb*"}, ""},
        {{std::string("SW5,\0*", 6)}, {std::string("SW5,\0*", 6)}, ""},
        {{"**"}, {"*", "*"}, ""},
    };
    for (const FramerCase& c : cases) {
        CommandFramer framer;
        Lines got;
        for (const std::string& feed : c.feeds)
            for (const std::string& command : framer.Feed(feed)) got.push_back(command);
        EXPECT_EQ(got, c.commands);
        EXPECT_EQ(framer.Pending(), c.pending);
    }
}

TEST(MeterSimFramer, EndlessJunkIsThrownAway)
{
    CommandFramer framer;
    // The 10000 "x" bytes are dropped in runs of 4097; the last 1806 with the "*" form one command
    // within the limit, and "SR5*" comes after it.
    const Lines commands = framer.Feed(std::string(10000, 'x') + "*SR5*");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), "SR5*");
    for (const std::string& command : commands) EXPECT_LE(command.size(), CommandFramer::kMaxCommand);
    framer.Feed(std::string(10000, 'y'));
    // Pending stays bounded: 10000 − 2 × 4097 leaves 1806 bytes.
    EXPECT_LE(framer.Pending().size(), CommandFramer::kMaxCommand);
}

TEST(MeterSimRegisterNames, NumbersAndLetters)
{
    // Lower case turns upper; mixed text, a space or a sign gives "".
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"}, {"0012", "12"}, {"0", "0"}, {"000", "0"}, {"a", "A"}, {"Z", "Z"},
        {"", ""},     {"AB", ""},     {"1A", ""}, {" 1", ""}, {"-1", ""}, {"*", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeRegister(in), out) << in;
}

TEST(MeterSimPrintable, ShowsControlBytes)
{
    // The ACK byte shows as \x06 and NUL as \x00, and a backslash is doubled.
    EXPECT_EQ(Printable(kAck + "a\r\n\\" + std::string(1, '\0')), "\\x06a\\r\\n\\\\\\x00");
}

}  // namespace
