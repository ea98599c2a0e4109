// The tolerant comparison of a read-back with the value written.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

using namespace ulmar;

namespace {

// One row of the table: the value written, the meter's read-back, and whether DataMatches must
// accept the pair; the name also becomes the test's name.
struct MatchCase {
    const char* name;
    std::string expected;
    std::string received;
    bool matches;
};

// A single ASCII ACK byte, which the cases place alone, behind a value or before an asterisk.
const std::string kAck(1, '\x06');

// The nul case builds both strings with an explicit length of 3, because a plain literal would end
// at the embedded nul.
const MatchCase kCases[] = {
    {"identical", "4711", "4711", true},
    {"both empty", "", "", true},
    {"decimal point dropped", "15", "1.5", true},
    {"trailing asterisk", "100", "100*", true},
    {"one leading zero", "12", "012", true},
    {"two leading zeros", "12", "0012", false},
    {"capital letters before", "5", "ABC5", true},
    {"contiguous letters alone", "7", "XYZ", true},
    {"letters not contiguous", "7", "XZ", false},
    {"ACK alone", "123", kAck, true},
    {"asterisk alone", "123", "*", true},
    {"zero alone", "123", "0", true},
    {"one capital letter alone", "123", "Q", true},
    {"ACK behind the value", "20", "20" + kAck, true},
    {"ACK then asterisk", "9", kAck + "*", true},
    {"blank is not forgiven", "ABC", "ABC ", false},
    {"point in the expected value", "1.5", "15", false},
    {"only the first point goes", "123", "1.2.3", false},
    {"only the first occurrence goes", "5", "55", false},
    {"lower-case rest", "5", "abc5", false},
    {"empty expected, digits received", "", "5", false},
    {"empty expected, contiguous letters", "", "AB", true},
    {"empty expected, letters out of order", "", "OK", false},
    {"empty reply to any value", "5", "", true},
    {"rest out of order", "1", "Z01", false},
    {"nul inside the value", std::string("A\0B", 3), std::string("A\0B", 3), true},
};

// GoogleTest finds this overload, so a failing case is shown by its name rather than as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* out)
{
    *out << c.name;
}

class DataMatchesTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(DataMatchesTest, ComparesAsTheMeterMayAnswer)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(TMain::DataMatches(c.expected, c.received), c.matches);
}

// GoogleTest accepts only letters, digits and underscores in test names, so each other character
// becomes '_', e.g. "ACK alone" gives "ACK_alone".
INSTANTIATE_TEST_SUITE_P(Cases, DataMatchesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MatchCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

}  // namespace
