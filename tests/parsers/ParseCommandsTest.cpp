// The link attributes every reply by parsing the command that caused it.
#include <gtest/gtest.h>

#include <string>

#include "parsers/ParseCommands.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;
using namespace std::string_literals;

// A new parser holds an empty register, both flags false and Position 0. The process-wide
// CommandParser pointer starts null.
TEST(ParseCommands, NewParserAndProcessPointer)
{
    const TKelParseCommand p;
    EXPECT_EQ(p.Register, "");
    EXPECT_FALSE(p.NumericRegister);
    EXPECT_FALSE(p.IsRead);
    EXPECT_EQ(p.Position, 0);
    EXPECT_EQ(CommandParser, nullptr);
}

namespace {

// command is parsed once; reg and numeric are the expected Register and NumericRegister.
struct ReadCase {
    const char* name;
    std::string command;
    std::string reg;
    bool numeric;
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseCommandsRead : public ::testing::TestWithParam<ReadCase> {};

// A read command sets IsRead and takes the register text after R.
TEST_P(ParseCommandsRead, TakesRegister)
{
    TKelParseCommand p;
    p.Parse(GetParam().command);
    EXPECT_TRUE(p.IsRead);
    EXPECT_EQ(p.Register, GetParam().reg);
    EXPECT_EQ(p.NumericRegister, GetParam().numeric);
}

// Cases: digits between S and R are skipped. The register runs up to '*', a blank, CR or the end.
// NumericRegister looks only at the character right after R: "1A2" counts as numeric, but in "SR
// 12*" the blank is skipped for the text and still makes it non-numeric. A star right after R
// becomes the register itself, and a bare "SR" gives a register of one NUL character.
INSTANTIATE_TEST_SUITE_P(Table, ParseCommandsRead,
    ::testing::Values(ReadCase{"Plain", "SR12*", "12", true},
        ReadCase{"NodeAddress", "S5R12*", "12", true},
        ReadCase{"LongNodeAddress", "S0042R7*", "7", true},
        ReadCase{"LetterRegister", "SRA*", "A", false},
        ReadCase{"BlankBeforeRegister", "SR 12*", "12", false},
        ReadCase{"LowerR", "Sr12*", "12", true},
        ReadCase{"NoStar", "SR12", "12", true},
        ReadCase{"StarOnly", "SR*", "*", false},
        ReadCase{"NothingAfterR", "SR", "\0"s, false},
        ReadCase{"LeadingWhite", " \t S3R1999*", "1999", true},
        ReadCase{"BlankEndsRegister", "SR12 34*", "12", true},
        ReadCase{"DigitThenLetters", "SR1A2*", "1A2", true},
        ReadCase{"UpperHalfRegister", "SR\xE9*", "\xE9", false},
        ReadCase{"CrLfEndsRegister", "SR12\r\n", "12", true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// command is a write command, in either letter case and with or without a node address.
struct WriteCase {
    const char* name;
    std::string command;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseCommandsWrite : public ::testing::TestWithParam<WriteCase> {};

// A write clears IsRead but leaves Register and NumericRegister from the last read. Both a letter
// register and a numeric one are checked.
TEST_P(ParseCommandsWrite, KeepsRegisterOfLastRead)
{
    TKelParseCommand p;
    p.Parse("SRA*");
    p.Parse(GetParam().command);
    EXPECT_FALSE(p.IsRead);
    EXPECT_EQ(p.Register, "A");
    EXPECT_FALSE(p.NumericRegister);

    p.Parse("S2R40*");
    p.Parse(GetParam().command);
    EXPECT_FALSE(p.IsRead);
    EXPECT_EQ(p.Register, "40");
    EXPECT_TRUE(p.NumericRegister);
}

// Cases: nothing after W is examined, so register lists, INIT and ERASE texts and a bare "SW" are
// all taken as writes.
INSTANTIATE_TEST_SUITE_P(Table, ParseCommandsWrite,
    ::testing::Values(WriteCase{"Register", "SW12,5*"}, WriteCase{"Init", "SW1999 INIT*"},
        WriteCase{"Erase", "SW1999 ERASE MACRO*"}, WriteCase{"NodeAddress", "S7W12,5*"},
        WriteCase{"LowerW", "Sw3,1*"}, WriteCase{"WAlone", "SW"}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// command is text the parser has to reject.
struct RejectCase {
    const char* name;
    std::string command;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseCommandsReject : public ::testing::TestWithParam<RejectCase> {};

// A rejected command throws Exception and changes no field, including IsRead, whether the last
// good parse was a read or a write.
TEST_P(ParseCommandsReject, RaisesAndKeepsFields)
{
    TKelParseCommand p;
    p.Parse("S9R77*");
    try {
        p.Parse(GetParam().command);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TKelParseCommand: Error parsing command " + GetParam().command);
    }
    EXPECT_TRUE(p.IsRead);
    EXPECT_EQ(p.Register, "77");
    EXPECT_TRUE(p.NumericRegister);

    // The same after a write: IsRead stays false.
    p.Parse("SW1,2*");
    EXPECT_THROW(p.Parse(GetParam().command), Exception);
    EXPECT_FALSE(p.IsRead);
    EXPECT_EQ(p.Register, "77");
}

// Cases: the command must begin with an uppercase S, possibly after white space, followed by node
// digits and then R or W. A blank, a NUL or a leading digit in those places, empty or blank-only
// text, a lone S, a reply line or a high byte in place of S are all rejected.
INSTANTIATE_TEST_SUITE_P(Table, ParseCommandsReject,
    ::testing::Values(RejectCase{"LowerS", "sR12*"}, RejectCase{"OtherLetter", "SX*"},
        RejectCase{"Empty", ""}, RejectCase{"BlanksOnly", "   "}, RejectCase{"SAlone", "S"},
        RejectCase{"DigitsBeforeS", "5SR12*"}, RejectCase{"BlankAfterNode", "S5 R12*"},
        RejectCase{"Reply", "12\r\n"}, RejectCase{"NulAfterS", "S\0R1*"s},
        RejectCase{"UpperHalfS", "\xD3R1*"}),
    [](const auto& info) { return std::string(info.param.name); });

// The message carries the command's bytes unchanged, including an embedded NUL and a byte above
// 0x7F, so it is not cut at the NUL.
TEST(ParseCommands, RejectionMessageKeepsWholeCommandBytes)
{
    TKelParseCommand p;
    const std::string command = "SQ\0\xFF tail"s;
    try {
        p.Parse(command);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TKelParseCommand: Error parsing command " + command);
    }
}
