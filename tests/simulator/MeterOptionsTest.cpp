/*
 * Exercises the option parser and the register-line reader. It checks fields set through both
 * "--name value" and "--name=value", the -1 that bare fault flags store, the exact message of each
 * refusal, and that a register file read before --set is overridden by it. The last test writes a
 * temporary file, parses it, deletes it, and asks a MeterCore built from the result for a
 * register.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "MeterOptions.h"

using namespace ulmar::sim;

namespace {

using Args = std::vector<std::string>;

// Uses EXPECT, not ASSERT, so a refused list still returns the partly filled options and the test
// continues, printing the parser's message.
SimOptions Parsed(const Args& args)
{
    SimOptions options;
    std::string error;
    EXPECT_TRUE(ParseOptions(args, options, error)) << error;
    return options;
}

TEST(MeterSimOptions, TransportsAndMeter)
{
    // "--version=4.02" and the empty inline "--port-register=" cover the inline form. The empty
    // value is accepted only because the port register may be empty.
    const SimOptions o = Parsed({"--tcp", "10001", "--pty", "--version=4.02", "--meter-port", "2", "--address",
                                 "7", "--control", "16", "--trace", "100,110", "--port-register=",
                                 "--address-register", "300", "--control-register", "301",
                                 "--version-register", "302", "--watchpoint-register", "303",
                                 "--breakpoint-register", "310", "--breakpoint-count", "8", "--quiet"});
    EXPECT_EQ(o.tcpPort, 10001);
    EXPECT_TRUE(o.pty);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.config.version, "4.02");
    EXPECT_EQ(o.config.port, 2);
    EXPECT_EQ(o.config.address, 7);
    EXPECT_EQ(o.config.control, 16);
    EXPECT_EQ(o.config.trace, (std::vector<std::string>{"100", "110"}));
    EXPECT_EQ(o.config.portRegister, "");
    EXPECT_EQ(o.config.addressRegister, "300");
    EXPECT_EQ(o.config.controlRegister, "301");
    EXPECT_EQ(o.config.versionRegister, "302");
    EXPECT_EQ(o.config.watchpointRegister, "303");
    EXPECT_EQ(o.config.breakpointBase, "310");
    EXPECT_EQ(o.config.breakpointCount, 8);
}

TEST(MeterSimOptions, Switches)
{
    SimOptions o = Parsed({"--tcp", "0", "--silent", "--delay", "250", "--fragment", "2", "--fragment-pause",
                           "5", "--garbage", "--junk-every", "50", "--drop-after", "3", "--wrong-readback", "A:4", "--hang-up-on",
                           "SR1010*"});
    EXPECT_EQ(o.tcpPort, 0);
    EXPECT_EQ(o.switches.silentCount, -1);
    EXPECT_EQ(o.switches.delayMs, 250);
    EXPECT_EQ(o.switches.fragmentBytes, 2);
    EXPECT_EQ(o.switches.fragmentPauseMs, 5);
    EXPECT_EQ(o.switches.garbageCount, -1);
    EXPECT_EQ(o.switches.junkEveryMs, 50);
    EXPECT_EQ(o.switches.dropAfter, 3);
    EXPECT_EQ(o.switches.hangUpOn, "SR1010*");
    EXPECT_EQ(o.switches.wrongRegister, "A");
    EXPECT_EQ(o.switches.wrongCount, 4);
    // A fresh Parsed call starts from default SimOptions, so these counts come from the -for
    // options alone.
    o = Parsed({"--pty", "--silent-for", "2", "--garbage-for", "1"});
    EXPECT_EQ(o.switches.silentCount, 2);
    EXPECT_EQ(o.switches.garbageCount, 1);
}

TEST(MeterSimOptions, Refusals)
{
    // Each case starts from default options and must produce exactly this message. The empty list
    // reaches the transport check, "12x" fails the digit scan, and "AB:2" fails on its register
    // before its count.
    const std::pair<Args, const char*> cases[] = {
        {{}, "give --tcp PORT, --pty or both"},
        {{"--pty", "--nope"}, "unknown option '--nope'"},
        {{"--tcp"}, "option '--tcp' needs a value"},
        {{"--tcp", "70000"}, "--tcp: not a number from 0 to 65535: '70000'"},
        {{"--tcp", "12x"}, "--tcp: not a number from 0 to 65535: '12x'"},
        {{"--pty=1"}, "option '--pty' takes no value"},
        {{"--pty", "--wrong-readback", "5"}, "--wrong-readback: expected REGISTER:COUNT: '5'"},
        {{"--pty", "--wrong-readback", "AB:2"}, "--wrong-readback: expected REGISTER:COUNT: 'AB:2'"},
        {{"--pty", "--set", "5"}, "--set: line 1: expected REGISTER=VALUE: '5'"},
        {{"--pty", "--control-register", "x1"}, "--control-register: not a register (a decimal number or one letter): 'x1'"},
        {{"--pty", "--trace", "100,A"}, "--trace: not a code address: 'A'"},
        {{"--pty", "--registers", "/nonexistent/regs.txt"}, "--registers: cannot read '/nonexistent/regs.txt'"},
    };
    for (const auto& [args, message] : cases) {
        SimOptions options;
        std::string error;
        EXPECT_FALSE(ParseOptions(args, options, error)) << message;
        EXPECT_EQ(error, message);
    }
    SimOptions options;
    std::string error;
    // --help alone passes even with neither --tcp nor --pty.
    EXPECT_TRUE(ParseOptions({"--help"}, options, error)) << "help needs no transport";
}

TEST(MeterSimOptions, RegisterLines)
{
    std::map<std::string, std::string> registers;
    std::string error;
    // Covers a comment, CRLF line ends, a blank line, a value with outer blanks and an '=' inside
    // it, and an empty value.
    ASSERT_TRUE(ParseRegisterLines("# meter profile\r\n5=123\r\n\r\nA= two words, a=sign \nb=\n", registers, error))
        << error;
    EXPECT_EQ(registers, (std::map<std::string, std::string>{{"5", "123"}, {"A", " two words, a=sign "}, {"b", ""}}));
    EXPECT_FALSE(ParseRegisterLines("5=1\n\nnot a register=2\n", registers, error));
    EXPECT_EQ(error, "line 3: expected REGISTER=VALUE: 'not a register=2'");
}

TEST(MeterSimOptions, RegisterFileThenSetOverrides)
{
    const std::string path = ::testing::TempDir() + "meter-sim-registers.txt";
    std::ofstream(path) << "5=from file\n6=kept\n";
    const SimOptions o = Parsed({"--registers", path, "--set", "5=from flag", "--pty"});
    // The file is removed before checking, since its contents were already copied into the
    // options.
    std::remove(path.c_str());
    EXPECT_EQ(o.config.registers.at("5"), "from flag");
    EXPECT_EQ(o.config.registers.at("6"), "kept");
    MeterCore core(o.config);
    // A core built from the parsed config answers "SR6*" with the value the file gave register 6.
    EXPECT_EQ(core.Handle("SR6*").lines, std::vector<std::string>{"kept"});
}

}  // namespace
