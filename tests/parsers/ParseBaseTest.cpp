// The scanner's rules on white space, delimiters and the end of the text, and the one line
// reader, decide what every file format accepts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parsers/ParseBase.h"
#include "parsers/TextLines.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;
using namespace std::string_literals;

namespace {

// A scanner on `text`, advanced `steps` times with NextChar.
TKelParse ScannerOn(const std::string& text, int steps = 1)
{
    // StartText does not load Current, so the single default step puts Current on the first
    // character; Position then counts NextChar calls, so "ab" with steps 2 stands on 'b' at
    // Position 2.
    TKelParse p;
    p.StartText(text);
    for (int i = 0; i < steps; ++i) p.NextChar();
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State and stepping

TEST(ParseBaseState, NewScannerIsEmpty)
{
    const TKelParse p;
    EXPECT_EQ(p.Position, 0);
    EXPECT_EQ(p.Length, 0);
    EXPECT_EQ(p.Current, '\0');
    EXPECT_EQ(p.Source, "");
    EXPECT_EQ(p.Token, "");
}

TEST(ParseBaseState, StartingATextKeepsCurrentUntilFirstNextChar)
{
    TKelParse p = ScannerOn("xy", 2);
    ASSERT_EQ(p.Current, 'y');
    // Position and Length are reset for the new text, but Current keeps the old 'y' until the next
    // NextChar loads 'a'.
    p.StartText("abc");
    EXPECT_EQ(p.Position, 0);
    EXPECT_EQ(p.Length, 3);
    EXPECT_EQ(p.Current, 'y');
    p.NextChar();
    EXPECT_EQ(p.Current, 'a');
}

TEST(ParseBaseState, NextCharPastEndGivesNulWhilePositionGrows)
{
    TKelParse p = ScannerOn("ab", 2);
    EXPECT_EQ(p.Current, 'b');
    // Past the end, each step still raises Position (3, 4, 5, 6 for "ab") and Current stays NUL;
    // SkipWhite then does not move, because NUL is not white space.
    for (int expected = 3; expected <= 6; ++expected) {
        p.NextChar();
        EXPECT_EQ(p.Position, expected);
        EXPECT_EQ(p.Current, '\0');
    }
    p.SkipWhite();
    EXPECT_EQ(p.Position, 6);
    EXPECT_EQ(p.Current, '\0');
}

TEST(ParseBaseState, NulInsideTextIsAnOrdinaryCharacter)
{
    // The end of the text comes from Length, not from a NUL, so stepping over the embedded NUL
    // reaches 'b'.
    TKelParse p = ScannerOn("a\0b"s, 2);
    EXPECT_EQ(p.Length, 3);
    EXPECT_EQ(p.Current, '\0');
    p.NextChar();
    EXPECT_EQ(p.Current, 'b');
}

TEST(ParseBaseState, SkipWhiteStopsOnFirstOtherCharacter)
{
    // The six white characters take Positions 1 to 6, so 'x' is reached at Position 7.
    TKelParse p = ScannerOn(" \t\r\n\v\fx ");
    p.SkipWhite();
    EXPECT_EQ(p.Current, 'x');
    EXPECT_EQ(p.Position, 7);
}

// ---------------------------------------------------------------------------------------------
// Character classes

namespace {

struct ClassCase {
    unsigned char c;
    bool white;
    bool digit;
    bool letter;
};

// The case prints as its byte value, which keeps control bytes and upper-half bytes readable in
// test names.
void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << int(c.c);
}

}  // namespace

class ParseBaseClasses : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ParseBaseClasses, Classify)
{
    const ClassCase& k = GetParam();
    // Where char is signed, the cast makes upper-half bytes negative, which is exactly the input
    // the table's upper half checks.
    const char c = static_cast<char>(k.c);
    EXPECT_EQ(TKelParse::IsWhite(c), k.white) << int(k.c);
    EXPECT_EQ(TKelParse::IsDigit(c), k.digit) << int(k.c);
    EXPECT_EQ(TKelParse::IsLetter(c), k.letter) << int(k.c);
}

// Each range is tested at its ends and at the bytes just outside it: '/' and ':' around the
// digits, '@', '[', '`' and '{' around the letters, and 0x08 and 0x0E on either side of tab to
// carriage return.
INSTANTIATE_TEST_SUITE_P(Table, ParseBaseClasses,
    ::testing::Values(
        ClassCase{' ', true, false, false}, ClassCase{'\t', true, false, false},
        ClassCase{'\n', true, false, false}, ClassCase{'\v', true, false, false},
        ClassCase{'\f', true, false, false}, ClassCase{'\r', true, false, false},
        ClassCase{0x00, false, false, false}, ClassCase{0x08, false, false, false},
        ClassCase{0x0E, false, false, false}, ClassCase{0x1F, false, false, false},
        ClassCase{'0', false, true, false}, ClassCase{'9', false, true, false},
        ClassCase{'/', false, false, false}, ClassCase{':', false, false, false},
        ClassCase{'A', false, false, true}, ClassCase{'Z', false, false, true},
        ClassCase{'a', false, false, true}, ClassCase{'z', false, false, true},
        ClassCase{'@', false, false, false}, ClassCase{'[', false, false, false},
        ClassCase{'`', false, false, false}, ClassCase{'{', false, false, false},
        ClassCase{'_', false, false, false},
        // Bytes of the upper half are never white space, digits or letters: 0x85 and 0xA0 are
        // white space in some encodings, 0xB2 and 0xB9 are superscript digits, 0xC0 a letter.
        ClassCase{0x80, false, false, false}, ClassCase{0x85, false, false, false},
        ClassCase{0xA0, false, false, false}, ClassCase{0xB2, false, false, false},
        ClassCase{0xB9, false, false, false}, ClassCase{0xC0, false, false, false},
        ClassCase{0xE9, false, false, false}, ClassCase{0xFF, false, false, false}));

// ---------------------------------------------------------------------------------------------
// GetToken, GetUntil, GetNumber

namespace {

struct TokenCase {
    const char* name;
    std::string text;
    int steps;  // NextChar calls after starting the text
    char op;    // 'T' GetToken, 'U' GetUntil, 'N' GetNumber
    std::string delimiters;
    std::string token;
    char currentAfter;
};

void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseBaseTokens : public ::testing::TestWithParam<TokenCase> {};

// Each operation also stores its result in Token and leaves Current on the character that stopped
// it.
TEST_P(ParseBaseTokens, CollectsAndStopsOnStopCharacter)
{
    const TokenCase& k = GetParam();
    TKelParse p = ScannerOn(k.text, k.steps);
    std::string got;
    if (k.op == 'T') got = p.GetToken(k.delimiters);
    else if (k.op == 'U') got = p.GetUntil(k.delimiters);
    else got = p.GetNumber();
    EXPECT_EQ(got, k.token);
    EXPECT_EQ(p.Token, k.token);
    EXPECT_EQ(p.Current, k.currentAfter);
}

// The first character is taken before any stop test, so ",ab,c" gives ",ab", "x12" is read as a
// number in full, and a scanner already past the end gives a token of one NUL.
INSTANTIATE_TEST_SUITE_P(Table, ParseBaseTokens,
    ::testing::Values(
        TokenCase{"ColonStops", "abc:def", 1, 'T', ":", "abc", ':'},
        TokenCase{"LeadingWhiteSkipped", " \t abc def", 1, 'T', "", "abc", ' '},
        TokenCase{"AtEndGivesOneNul", "ab", 3, 'T', "", "\0"s, '\0'},
        TokenCase{"BlanksOnlyGiveOneNul", "   ", 1, 'T', "", "\0"s, '\0'},
        TokenCase{"BracketStopsTwoDelimiters", "ab[cd", 1, 'T', "[.", "ab", '['},
        TokenCase{"FullStopStopsTwoDelimiters", "ab.cd", 1, 'T', "[.", "ab", '.'},
        TokenCase{"BlankStopsCommaToken", "ab cd,e", 1, 'T', ",", "ab", ' '},
        TokenCase{"CommaStopsCommaToken", "ab,cd", 1, 'T', ",", "ab", ','},
        TokenCase{"FirstDelimiterIsTaken", ",ab,c", 1, 'T', ",", ",ab", ','},
        TokenCase{"NulInsideStopsToken", "ab\0cd"s, 1, 'T', "", "ab", '\0'},
        TokenCase{"UpperHalfBytesPassThrough", "\xA0x\xFF\x85 y", 1, 'T', "", "\xA0x\xFF\x85", ' '},
        TokenCase{"UntilKeepsBlanks", "ab cd\"ef", 1, 'U', "\"", "ab cd", '"'},
        TokenCase{"UntilTakesFirstQuote", "\"ab\"cd", 1, 'U', "\"", "\"ab", '"'},
        TokenCase{"UntilDoesNotSkipWhite", "  ab\"", 1, 'U', "\"", "  ab", '"'},
        TokenCase{"UntilRunsToEnd", "ab cd", 1, 'U', "\"", "ab cd", '\0'},
        TokenCase{"UntilAtEndGivesOneNul", "a", 2, 'U', "\"", "\0"s, '\0'},
        TokenCase{"NumberStopsAtLetter", "12ab", 1, 'N', "", "12", 'a'},
        TokenCase{"NumberTakesFirstCharacter", "x12", 1, 'N', "", "x12", '\0'},
        TokenCase{"NumberSkipsWhite", "  345 6", 1, 'N', "", "345", ' '},
        TokenCase{"NumberStopsAtUpperHalfDigitLookalike", "7\xB2", 1, 'N', "", "7", '\xB2'},
        TokenCase{"NumberAtEndGivesOneNul", "", 1, 'N', "", "\0"s, '\0'}),
    [](const auto& info) { return std::string(info.param.name); });

// GetToken leaves the scanner on the delimiter, so one NextChar is needed to step over ':' before
// the next token can start on 'd'.
TEST(ParseBaseTokens, TokenThenStepThenNextToken)
{
    TKelParse p = ScannerOn("abc:def");
    EXPECT_EQ(p.GetToken(":"), "abc");
    EXPECT_EQ(p.Current, ':');
    p.NextChar();
    EXPECT_EQ(p.GetToken(""), "def");
    EXPECT_EQ(p.Current, '\0');
}

// Every byte value as the character after "a", against every kind of delimiter set: the token
// stops exactly on white space, NUL and the set's own bytes (upper-half bytes included), and
// the scanner stands on the stopping character, or past the end when none came.
TEST(ParseBaseTokens, EveryByteStopsExactlyWhereTheRuleSays)
{
    const std::string sets[] = {"", ",", "\"", ".]", "[", "_", "\xFF\x80", " x", "\0z"s, "\x85\xA0"};
    for (const std::string& delimiters : sets) {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            SCOPED_TRACE("delimiters \"" + delimiters + "\" byte " + std::to_string(b));
            const bool inSet = delimiters.find(c) != std::string::npos;
            const std::string text = "a"s + c + "b";
            TKelParse token = ScannerOn(text);
            // GetToken stops on white space, NUL or a byte of the set, while GetUntil stops only
            // on NUL or the set; in the three-byte text, stopping on the second byte leaves
            // Position 2, and running on leaves Position 4, one step past 'b'.
            const bool tokenStops = TKelParse::IsWhite(c) || c == '\0' || inSet;
            EXPECT_EQ(token.GetToken(delimiters), tokenStops ? "a" : text);
            EXPECT_EQ(token.Current, tokenStops ? c : '\0');
            EXPECT_EQ(token.Position, tokenStops ? 2 : 4);
            TKelParse until = ScannerOn(text);
            const bool untilStops = c == '\0' || inSet;
            EXPECT_EQ(until.GetUntil(delimiters), untilStops ? "a" : text);
            EXPECT_EQ(until.Current, untilStops ? c : '\0');
            EXPECT_EQ(until.Position, untilStops ? 2 : 4);
        }
    }
}

// The edges of a token: the first character is taken whatever it is, the end of the text stops
// it with Position one past the last character, and a long token is taken whole.
TEST(ParseBaseTokens, TokenEdges)
{
    // Each case also fixes Position. For "EmptyText", the first step gives Position 1 on NUL; that
    // NUL is taken as the first character, and the next step to Position 2 stops the token.
    const std::string longToken(100000, 'x');
    const struct {
        const char* name;
        std::string text;
        int steps;
        char op;
        std::string delimiters;
        std::string token;
        char currentAfter;
        int32_t positionAfter;
    } cases[] = {
        {"DelimiterFirstIsTaken", ",,a", 1, 'T', ",", ",", ',', 2},
        {"QuoteFirstIsTakenByUntil", "\"\"a", 1, 'U', "\"", "\"", '"', 2},
        {"WhiteFirstIsTakenByUntil", " a\"", 1, 'U', "\"", " a", '"', 3},
        {"NulFirstIsTakenByUntil", "\0a\""s, 1, 'U', "\"", "\0a"s, '"', 3},
        {"NulFirstIsTaken", "\0a"s, 1, 'T', "", "\0a"s, '\0', 3},
        {"OneCharacterText", "a", 1, 'T', "", "a", '\0', 2},
        {"EmptyText", "", 1, 'T', "", "\0"s, '\0', 2},
        {"BeforeFirstStep", "ab", 0, 'U', "", "\0ab"s, '\0', 3},
        {"FarPastTheEnd", "ab", 5, 'T', "", "\0"s, '\0', 6},
        {"FarPastTheEndUntil", "ab", 5, 'U', "", "\0"s, '\0', 6},
        {"WhiteToTheEnd", "a \t\r\n\v\f", 2, 'T', "", "\0"s, '\0', 9},
        {"LongTokenWhole", longToken + ",", 1, 'T', ",", longToken, ',', 100001},
        {"LongUntilWhole", longToken, 1, 'U', "\"", longToken, '\0', 100001},
    };
    // "BeforeFirstStep" takes the new scanner's NUL as its first character, giving "\0ab" at
    // Position 3; "WhiteToTheEnd" skips from Position 2 to the past-end NUL at 8, takes it, and
    // stops at 9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TKelParse p = ScannerOn(c.text, c.steps);
        const std::string got = c.op == 'T' ? p.GetToken(c.delimiters) : p.GetUntil(c.delimiters);
        EXPECT_EQ(got, c.token);
        EXPECT_EQ(p.Token, c.token);
        EXPECT_EQ(p.Current, c.currentAfter);
        EXPECT_EQ(p.Position, c.positionAfter);
    }
}

// ---------------------------------------------------------------------------------------------
// Escapes

namespace {

struct EscapeCase {
    const char* name;
    std::string text;  // starts with the backslash
    char current;
};

void PrintTo(const EscapeCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseBaseEscape : public ::testing::TestWithParam<EscapeCase> {};

// The test expects 'n' to become a line feed and 'r' a carriage return, with any other letter, a
// backslash, or the end giving NUL; the scanner stays on the escaped character at Position 2
// rather than passing it.
TEST_P(ParseBaseEscape, TranslatesAndStaysOnEscapedLetter)
{
    TKelParse p = ScannerOn(GetParam().text);
    ASSERT_EQ(p.Current, '\\');
    p.TranslateEscape();
    EXPECT_EQ(p.Current, GetParam().current);
    EXPECT_EQ(p.Position, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseBaseEscape,
    ::testing::Values(EscapeCase{"LetterN", "\\nx", '\n'}, EscapeCase{"LetterR", "\\rx", '\r'},
        EscapeCase{"UpperN", "\\N", '\0'}, EscapeCase{"LetterT", "\\tx", '\0'},
        EscapeCase{"Backslash", "\\\\x", '\0'}, EscapeCase{"AtEnd", "\\", '\0'}),
    [](const auto& info) { return std::string(info.param.name); });

// A piece ends just after the translated line feed, with the scanner still on the 'n', so the next
// call goes on from there.
TEST(ParseBaseEscapedLine, LineBreakEndsPieceAndNextCallGoesOn)
{
    TKelParse p = ScannerOn("ab\\ncd");
    EXPECT_EQ(p.GetEscapedLine(), "ab\n");
    EXPECT_EQ(p.Position, 4);  // on the escaped n
    EXPECT_EQ(p.GetEscapedLine(), "cd");
    // Token still holds the new scanner's empty value, because pieces are only returned.
    EXPECT_EQ(p.Token, "");  // pieces leave the token alone
}

// The next piece skips leading white space just as the first one does, so the blanks after the
// line feed disappear.
TEST(ParseBaseEscapedLine, BlanksAfterLineBreakAreDropped)
{
    TKelParse p = ScannerOn("ab\\n   cd");
    EXPECT_EQ(p.GetEscapedLine(), "ab\n");
    EXPECT_EQ(p.GetEscapedLine(), "cd");
}

namespace {

struct EscapedLineCase {
    const char* name;
    std::string text;
    std::string piece;
};

void PrintTo(const EscapedLineCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseBaseEscapedPiece : public ::testing::TestWithParam<EscapedLineCase> {};

TEST_P(ParseBaseEscapedPiece, OnePiece)
{
    TKelParse p = ScannerOn(GetParam().text);
    EXPECT_EQ(p.GetEscapedLine(), GetParam().piece);
}

// An unknown escape or a backslash at the end puts a NUL inside the piece without ending it; an
// empty text gives one NUL, as GetToken does.
INSTANTIATE_TEST_SUITE_P(Table, ParseBaseEscapedPiece,
    ::testing::Values(EscapedLineCase{"UnknownEscapeGivesNul", "ab\\tcd", "ab\0cd"s},
        EscapedLineCase{"CarriageReturnStaysInside", "ab\\rcd", "ab\rcd"},
        EscapedLineCase{"BackslashAtEndGivesNul", "ab\\", "ab\0"s},
        EscapedLineCase{"LeadingWhiteSkipped", "  \tab", "ab"},
        EscapedLineCase{"EmptyTextGivesOneNul", "", "\0"s},
        EscapedLineCase{"UpperHalfPassesThrough", "\xE9\xFF", "\xE9\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

struct IsNumberCase {
    std::string text;
    bool number;
};

void PrintTo(const IsNumberCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

}  // namespace

class ParseBaseIsNumber : public ::testing::TestWithParam<IsNumberCase> {};

// IsNumber also stores its argument as Source, replacing the scanner's text; the test expects
// digits only, with no sign and no blanks, at any length, since 20 digits still count.
TEST_P(ParseBaseIsNumber, DigitsOnly)
{
    TKelParse p;
    EXPECT_EQ(p.IsNumber(GetParam().text), GetParam().number) << GetParam().text;
    EXPECT_EQ(p.Source, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseBaseIsNumber,
    ::testing::Values(IsNumberCase{"", false}, IsNumberCase{"007", true}, IsNumberCase{"5", true},
        IsNumberCase{"-5", false}, IsNumberCase{" 5", false}, IsNumberCase{"5 ", false},
        IsNumberCase{"12a", false}, IsNumberCase{"a12", false},
        IsNumberCase{"99999999999999999999", true}, IsNumberCase{"1\xB2", false},
        IsNumberCase{"1\0"s, false}));

namespace {

struct BaseCase {
    std::string text;
    std::string binary;
    std::string octal;
};

void PrintTo(const BaseCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.text);
}

}  // namespace

class ParseBaseToBase : public ::testing::TestWithParam<BaseCase> {};

TEST_P(ParseBaseToBase, Converts)
{
    TKelParse p;
    EXPECT_EQ(p.ToBinary(GetParam().text), GetParam().binary);
    EXPECT_EQ(p.ToOctal(GetParam().text), GetParam().octal);
}

// The test expects negative values to come back unchanged in decimal, and leading zeros to be
// dropped ("007" is 111 and 7); the largest 32-bit value gives 31 ones.
INSTANTIATE_TEST_SUITE_P(Table, ParseBaseToBase,
    ::testing::Values(BaseCase{"0", "0", "0"}, BaseCase{"1", "1", "1"}, BaseCase{"2", "10", "2"},
        BaseCase{"5", "101", "5"}, BaseCase{"7", "111", "7"}, BaseCase{"8", "1000", "10"},
        BaseCase{"64", "1000000", "100"}, BaseCase{"-3", "-3", "-3"}, BaseCase{"-9", "-9", "-9"},
        BaseCase{"007", "111", "7"},
        BaseCase{"2147483647", std::string(31, '1'), "17777777777"},
        BaseCase{"-2147483648", "-2147483648", "-2147483648"}));

class ParseBaseToBaseError : public ::testing::TestWithParam<std::string> {};

// Both bases raise the same EConvertError for text that is not a whole 32-bit integer, such as
// 2147483648, one past the largest value.
TEST_P(ParseBaseToBaseError, RaisesConversionError)
{
    TKelParse p;
    const std::string text = GetParam();
    for (int base : {2, 8}) {
        try {
            base == 2 ? p.ToBinary(text) : p.ToOctal(text);
            ADD_FAILURE() << "no error for '" << text << "' in base " << base;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + text + "' is not a valid integer value");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseBaseToBaseError,
    ::testing::Values("abc", "", "12a", "2147483648", "-2147483649", "99999999999", "1 2"));

// ---------------------------------------------------------------------------------------------
// The line reader

namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class TextLinesSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TextLinesSplit, Splits)
{
    EXPECT_EQ(SplitTextLines(GetParam().text), GetParam().lines);
}

// A walk whose callback answers false after a line sees exactly the lines up to it.
TEST_P(TextLinesSplit, AWalkStopsAtTheLineItsCallbackRefuses)
{
    // The callback returns whether the count seen is still at most last, so with lines a, b, c and
    // last 1 it returns true after a and false after b, and the walk sees {a, b}.
    const std::vector<std::string>& lines = GetParam().lines;
    for (size_t last = 0; last < lines.size(); ++last) {
        std::vector<std::string> seen;
        ForEachTextLine(GetParam().text, NulByte::EndsText, [&](const char* first, size_t length) {
            seen.emplace_back(first, length);
            return seen.size() <= last;
        });
        // The cast is needed because iterator arithmetic takes a signed difference.
        EXPECT_EQ(seen, std::vector<std::string>(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(last) + 1));
    }
}

// The cases expect CR LF to count as one break and a lone CR or LF as one each, so LF CR makes two
// breaks. A break at the very end adds no empty line, and a NUL ends the text even right after a
// CR.
INSTANTIATE_TEST_SUITE_P(Table, TextLinesSplit,
    ::testing::Values(SplitCase{"Empty", "", {}},
        SplitCase{"NoBreak", "abc", {"abc"}},
        SplitCase{"CrLf", "a\r\nb\r\nc", {"a", "b", "c"}},
        SplitCase{"LoneCr", "a\rb", {"a", "b"}},
        SplitCase{"LoneLf", "a\nb", {"a", "b"}},
        SplitCase{"LfCrIsTwoBreaks", "a\n\rb", {"a", "", "b"}},
        SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        SplitCase{"EmptyLinesKept", "a\n\n\nb", {"a", "", "", "b"}},
        SplitCase{"BreakAtEndAddsNoLine", "a\r\n", {"a"}},
        SplitCase{"LoneCrAtEnd", "a\r", {"a"}},
        SplitCase{"OnlyABreak", "\n", {""}},
        SplitCase{"BlanksKept", "  a \t\r\n", {"  a \t"}},
        SplitCase{"NulEndsText", "a\nb\0c\nd"s, {"a", "b"}},
        SplitCase{"NulFirst", "\0abc"s, {}},
        SplitCase{"NulAfterCrEndsText", "a\r\0\nb"s, {"a"}},
        SplitCase{"UpperHalfPassesThrough", "\x80\xFF\n\xA0\x85", {"\x80\xFF", "\xA0\x85"}}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Each test gets a fresh directory; mkdtemp rewrites the XXXXXX in place, so pattern then holds
// its path.
class TextLinesFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ulmar-textlines-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary written in binary mode, so the bytes go out unchanged and the
        // file is closed before the path is returned for reading.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string dir_;
};

}  // namespace

TEST_F(TextLinesFile, ReadsBytesUnchanged)
{
    std::string all;
    // All 256 byte values, including NUL, CR and LF, must come back exactly as written.
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(LoadFileBytes(Write("all.bin", all)), all);
}

TEST_F(TextLinesFile, LoadsLinesOfMixedBreaks)
{
    // The NUL ends the text, so "five" is dropped, while the upper-half byte stays in the last
    // line.
    const auto lines = LoadTextLines(Write("mixed.txt", "one\r\ntwo\rthree\nfour\xE9\0five"s));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "four\xE9"}));
}

TEST_F(TextLinesFile, EmptyFileGivesNoLines)
{
    EXPECT_TRUE(LoadTextLines(Write("empty.txt", "")).empty());
}

TEST_F(TextLinesFile, MissingFileRaises)
{
    // A missing file raises an Exception from both the byte loader and the line loader.
    EXPECT_THROW(LoadFileBytes(dir_ + "/missing.txt"), Exception);
    EXPECT_THROW(LoadTextLines(dir_ + "/missing.txt"), Exception);
}

TEST_F(TextLinesFile, FolderRaises)
{
    // A directory path is refused as well.
    EXPECT_THROW(LoadFileBytes(dir_), Exception);
}
