// The syntax file's INI layer: profile-API reading rules, in-place writes, atomic saves.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/IniFile.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

using Names = std::vector<std::string>;

// One lookup: the file text, the section and key asked for, whether Read must find it, and the
// value it must give.
struct ReadCase {
    const char* what;
    std::string file;
    std::string section;
    std::string key;
    bool found;
    std::string value;
};

TEST(IniDocument, ReadsAsTheProfileApiDoes)
{
    // Traced rules: names match without case and with blanks trimmed; a value loses its outer
    // blanks and one matching pair of quotes around the whole of it. The first section and first
    // key of a name win. Lines starting with ';', lines without '=' and keys before any section
    // are not keys. CR, LF and CRLF all end lines, and bytes above 0x7F pass through as they are.
    const ReadCase cases[] = {
        {"plain", "[Background]\r\nFontName=Courier\r\n", "Background", "FontName", true, "Courier"},
        {"case of names", "[BackGround]\r\nFONTNAME=Arial\r\n", "background", "fontname", true, "Arial"},
        {"blanks trimmed", "  [Comment]  \r\n \t Style \t=  \t2 \t\r\n", "Comment", "Style", true, "2"},
        {"caller's names trimmed", "[Comment]\r\nStyle=2\r\n", " Comment ", "\tStyle ", true, "2"},
        {"blank inside kept", "[S]\nName = Courier New \n", "S", "Name", true, "Courier New"},
        {"double quotes removed", "[S]\nK=\"a b\"\n", "S", "K", true, "a b"},
        {"single quotes removed", "[S]\nK='x'\n", "S", "K", true, "x"},
        {"unmatched quotes kept", "[S]\nK=\"a b',c\n", "S", "K", true, "\"a b',c"},
        {"a lone quote kept", "[S]\nK=\"\n", "S", "K", true, "\""},
        {"quoted item in a list", "[Keywords]\nK=\"a b\",c\n", "Keywords", "K", true, "\"a b\",c"},
        {"equals in value", "[S]\nK=a=b\n", "S", "K", true, "a=b"},
        {"empty value", "[S]\nK=\n", "S", "K", true, ""},
        {"first key of a name", "[S]\nk=1\nK=2\n", "S", "K", true, "1"},
        {"first section of a name", "[S]\nA=1\n[s]\nK=2\n", "S", "K", false, ""},
        {"lone CR line ends", "[X]\rA=1\r[S]\rK=3\r", "S", "K", true, "3"},
        {"header with trailing text", "[S] ; colours\nK=4\n", "S", "K", true, "4"},
        {"comment is no key", "[S]\n;K=5\n", "S", "K", false, ""},
        {"key before any section", "K=6\n[S]\n", "S", "K", false, ""},
        {"line without equals", "[S]\nK\n", "S", "K", false, ""},
        {"key of another section", "[A]\nK=1\n[B]\n", "B", "K", false, ""},
        {"missing section", "[A]\nK=1\n", "C", "K", false, ""},
        {"empty file", "", "S", "K", false, ""},
        {"high bytes", "[S\xE9]\nK\xFC=\x80\xFF\n", "S\xE9", "K\xFC", true, "\x80\xFF"},
    };
    for (const ReadCase& c : cases) {
        std::string value;
        // The value is compared only where the key must be found.
        EXPECT_EQ(IniDocument(c.file).Read(c.section, c.key, value), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.what;
        }
    }
}

TEST(IniDocument, ValuesAreCutTo2047Characters)
{
    // 3000 characters are cut to 2047, while a quoted value of 2047 characters keeps all of them,
    // so its two quotes do not count toward the limit.
    const std::string longer(3000, 'v');
    const std::string exact(2047, 'w');
    const std::string quoted = "\"" + std::string(2047, 'q') + "\"";
    const IniDocument doc("[S]\nLong=" + longer + "\nExact=" + exact + "\nQuoted=" + quoted + "\n");
    std::string value;
    ASSERT_TRUE(doc.Read("S", "Long", value));
    EXPECT_EQ(value, std::string(2047, 'v'));
    ASSERT_TRUE(doc.Read("S", "Exact", value));
    EXPECT_EQ(value, exact);
    ASSERT_TRUE(doc.Read("S", "Quoted", value));
    EXPECT_EQ(value, std::string(2047, 'q'));
}

TEST(IniDocument, ListsKeysAndSectionsInFileOrder)
{
    // Keys lists only the first section of a name, in file order and as spelled, skipping comments
    // and lines without '='. Sections names each section once, by its first spelling, including
    // one that holds no keys.
    const IniDocument doc(
        "; syntax\r\n[Keywords]\r\nList2=b\r\n; note\r\nodd line\r\nlist1 = a\r\n\r\n"
        "[Comment]\r\n[KEYWORDS]\r\nOther=x\r\n[Background]\r\nFontSize=10\r\n");
    EXPECT_EQ(doc.Keys("keywords"), (Names{"List2", "list1"}));
    EXPECT_TRUE(doc.Keys("Comment").empty());
    EXPECT_TRUE(doc.Keys("Missing").empty());
    EXPECT_EQ(doc.Sections(), (Names{"Keywords", "Comment", "Background"}));
}

TEST(IniDocument, RefusesTextsThatWouldBreakTheLines)
{
    // Each refused Write leaves the bytes untouched: a line break in any part, '=' in the key, or
    // a key starting with '[' or ';' would read back as something else.
    const std::string original = "[S]\r\nK=1\r\n";
    IniDocument doc(original);
    EXPECT_FALSE(doc.Write("S", "K", "1\r\n[T]"));
    EXPECT_FALSE(doc.Write("S", "K", "a\nb"));
    EXPECT_FALSE(doc.Write("S\rT", "K", "1"));
    EXPECT_FALSE(doc.Write("S", "A=B", "1"));
    EXPECT_FALSE(doc.Write("S", "[T]", "1"));
    EXPECT_FALSE(doc.Write("S", ";K", "1"));
    EXPECT_EQ(doc.Bytes(), original);
}

class IniFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, so Path starts out missing.
    void SetUp() override { Path = Dir.path().toStdString() + "/Syntax.ini"; }

    void WriteRaw(const std::string& bytes) const { std::ofstream(Path, std::ios::binary) << bytes; }
    std::string ReadRaw() const
    {
        std::ifstream in(Path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Counts the entries of the temporary folder, so a failed write can be shown to leave no extra
    // file beside the INI.
    size_t FolderSize() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(Dir.path().toStdString()),
                                                 std::filesystem::directory_iterator()));
    }

    QTemporaryDir Dir;
    std::string Path;
};

TEST_F(IniFileTest, WriteReplacesTheKeyWhereItStandsAndKeepsEveryOtherLine)
{
    // A file mixing LF, CR and CRLF endings, with odd spacing and a comment before any section.
    WriteRaw("; written by hand\n"
             "[Comment]\r\n"
             "  Foreground = 32896   \r\n"
             "odd line without equals\n"
             "\n"
             "[Background]\r"
             "\tFONTsize = 12\r"
             "FontName=Courier\n");
    TIniFile ini(Path);
    ini.WriteInteger("background", "fontsize", 14);
    // Only the written line is rebuilt, as name=value with the key's spelling from the file and no
    // blanks or indent. Every line ending becomes CRLF, and every other line keeps its text.
    EXPECT_EQ(ReadRaw(),
              "; written by hand\r\n"
              "[Comment]\r\n"
              "  Foreground = 32896   \r\n"
              "odd line without equals\r\n"
              "\r\n"
              "[Background]\r\n"
              "FONTsize=14\r\n"
              "FontName=Courier\r\n");
    // Reading back uses the same case-blind lookup, so the other spelling finds 14.
    EXPECT_EQ(ini.ReadInteger("Background", "FontSize", 0), 14);
}

// Hand-written syntax files: only the keys the writer writes change; comments (one before a key
// given twice, one after a section's last value), blank lines and every other line stay, a write
// of what the file holds leaves it byte for byte, and a second write gives what the first gave.
TEST_F(IniFileTest, EveryWriteOfAHandWrittenFileChangesOnlyTheKeysWritten)
{
    struct Case {
        const char* what;
        std::string handWritten;
        std::string firstWrite;  // after Comment/Style = 1 and Background/FontSize = 12
    };
    // Style is given twice here, and only the first is read and written. Writing values equal to
    // what the file holds keeps the line's own spacing, as in '  FontSize = 12 ', unlike the
    // rebuilt line of a changed value above.
    const std::string sameKeys = "[Comment]\r\nStyle=1\r\n; the second one is never read\r\nStyle=3\r\n"
                                 "; after the last value\r\n\r\n[Background]\r\n  FontSize = 12 \r\n; end\r\n";
    const Case cases[] = {
        {"nothing changed", sameKeys, sameKeys},
        {"line ends of another system",
         "; top\n[Comment]\nStyle=0\n; after the last value\n\n[Background]\nFontSize=10\n",
         "; top\r\n[Comment]\r\nStyle=1\r\n; after the last value\r\n\r\n[Background]\r\nFontSize=12\r\n"},
        {"a key given twice",
         "[Comment]\r\n; counts\r\nSTYLE=2\r\n; ignored\r\nStyle=3\r\n[Background]\r\n",
         "[Comment]\r\n; counts\r\nSTYLE=1\r\n; ignored\r\nStyle=3\r\n[Background]\r\nFontSize=12\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(c.handWritten);
        for (int write = 0; write < 2; ++write) {
            // Each pass opens a fresh update on the file the previous pass wrote, and UpdateFile
            // saves it; the second pass must give the same bytes as the first.
            TIniFileUpdate update(Path);
            update.WriteInteger("Comment", "Style", 1);
            update.WriteInteger("Background", "FontSize", 12);
            update.UpdateFile();
            EXPECT_EQ(ReadRaw(), c.firstWrite);
        }
    }
}

// A key written with the value "v" into a starting file, and the bytes expected afterwards.
struct PlacementCase {
    const char* what;
    std::string before;
    std::string section;
    std::string key;
    std::string after;
};

TEST_F(IniFileTest, NewKeysGoToTheEndOfTheirSectionNewSectionsToTheEndOfTheFile)
{
    // A new key goes after the section's last non-blank line, comments included, and a missing
    // final line break is added first. A new section is appended after the file's trailing blank
    // lines. Section names match without case, and only the first section of a name receives the
    // key.
    const PlacementCase cases[] = {
        {"after the section's last line, before its blank lines",
         "[Comment]\r\nStyle=2\r\n\r\n[Background]\r\nFontSize=10\r\n", "Comment", "Foreground",
         "[Comment]\r\nStyle=2\r\nForeground=v\r\n\r\n[Background]\r\nFontSize=10\r\n"},
        {"after a trailing comment of the section",
         "[Comment]\r\nStyle=2\r\n; end\r\n[Background]\r\n", "Comment", "Foreground",
         "[Comment]\r\nStyle=2\r\n; end\r\nForeground=v\r\n[Background]\r\n"},
        {"empty section: right after its header",
         "[Comment]\r\n\r\n[Background]\r\n", "comment", "Style",
         "[Comment]\r\nStyle=v\r\n\r\n[Background]\r\n"},
        {"last section without a final line break",
         "[Background]\r\nFontSize=10", "Background", "FontName",
         "[Background]\r\nFontSize=10\r\nFontName=v\r\n"},
        {"new section at the end", "[Keywords]\r\nK=a,b\r\n\r\n", "Background", "Highlight",
         "[Keywords]\r\nK=a,b\r\n\r\n[Background]\r\nHighlight=v\r\n"},
        {"file that does not exist yet", "", "Background", "Background", "[Background]\r\nBackground=v\r\n"},
        {"only the first section of a name", "[S]\r\nA=1\r\n[s]\r\nB=2\r\n", "S", "B",
         "[S]\r\nA=1\r\nB=v\r\n[s]\r\nB=2\r\n"},
    };
    for (const PlacementCase& c : cases) {
        // Removing the file makes each case start from exactly its before bytes; an empty before
        // leaves no file at all.
        std::filesystem::remove(Path);
        if (!c.before.empty()) WriteRaw(c.before);
        TIniFile(Path).WriteString(c.section, c.key, "v");
        EXPECT_EQ(ReadRaw(), c.after) << c.what;
    }
}

struct IntegerCase {
    std::string text;
    int32_t value;
};

TEST_F(IniFileTest, IntegersReadDecimalOrHexadecimalAndFallBackOtherwise)
{
    // Decimal with blanks, 0x or 0X hex and $ hex are read. Hex up to 32 bits wraps into int32, so
    // 0x80000018 equals -2147483624. 2147483648 overflows and, like partial or empty text, gives
    // the default -1.
    const IntegerCase cases[] = {
        {"12", 12}, {" 7 ", 7}, {"-5", -5}, {"0x1F", 31}, {"0X1f", 31}, {"$FF", 255},
        {"0x0000FF", 255}, {"0x80000018", -2147483624}, {"-2147483624", -2147483624},
        {"0x1FFFFFFF", 0x1FFFFFFF}, {"2147483647", 2147483647},
        {"2147483648", -1}, {"abc", -1}, {"", -1}, {"12a", -1}, {"0x", -1}, {"$", -1}, {"1 2", -1},
    };
    std::string file = "[S]\r\n";
    // Each case gets its own key, K0, K1 and so on, so one file holds all of them.
    for (size_t i = 0; i < std::size(cases); ++i) file += "K" + std::to_string(i) + "=" + cases[i].text + "\r\n";
    WriteRaw(file);
    const TIniFile ini(Path);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ini.ReadInteger("S", "K" + std::to_string(i), -1), cases[i].value) << '"' << cases[i].text << '"';
    EXPECT_EQ(ini.ReadInteger("S", "Missing", 10), 10);
}

TEST_F(IniFileTest, WrittenValuesReadBackAsWritten)
{
    TIniFile ini(Path);
    // Integers are written in signed decimal, so 0x80000018 appears as -2147483624; the keys of a
    // new section come out in write order.
    ini.WriteInteger("Background", "Background", 0xFFFFFF);
    ini.WriteInteger("Background", "Highlight", static_cast<int32_t>(0x80000018u));
    ini.WriteString("Background", "FontName", "Courier New");
    ini.WriteInteger("Background", "FontSize", 10);
    EXPECT_EQ(ReadRaw(), "[Background]\r\nBackground=16777215\r\nHighlight=-2147483624\r\n"
                         "FontName=Courier New\r\nFontSize=10\r\n");
    EXPECT_EQ(ini.ReadInteger("background", "highlight", 0), static_cast<int32_t>(0x80000018u));
    EXPECT_EQ(ini.ReadString("Background", "FontName", ""), "Courier New");
    EXPECT_EQ(ini.ReadSection("Background"), (Names{"Background", "Highlight", "FontName", "FontSize"}));
    EXPECT_EQ(ini.ReadSections(), (Names{"Background"}));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty)
{
    const TIniFile ini(Path);
    EXPECT_EQ(ini.ReadString("Background", "FontName", "Courier"), "Courier");
    EXPECT_EQ(ini.ReadInteger("Background", "FontSize", 10), 10);
    EXPECT_TRUE(ini.ReadSection("Keywords").empty());
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_FALSE(ini.SectionExists("Background"));
}

TEST_F(IniFileTest, SectionExistsOnlyWithKeysAndValueExistsIgnoresCase)
{
    // SectionExists needs at least one key: a header followed only by a comment counts as absent.
    WriteRaw("[Empty]\r\n; only a comment\r\n[Comment]\r\nStyle=2\r\n");
    const TIniFile ini(Path);
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_TRUE(ini.SectionExists("COMMENT"));
    EXPECT_TRUE(ini.ValueExists("comment", "STYLE"));
    EXPECT_FALSE(ini.ValueExists("Comment", "Foreground"));
}

TEST_F(IniFileTest, FailedWritesRaiseAndLeaveTheFileAsItWas)
{
    const std::string original = "[S]\r\nK=1\r\n";
    WriteRaw(original);
    TIniFile ini(Path);
    try {
        // The line break in the value makes the write fail. The exception names the file, the
        // bytes stay as they were, and no second file is left in the folder.
        ini.WriteString("S", "K", "2\r\n[Injected]");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + Path);
    }
    EXPECT_EQ(ReadRaw(), original);
    EXPECT_EQ(FolderSize(), 1u);
}

TEST_F(IniFileTest, WriteOntoAFolderFails)
{
    // A folder standing where the INI should be makes the write fail with the same message; the
    // folder stays and nothing is added beside it. Below, a path under a missing folder also
    // throws.
    std::filesystem::create_directory(Path);
    TIniFile ini(Path);
    try {
        ini.WriteInteger("Background", "FontSize", 10);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + Path);
    }
    EXPECT_TRUE(std::filesystem::is_directory(Path));
    EXPECT_EQ(FolderSize(), 1u);
    EXPECT_THROW(TIniFile(Dir.path().toStdString() + "/no/such.ini").WriteString("S", "K", "v"), Exception);
}

}  // namespace
}  // namespace ulmar
