/*
 * Checks the template reader, which gets its lines from a file through the constructor or from a
 * string through FromText. It fills the parallel Names and Bodies lists, with TemplateCount
 * entries. A line gives a name, then blanks, then a body that ends in "\r\n". A line with nothing
 * after its name is dropped. In the body, an escaped n becomes "\n\r\n" and the blanks after it
 * are skipped. An escaped r stays "\r", and an escaped t, an escaped backslash or a final
 * backslash each become a NUL. GetName and GetBody give "" for an index outside the list.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "parsers/ParseTemplates.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

using namespace std::string_literals;

// Trace of "loop Do\\n   Loop": "Do", then the escape's "\n\r\n", then the three blanks skipped,
// then "Loop" and the closing "\r\n".
TEST(ParseTemplatesTest, OneLineGivesNameAndEscapedText)
{
    // In these lines "\\n" is the file's two characters backslash and n.
    const struct {
        std::string line;
        std::string name;
        std::string body;
    } cases[] = {
        {"loop Do\\nLoop", "loop", "Do\n\r\nLoop\r\n"},
        {"loop Do\\n   Loop", "loop", "Do\n\r\nLoop\r\n"},
        {"x a\\rb", "x", "a\rb\r\n"},
        {"x a\\tb", "x", "a\0b\r\n"s},
        {"x a\\\\b", "x", "a\0b\r\n"s},
        {"x ab\\", "x", "ab\0\r\n"s},
        {" \t name  text", "name", "text\r\n"},
        {"name\ttext", "name", "text\r\n"},
        {"n a b  c ", "n", "a b  c \r\n"},
        {"n x", "n", "x\r\n"},
        {"n a\\nb", "n", "a\n\r\nb\r\n"},
        {"n \\nX", "n", "\n\r\nX\r\n"},
        {"n a\\n\\nb", "n", "a\n\r\n\n\r\nb\r\n"},
        // A line break escaped last, even with blanks after it, starts no further piece.
        {"n a\\n", "n", "a\n\r\n"},
        {"n a\\n   ", "n", "a\n\r\n"},
        // Escapes mean nothing in a name.
        {"a\\nb text", "a\\nb", "text\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto templates = TKelParseTemplates::FromText(c.line);
        ASSERT_EQ(templates.TemplateCount, 1);
        EXPECT_EQ(templates.GetName(0), c.name);
        EXPECT_EQ(templates.GetBody(0), c.body);
    }
}

// A name alone, or blanks alone, gives no body, so no template.
TEST(ParseTemplatesTest, LinesWithoutTextGiveNoTemplate)
{
    for (const std::string line : {"", "name", "name   ", "   ", "\t", " name \t "}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(TKelParseTemplates::FromText(line).TemplateCount, 0);
    }
}

// With two templates only indexes 0 and 1 exist: 2, 100 and a negative index all fall outside.
TEST(ParseTemplatesTest, IndexOutsideTheListGivesEmptyText)
{
    const auto templates = TKelParseTemplates::FromText("a 1\nb 2");
    ASSERT_EQ(templates.TemplateCount, 2);
    for (const int32_t index : {2, 100, -1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(templates.GetName(index), "");
        EXPECT_EQ(templates.GetBody(index), "");
    }
}

// Each test gets its own fresh temporary folder, which is removed afterwards with everything in
// it.
class ParseTemplatesFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it must get the string's own writable buffer.
        std::string pattern = (std::filesystem::temp_directory_path() / "ulmar-templates-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path dir_;
};

// "alone" is dropped, so "third" takes index 1 and index 2 is already outside the list.
TEST_F(ParseTemplatesFileTest, DroppedLineTakesNoPlaceInTheNumbering)
{
    const auto templates = TKelParseTemplates(Write("three.txt", "first A\r\nalone\r\nthird C\\nD\r\n"));
    ASSERT_EQ(templates.TemplateCount, 2);
    EXPECT_EQ(templates.GetName(0), "first");
    EXPECT_EQ(templates.GetBody(0), "A\r\n");
    EXPECT_EQ(templates.GetName(1), "third");
    EXPECT_EQ(templates.GetBody(1), "C\n\r\nD\r\n");
    EXPECT_EQ(templates.GetName(2), "");
    EXPECT_EQ(templates.GetBody(2), "");
}

TEST_F(ParseTemplatesFileTest, LinesEndAtAnyBreakAndANulEndsTheText)
{
    // \r, \n and \r\n each end a line, and the empty line between "c" and "d" adds nothing. The
    // NUL ends reading, so "e 5" is never seen.
    const auto templates = TKelParseTemplates(Write("mixed.txt", "a 1\rb 2\nc 3\r\n\r\nd 4\0e 5\r\n"s));
    ASSERT_EQ(templates.TemplateCount, 4);
    EXPECT_EQ(templates.Names, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(templates.Bodies, (std::vector<std::string>{"1\r\n", "2\r\n", "3\r\n", "4\r\n"}));
}

TEST_F(ParseTemplatesFileTest, EmptyFileGivesNoTemplate)
{
    EXPECT_EQ(TKelParseTemplates(Write("empty.txt", "")).TemplateCount, 0);
}

TEST_F(ParseTemplatesFileTest, MissingFileRaises)
{
    EXPECT_THROW(TKelParseTemplates((dir_ / "missing.txt").string()), Exception);
}

}  // namespace
}  // namespace ulmar
