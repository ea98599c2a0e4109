/*
 * Checks how a line number is read from compiler message text, using two readers that take the
 * text in their constructors and leave the number in Line. TKelParseError takes the first digits
 * after the first case-sensitive "Error" and gives 0 when there is none. TKelParseErrorLine takes
 * the first digits anywhere in the text. Each reader throws Exception for a number above the
 * int32_t range, and only TKelParseError puts the text into the message.
 */
#include <gtest/gtest.h>

#include <string>

#include "parsers/ParseErrors.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

using namespace std::string_literals;

// One message and the Line expected from it.
struct LineCase {
    std::string text;
    int32_t line;
};

TEST(ParseErrorTest, LineIsTheFirstNumberAfterTheFirstError)
{
    // "ERROR 5 and error 6" gives 0 because only "Error" matches. The search runs past digits
    // before "Error", across line breaks and past an embedded NUL.
    const LineCase cases[] = {
        {"Compilation finished", 0},
        {"ERROR 5 and error 6", 0},
        {"Error in line 12", 12},
        {"Error12", 12},
        {"Error 3: undefined symbol at line 40", 3},
        {"Warning 7", 0},
        {"compile stopped: Error", 0},
        {"Error: missing symbol\r\nError at 5", 5},
        {"Line 9 Error at 4", 4},
        {"Error 0", 0},
        {"Error 2147483647", 2147483647},
        {"x\0y Error 9"s, 9},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TKelParseError(c.text).Line, c.line);
    }
}

TEST(ParseErrorTest, NumberBeyond32BitsRaisesWithTheText)
{
    // 2147483648 is one past INT32_MAX, the largest value the first test shows being accepted.
    for (const std::string text : {"Error 12345678901 here", "Error 2147483648"}) {
        SCOPED_TRACE(text);
        try {
            TKelParseError reader(text);
            ADD_FAILURE() << "no exception, Line " << reader.Line;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, "TKelParseError: Error parsing error message " + text);
        }
    }
}

TEST(ParseErrorLineTest, LineIsTheFirstNumberOfTheLine)
{
    // Leading zeros are dropped ("0042" gives 42), and a NUL ahead of the digits does not stop the
    // search.
    const LineCase cases[] = {
        {"Line 12: syntax", 12},
        {"(12) x 34", 12},
        {"7", 7},
        {"Error at 0042", 42},
        {"no digits here", 0},
        {"", 0},
        {"\0 5"s, 5},
        {"2147483647", 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TKelParseErrorLine(c.text).Line, c.line);
    }
}

TEST(ParseErrorLineTest, NumberBeyond32BitsRaisesWithoutTheText)
{
    for (const std::string text : {"Line 2147483648", "99999999999999999999 x"}) {
        SCOPED_TRACE(text);
        try {
            TKelParseErrorLine reader(text);
            ADD_FAILURE() << "no exception, Line " << reader.Line;
        } catch (const Exception& e) {
            // The message is fixed, whatever the text was.
            EXPECT_EQ(e.Message, "TKelParseError: Error parsing compiler error information.");
        }
    }
}

}  // namespace
}  // namespace ulmar
