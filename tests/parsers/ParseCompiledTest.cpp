// The compiled-code reader fills the image the download writes and verifies register by register.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeldMemory.h"
#include "parsers/ParseCompiled.h"
#include "platform/runtime/SysUtils.h"

using namespace ulmar;
using namespace std::string_literals;

namespace {

// The one message the reader raises for every rejection: a bad line, a missing file, a folder or
// memory running out.
const std::string Failure = "TKelParseCompiled: Error parsing compiled code.";

// Gives each test its own temporary folder, removed with everything in it after the test.
class CompiledFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the trailing XXXXXX in place, so the pattern has to be a writable
        // array. ASSERT in SetUp stops the test if no folder could be made.
        char pattern[] = "/tmp/ulmar-compiled-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes in binary mode so that CR, NUL and high bytes reach the file unchanged, and returns
    // the path.
    std::string Write(const std::string& bytes, const std::string& name = "macro.cmp")
    {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Reads `bytes` as a compiled-code file into a fresh map.
    TCompiledImage Read(const std::string& bytes)
    {
        // The reader does all its work in the constructor, so the image is filled once the reader
        // exists.
        TCompiledImage image;
        TKelParseCompiled reader(Write(bytes), image);
        return image;
    }

    std::string dir_;
};

using Image = std::vector<std::pair<std::string, std::string>>;

// Copies the image into a vector so that comparisons check the order as well as the content.
Image Entries(const TCompiledImage& image)
{
    return Image(image.begin(), image.end());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accepted lines

namespace {

// file is the file's bytes; image is the expected image, listed in key order.
struct AcceptCase {
    const char* name;
    std::string file;
    Image image;  // in key order
};

void PrintTo(const AcceptCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseCompiledAccept : public CompiledFile, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(ParseCompiledAccept, Reads)
{
    EXPECT_EQ(Entries(Read(GetParam().file)), GetParam().image);
}

// Cases: a label starts consecutive registers, one per value. Commas or blanks separate bare
// values, while quoted values keep their blanks. An empty quote stores a single quote, and a comma
// right after a closing quote joins the next value. A blank after the colon stores one NUL.
// Leading zeros leave the label. A letter label keeps only its first letter and its first quoted
// text, or "0" if it has none. CODEGEN and // lines store nothing, and a NUL ends the file.
INSTANTIATE_TEST_SUITE_P(Table, ParseCompiledAccept,
    ::testing::Values(
        AcceptCase{"CommaList", "100: 5, 6, 70", {{"100", "5"}, {"101", "6"}, {"102", "70"}}},
        AcceptCase{"LeadingZerosDropped", "0100: 7", {{"100", "7"}}},
        AcceptCase{"BareThenQuoted", "200: 5,\"AB\"", {{"200", "5"}, {"201", "AB"}}},
        AcceptCase{"QuotedKeepBlanks", "300: \"A B\" \"CD\"", {{"300", "A B"}, {"301", "CD"}}},
        AcceptCase{"CommaAfterQuoteJoinsNextValue", "310: \"AB\",\"CD\"",
            {{"310", "AB"}, {"311", ",\"CD\""}}},
        AcceptCase{"EmptyQuotedTextIsOneQuote", "400: \"\"", {{"400", "\""}}},
        AcceptCase{"BlankAfterColonIsOneNul", "410: ", {{"410", "\0"s}}},
        AcceptCase{"LabelAndColonAlone", "420:", {}},
        AcceptCase{"LabelAlone", "420", {}},
        AcceptCase{"CommaAfterBlankIsAValue", "500: 5 , 66", {{"500", "5"}, {"501", ","}, {"502", "66"}}},
        AcceptCase{"BlanksSeparateBareValues", "510: 1 2\t3", {{"510", "1"}, {"511", "2"}, {"512", "3"}}},
        AcceptCase{"NoBlankAfterColon", "520:9,8", {{"520", "9"}, {"521", "8"}}},
        AcceptCase{"BlankEndsLabel", "530 4", {{"530", "4"}}},
        AcceptCase{"LeadingWhiteBeforeLabel", "  \t540: 4", {{"540", "4"}}},
        // The last value of one character right after its comma is read too.
        AcceptCase{"LastValueOfOneCharacter", "100: 1,2", {{"100", "1"}, {"101", "2"}}},
        AcceptCase{"LastValueAfterBlank", "100: 1, 2", {{"100", "1"}, {"101", "2"}}},
        AcceptCase{"LastValueOfTwoCharacters", "100: 1,23", {{"100", "1"}, {"101", "23"}}},
        AcceptCase{"TrailingCommaAddsNothing", "100: 5,", {{"100", "5"}}},
        AcceptCase{"TrailingBlankAddsNothing", "100: 5 ", {{"100", "5"}}},
        // White space after the last separator still opens a value: one NUL.
        AcceptCase{"BlankAfterTrailingComma", "100: 5, ", {{"100", "5"}, {"101", "\0"s}}},
        AcceptCase{"UnterminatedQuote", "600: \"ab, c", {{"600", "ab, c"}}},
        AcceptCase{"UpperHalfBytesPassThrough", "610: \xE9t\xE9 \"\xA0\xFF\"",
            {{"610", "\xE9t\xE9"}, {"611", "\xA0\xFF"}}},
        AcceptCase{"NamedRecord", "A: \"Hello\"", {{"A", "Hello"}}},
        AcceptCase{"NamedRecordKeepsFirstLetter", "Name: \"x\"", {{"N", "x"}}},
        AcceptCase{"NamedRecordWithoutQuoteIsZero", "B: 12", {{"B", "0"}}},
        AcceptCase{"NamedRecordIgnoresRest", "C: \"one\" \"two\", 3", {{"C", "one"}}},
        AcceptCase{"NamedRecordEmptyQuote", "D: \"\"", {{"D", "\""}}},
        AcceptCase{"NamedRecordBlanksAndCommas", "E \"a, b c\"", {{"E", "a, b c"}}},
        AcceptCase{"LetterCaseKept", "B: \"up\"\nb: \"low\"", {{"B", "up"}, {"b", "low"}}},
        AcceptCase{"NamedLabelAlone", "F:", {}},
        AcceptCase{"CodegenUpper", "CODEGEN: 3", {}},
        AcceptCase{"CodegenLower", "codegen: 3", {}},
        AcceptCase{"CodegenMixedWithoutColon", "CoDeGeN 3 and more", {}},
        AcceptCase{"Comment", "// comment", {}},
        AcceptCase{"CommentWithColon", "//: x", {}},
        AcceptCase{"CommentAlone", "//", {}},
        // Any label alone on its line is passed over before its kind is looked at.
        AcceptCase{"JoinedCommentAlone", "//comment", {}},
        AcceptCase{"BadLabelsAlone", "12a\n-5:\n_x", {}},
        AcceptCase{"EmptyAndWhiteLines", "\n   \n\t\r\n", {}},
        AcceptCase{"EmptyFile", "", {}},
        AcceptCase{"LaterLineReplaces", "10: 1, 2\n11: 9", {{"10", "1"}, {"11", "9"}}},
        AcceptCase{"LastRegisterOfRange", "2147483647: 1", {{"2147483647", "1"}}},
        AcceptCase{"MixedLineBreaks", "CODEGEN: 1\r\n1: 1\r2: 2\n// x\r\n3: 3",
            {{"1", "1"}, {"2", "2"}, {"3", "3"}}},
        AcceptCase{"NulEndsFile", "1: 1\n2: 2\0\n3: 3"s, {{"1", "1"}, {"2", "2"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompiledFile, WalksKeysInByteOrder)
{
    // Keys are ordered by their bytes, not by number: "100" comes before "20", which comes before
    // "3", and digits come before letters.
    const TCompiledImage image = Read("20: a\n100: b\nA: \"c\"\n3: d");
    std::vector<std::string> keys;
    for (const auto& entry : image) keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"100", "20", "3", "A"}));
}

// Registers of every digit count, from 0 to the top of the range, in an order that gives many
// runs, with letters among them and keys given again and again: the image holds each key once,
// with the value of the line read last, in the order of the key texts.
TEST_F(CompiledFile, ManyLinesInAnyOrderGiveTheLastValueOfEachKeyInByteOrder)
{
    // Starting registers at each digit-count boundary, up to 2147483640 near the top of the 32-bit
    // range.
    const std::vector<int64_t> starts = {0, 1, 7, 9, 10, 99, 100, 999, 1000, 4095, 65535, 99999, 100000, 999999,
        1000000, 9999999, 10000000, 99999999, 100000000, 999999999, 1000000000, 2147483640};
    // Uses the image's own key comparison, so the expected order matches the byte order.
    std::map<std::string, std::string, CompiledKeyLess> expected;
    std::string file;
    // A fixed seed makes the 400 lines the same on every run.
    uint32_t random = 12345;
    for (int line = 0; line < 400; ++line) {
        // Unsigned arithmetic wraps modulo 2^32, so the generator never overflows into undefined
        // behaviour.
        random = random * 1103515245u + 12345u;
        if (line % 9 == 4) {
            const char letter = static_cast<char>((random >> 8) % 2 ? 'A' + (random >> 12) % 26 : 'a' + (random >> 12) % 26);
            const std::string value = "n" + std::to_string(line);
            file += std::string(1, letter) + ": \"" + value + "\"\n";
            expected[std::string(1, letter)] = value;
            continue;
        }
        // Start plus an offset of 0 to 4: for example 2147483640 + 4 gives 2147483644, which
        // leaves room for three values.
        const int64_t first = starts[(random >> 8) % starts.size()] + (random >> 20) % 5;
        const int count = 1 + static_cast<int>((random >> 16) % 4);
        file += std::to_string(first) + ":";
        // Stops at 2147483647, because a value past it would make the reader reject the whole
        // file.
        for (int v = 0; v < count && first + v <= 2147483647; ++v) {
            const std::string value = std::to_string(line) + "." + std::to_string(v);
            file += " " + value;
            // Later lines overwrite earlier ones, just as the reader keeps the last value read for
            // a key.
            expected[std::to_string(first + v)] = value;
        }
        file += "\n";
    }
    EXPECT_EQ(Entries(Read(file)), Image(expected.begin(), expected.end()));
}

// A few runs of ascending keys, merged at once: equal keys in different runs, a run that ends
// first, letters after every register, and the largest register.
TEST_F(CompiledFile, FewRunsMergeInByteOrderWithTheLastValueOfAKey)
{
    const struct {
        const char* name;
        std::string file;
        Image image;
    } cases[] = {
        {"EqualKeysInTwoRuns", "100: a\n20: b\n100: c\n", {{"100", "c"}, {"20", "b"}}},
        {"EqualKeysInThreeRuns", "5: a\n4: b\n5: c\n3: d\n5: e\n", {{"3", "d"}, {"4", "b"}, {"5", "e"}}},
        {"DigitCountsInterleave", "9: a, b, c\n", {{"10", "b"}, {"11", "c"}, {"9", "a"}}},
        {"ShortRunEndsFirst", "2: a, b\n1: c\n", {{"1", "c"}, {"2", "a"}, {"3", "b"}}},
        {"LettersAfterRegisters", "B: \"x\"\n7: a\nA: \"y\"\n2147483647: z\n",
         {{"2147483647", "z"}, {"7", "a"}, {"A", "y"}, {"B", "x"}}},
        {"SameKeyInOneLine", "0: a\n0: b, c\n0: d\n", {{"0", "d"}, {"1", "c"}}},
    };
    // Each case gets its own trace so that a failure names the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Entries(Read(c.file)), c.image);
    }
}

TEST(CompiledImageEntries, GivenInAnyOrderAreHeldInKeyOrderWithTheLastValueOfAKey)
{
    // Built from an initializer list: the duplicate "20" keeps its later value "c", the empty key
    // sorts first and the high byte sorts last.
    TCompiledImage image = {{"20", "a"}, {"\xE9", "hi"}, {"100", "b"}, {"20", "c"}, {"", "empty"}, {"Key", "k"}};
    EXPECT_EQ(Entries(image), (Image{{"", "empty"}, {"100", "b"}, {"20", "c"}, {"Key", "k"}, {"\xE9", "hi"}}));
    EXPECT_EQ(image.size(), 5u);
    EXPECT_EQ(image.at("20"), "c");
    EXPECT_EQ(image.find("20")->second, "c");
    EXPECT_EQ(image.count("Key"), 1u);
    // Lookup needs the exact key: "2" and "200" are not found, although one is a prefix of "20"
    // and the other starts with it.
    EXPECT_EQ(image.find("2"), image.end());
    EXPECT_EQ(image.find("200"), image.end());
    EXPECT_EQ(image.count("K"), 0u);
    // at throws std::out_of_range for a missing key.
    EXPECT_THROW(image.at("3"), std::out_of_range);
    EXPECT_NE(image, (TCompiledImage{{"20", "c"}}));
    TCompiledImage other;
    other.swap(image);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(other.at("100"), "b");
    other.clear();
    EXPECT_EQ(other, TCompiledImage());
}

TEST(CompiledKeyOrder, ComparesUnsignedBytesPrefixFirst)
{
    // Bytes compare as unsigned, so 0x80 and above sort after 0x7F and after the letters, and a
    // key sorts before any longer key it begins.
    const CompiledKeyLess less;
    const std::vector<std::string> ascending = {"", "1", "100", "2", "20", "3", "A", "AB", "B", "a",
        "b", "\x7F", "\x80", "\xE9", "\xFF", "\xFF\x01"};
    for (size_t i = 0; i + 1 < ascending.size(); ++i) {
        EXPECT_TRUE(less(ascending[i], ascending[i + 1])) << i;
        EXPECT_FALSE(less(ascending[i + 1], ascending[i])) << i;
        EXPECT_FALSE(less(ascending[i], ascending[i])) << i;
    }
    // An embedded NUL compares as the byte 0, not as the end of the key.
    EXPECT_TRUE(less("a\0"s, "a\x01"s));
    EXPECT_TRUE(less("a"s, "a\0"s));
}

// ---------------------------------------------------------------------------------------------
// The 255-character window after the label

TEST_F(CompiledFile, ValueRunningPastWindowIsCut)
{
    // The window holds the blank after the colon and 254 characters.
    const TCompiledImage image = Read("7: " + std::string(300, 'x'));
    // After "7:" the window holds the blank and 254 characters, so 300 x's become one value of
    // 254.
    ASSERT_EQ(image.size(), 1u);
    EXPECT_EQ(image.at("7"), std::string(254, 'x'));
}

TEST_F(CompiledFile, ValuesBeyondWindowAreLost)
{
    std::string list;
    // 100 copies of "ab," make 300 characters, more than the window holds.
    for (int i = 0; i < 100; ++i) list += "ab,";
    // 254 characters of the list fit: 84 "ab," and one "ab".
    const TCompiledImage image = Read("1: " + list);
    // 84 times 3 = 252 characters, plus "ab" makes 254, so registers 1 to 85 are filled and the
    // last one holds "ab".
    EXPECT_EQ(image.size(), 85u);
    EXPECT_EQ(image.at("85"), "ab");
    EXPECT_EQ(image.count("86"), 0u);
}

TEST_F(CompiledFile, WindowCutsInsideLastValue)
{
    // 250 y's and a comma take 251 of the 254 characters, so only 3 z's are left for register 8.
    const TCompiledImage image = Read("7: " + std::string(250, 'y') + ",zzzzzz");
    EXPECT_EQ(Entries(image), (Image{{"7", std::string(250, 'y')}, {"8", "zzz"}}));
}

TEST_F(CompiledFile, WindowAppliesToNamedRecords)
{
    // The blank and the opening quote use two of the 255 places, leaving 253 characters of text.
    const TCompiledImage image = Read("T: \"" + std::string(300, 't') + "\"");
    EXPECT_EQ(image.at("T"), std::string(253, 't'));
}

// ---------------------------------------------------------------------------------------------
// Rejected files

namespace {

// file is a bad line, put between good lines.
struct RejectCase {
    const char* name;
    std::string file;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class ParseCompiledReject : public CompiledFile, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(ParseCompiledReject, RejectsWholeFileAndKeepsTarget)
{
    TCompiledImage image = {{"1", "old"}, {"A", "kept"}};
    const TCompiledImage before = image;
    // Good lines before the bad one are discarded with the reader.
    const std::string path = Write("900: 1, 2\nZ: \"z\"\n" + GetParam().file + "\n901: 3");
    try {
        TKelParseCompiled reader(path, image);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, Failure);
    }
    EXPECT_EQ(image, before);
}

// Cases: a label must be a decimal integer or start with a letter; a sign, an underscore, a quote,
// a high byte or a single slash is rejected. A // joined to more text on the line is rejected.
// CODEGEN needs a 32-bit integer after it. Labels and registers stay at or below 2147483647, so
// "2147483647: 1, 2" fails at its second value.
INSTANTIATE_TEST_SUITE_P(Table, ParseCompiledReject,
    ::testing::Values(RejectCase{"CommentJoined", "//comment and more"},
        RejectCase{"CommentJoinedWithColon", "//x: 1"},
        RejectCase{"DigitLedNotInteger", "12a: 5"},
        RejectCase{"Sign", "-5: 1"},
        RejectCase{"PlusSign", "+5: 1"},
        RejectCase{"Underscore", "_x: 1"},
        RejectCase{"Quote", "\"A\": 1"},
        RejectCase{"UpperHalfLabel", "\xC4: \"x\""},
        RejectCase{"SingleSlash", "/ x"},
        RejectCase{"CodegenNotInteger", "CODEGEN: x"},
        RejectCase{"CodegenColonOnly", "CODEGEN:"},
        RejectCase{"CodegenAlone", "codegen"},
        RejectCase{"CodegenTooLarge", "CODEGEN: 2147483648"},
        RejectCase{"LabelTooLarge", "2147483648: 1"},
        // Labels are decimal: a hexadecimal form is text like any other.
        RejectCase{"HexLabel", "0x10: 1"},
        RejectCase{"HexLabelUpperX", "0X10: 1"},
        RejectCase{"HexLabelWrappingNegative", "0xFFFFFFFB: 1"},
        RejectCase{"DigitsThenLetters", "1e3: 1"},
        // Consecutive registers would run past the 32-bit range.
        RejectCase{"ListRunsPastRange", "2147483647: 1, 2"}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file raises the same message and leaves the target unchanged.
TEST_F(CompiledFile, MissingFileIsRejected)
{
    TCompiledImage image = {{"1", "old"}};
    try {
        TKelParseCompiled reader(dir_ + "/missing.cmp", image);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, Failure);
    }
    EXPECT_EQ(Entries(image), (Image{{"1", "old"}}));
}

TEST_F(CompiledFile, FolderIsRejected)
{
    TCompiledImage image = {{"1", "old"}};
    // A folder path is rejected too, and the image keeps its entry.
    EXPECT_THROW(TKelParseCompiled(dir_, image), Exception);
    EXPECT_EQ(Entries(image), (Image{{"1", "old"}}));
}

// ---------------------------------------------------------------------------------------------
// The process-wide image

TEST_F(CompiledFile, ReplacesProcessImageAsAWhole)
{
    // CompiledImage is the process-wide image that the download writes. It is filled with stale
    // keys here to show the read replaces them.
    CompiledImage = {{"5", "stale"}, {"Q", "stale"}};
    { TKelParseCompiled reader(Write("CODEGEN: 2\n// made by the compiler\n10: 1, 2\nN: \"name\""), CompiledImage); }
    // The stale keys 5 and Q are gone, so the read replaces the image rather than merging into it.
    EXPECT_EQ(Entries(CompiledImage), (Image{{"10", "1"}, {"11", "2"}, {"N", "name"}}));

    // A failed read keeps the image from the last good read.
    EXPECT_THROW(TKelParseCompiled(Write("12a: 1", "bad.cmp"), CompiledImage), Exception);
    EXPECT_EQ(Entries(CompiledImage), (Image{{"10", "1"}, {"11", "2"}, {"N", "name"}}));
    // Cleared so that later tests in the process find an empty global image.
    CompiledImage.clear();
}

TEST_F(CompiledFile, ReaderHoldsNothingAfterwards)
{
    TCompiledImage image;
    TKelParseCompiled reader(Write("1: 2\n3: 4"), image);
    // Text and Values are empty once the constructor returns.
    EXPECT_TRUE(reader.Text.empty());
    EXPECT_TRUE(reader.Values.empty());
    EXPECT_EQ(image.size(), 2u);
}

TEST(ParseCompiledLines, ReadsLinesAlreadySplit)
{
    TCompiledImage image = {{"x", "y"}};
    // This constructor takes lines already split, skips the empty one and replaces the old "x"
    // entry.
    TKelParseCompiled reader(std::vector<std::string>{"1: 5", "", "B: \"b\""}, image);
    EXPECT_EQ(Entries(image), (Image{{"1", "5"}, {"B", "b"}}));
    // A rejected line list leaves the image as the previous read left it.
    EXPECT_THROW(TKelParseCompiled(std::vector<std::string>{"-1: 5"}, image), Exception);
    EXPECT_EQ(Entries(image), (Image{{"1", "5"}, {"B", "b"}}));
}

// ---------------------------------------------------------------------------------------------
// Memory running out

// Wherever memory runs out while the reader reads, the caller gets the reader's own message, never
// std::bad_alloc, and the target keeps what it held: the reader lets go of its partial work
// before it builds the message.
TEST_F(CompiledFile, MemoryRunningOutGivesTheReadersMessage)
{
    // 60 lines of four values each (1, 22, a quoted text and 4) plus a named record make 241
    // entries, with CRLF line breaks.
    std::string file = "CODEGEN: 1\r\n";
    for (int line = 0; line < 60; ++line)
        file += std::to_string(1000 + 4 * line) + ": 1, 22 \"a quoted text longer than a short one\" 4\r\n";
    file += "A: \"named record\"\r\n";
    const std::string path = Write(file);
    const TCompiledImage before = {{"1", "old"}, {"Z", "kept"}};

    int refusals = 0;
    // The limit grows by 64 plus a 32nd of itself (64, 130, 198, ...) until a read succeeds, so
    // allocations fail at many points along the read.
    for (size_t limit = 64;; limit += 64 + limit / 32) {
        SCOPED_TRACE(limit);
        TCompiledImage image = before;
        std::string message;
        // Reserved before the limit applies, so copying the message needs no new allocation.
        message.reserve(Failure.size() + 1);
        bool accepted = false;
        bool escaped = false;
        bool refused = false;
        {
            test::AllocationLimit memory(limit);
            try {
                TKelParseCompiled reader(path, image);
                accepted = true;
            } catch (const Exception& e) {
                message.assign(e.Message);
            } catch (const std::bad_alloc&) {
                escaped = true;
            }
            // Read while the limit is still in scope, before the closing brace ends it.
            refused = memory.Refused();
        }
        // No std::bad_alloc may reach the caller at any limit.
        ASSERT_FALSE(escaped);
        // The first limit at which the read completes ends the loop; the full image has all 241
        // entries.
        if (accepted) {
            EXPECT_EQ(image.size(), 60u * 4u + 1u);
            break;
        }
        // A failed run must come from a refused allocation, give the reader's message and leave
        // the image equal to before.
        ASSERT_TRUE(refused);
        EXPECT_EQ(message, Failure);
        EXPECT_EQ(image, before);
        ++refusals;
    }
    // More than ten failed limits show that allocations failed at many stages of the read, not
    // only at one.
    EXPECT_GT(refusals, 10);
}
