// Source and work files: line splitting, CR LF writing, bytes kept, saves that never destroy.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/TextFile.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Unicode.h"

namespace ulmar {
namespace {

using Lines = std::vector<std::string>;

// Builds the string from an explicit size so embedded NUL bytes stay in it; a plain literal would
// end at the first NUL.
std::string Bytes(const char* text, size_t size)
{
    return std::string(text, size);
}

// One split case: the raw bytes, how a NUL is treated, and the lines the split must give.
struct SplitCase {
    std::string bytes;
    NulByte nul;
    Lines lines;
};

TEST(TextLines, SplitsAtEveryLineEndAndKeepsOtherBytes)
{
    // As the expectations show, CR, LF and CR LF each end one line, LF followed by CR counts as
    // two ends ("a\n\rb" has an empty middle line), a final line end adds no empty line,
    // whitespace and high bytes pass through, and with NulByte::EndsText everything from the first
    // NUL on is dropped, later lines included.
    const SplitCase cases[] = {
        {"", NulByte::Keep, {}},
        {"a", NulByte::Keep, {"a"}},
        {"a\r\nb\r\n", NulByte::Keep, {"a", "b"}},
        {"a\rb\nc", NulByte::Keep, {"a", "b", "c"}},
        {"a\n\rb", NulByte::Keep, {"a", "", "b"}},
        {"a\r\r\nb", NulByte::Keep, {"a", "", "b"}},
        {"a\r\n\r\n", NulByte::Keep, {"a", ""}},
        {"\r\n", NulByte::Keep, {""}},
        {"\n\n", NulByte::Keep, {"", ""}},
        {" \t x \t", NulByte::Keep, {" \t x \t"}},
        {Bytes("a\0b\r\nc", 6), NulByte::Keep, {Bytes("a\0b", 3), "c"}},
        {Bytes("a\0b\r\nc", 6), NulByte::EndsText, {"a"}},
        {Bytes("ab\r\n\0cd", 7), NulByte::EndsText, {"ab"}},
        {Bytes("\0", 1), NulByte::EndsText, {}},
        {"\x80\xA0\xFF\r\n\xE9", NulByte::Keep, {"\x80\xA0\xFF", "\xE9"}},
    };
    // The quotes in the failure message show where the bytes start and end, since they may hold
    // blanks, CR or LF.
    for (const SplitCase& c : cases) EXPECT_EQ(SplitTextLines(c.bytes, c.nul), c.lines) << '"' << c.bytes << '"';
}

TEST(TextLines, JoinEndsEveryLineWithCrLfAndSplitsBackToTheSameLines)
{
    // Each sample pairs with the joined text at the same index; the last pair checks that a NUL
    // and a high byte survive both the join and the split.
    const Lines samples[] = {{}, {""}, {"a", "", "b"}, {"", ""}, {Bytes("x\0y", 3), "\xFF"}};
    const std::string joined[] = {"", "\r\n", "a\r\n\r\nb\r\n", "\r\n\r\n", Bytes("x\0y\r\n\xFF\r\n", 8)};
    for (size_t i = 0; i < std::size(samples); ++i) {
        EXPECT_EQ(JoinTextLines(samples[i]), joined[i]);
        EXPECT_EQ(SplitTextLines(joined[i], NulByte::Keep), samples[i]);
    }
}

// The editor's text of a source is its lines joined by LF, in UTF-8: checked against the split
// and the conversion it stands for, over texts made of the bytes that matter to either.
TEST(TextLines, TheUtf8TextOfLinesIsTheSplitLinesJoinedByLf)
{
    const char alphabet[] = {'a', '\r', '\n', '\0', '\x80', '\x81', '\x9F', '\xA0', '\xE9', '\xFF'};
    // A fixed seed makes the pseudo-random texts the same on every run, so a failure repeats.
    unsigned seed = 1;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        // round % 12 makes the lengths cycle from 0 to 11, so the empty text and short texts come
        // up many times.
        for (int i = round % 12; i > 0; --i) {
            // A linear congruential step; the upper bits (seed >> 16) pick the character.
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[(seed >> 16) % std::size(alphabet)];
        }
        std::string joined;
        const Lines lines = SplitTextLines(bytes, NulByte::Keep);
        // LF goes only between lines, with none after the last one.
        for (size_t i = 0; i < lines.size(); ++i) joined += (i > 0 ? "\n" : "") + lines[i];
        // ASSERT stops at the first mismatch, so one bad text does not produce up to 2000
        // failures.
        ASSERT_EQ(Utf8TextOfLines(bytes), Utf8FromAnsi(joined)) << '"' << bytes << '"';
    }
}

class TextFileTest : public ::testing::Test {
protected:
    std::string Native(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }

    // Binary mode reads the bytes unchanged, with no line-end translation, so the checks see
    // exactly what the save put on disk.
    static std::string ReadRaw(const std::string& native)
    {
        std::ifstream in(native, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static void WriteRaw(const std::string& native, const std::string& bytes)
    {
        // A temporary stream: it is flushed and closed at the end of the statement, before the
        // code under test opens the file.
        std::ofstream(native, std::ios::binary) << bytes;
    }
    // Sorted, so comparisons do not depend on directory order; the tests use it to show that no
    // temporary or partial file was left behind.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir.path().toStdString()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Created empty for each test and removed together with its contents afterwards.
    QTemporaryDir Dir;
};

TEST_F(TextFileTest, RoundTripKeepsHighBytesAndWritesCrLf)
{
    std::string high;
    // All 128 bytes from 0x80 to 0xFF, to show that none is changed or dropped on the round trip.
    for (int c = 0x80; c <= 0xFF; ++c) high += static_cast<char>(c);
    const std::string native = Native("pump.bas");
    // Mixed line ends: CR LF, a lone CR, a lone LF, and a last line with none.
    WriteRaw(native, "' pump\r\n" + high + "\rx = 1\nend");
    const std::string text = PathText(native);  // the system's own path form

    const Lines lines = LoadTextFile(text);
    EXPECT_EQ(lines, (Lines{"' pump", high, "x = 1", "end"}));

    SaveTextFile(text, lines);
    // Every line comes back ending in CR LF, the last one included.
    EXPECT_EQ(ReadRaw(native), "' pump\r\n" + high + "\r\nx = 1\r\nend\r\n");
    EXPECT_EQ(LoadTextFile(text), lines);
}

TEST_F(TextFileTest, SourceKeepsNulWhileReadersStopThere)
{
    const std::string native = Native("nul.txt");
    WriteRaw(native, Bytes("a\0b\r\nc\r\n", 8));
    EXPECT_EQ(LoadTextFile(native), (Lines{Bytes("a\0b", 3), "c"}));
    // EndsText stops at the NUL, dropping "b" and the whole line "c".
    EXPECT_EQ(LoadTextFile(native, NulByte::EndsText), (Lines{"a"}));
}

TEST_F(TextFileTest, EmptyFileHasNoLines)
{
    WriteRaw(Native("empty.bas"), "");
    EXPECT_TRUE(LoadTextFile(Native("empty.bas")).empty());
}

TEST_F(TextFileTest, LoadFailureNamesTheFile)
{
    const std::string missing = Native("missing.bas");
    try {
        LoadTextFile(missing);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The message holds the path in quotes, followed by the system's error text.
        EXPECT_EQ(e.Message, "Cannot open file \"" + missing + "\". No such file or directory");
    }
    std::filesystem::create_directory(Native("folder.bas"));
    // A folder with a file's name cannot be loaded either.
    EXPECT_THROW(LoadTextFile(Native("folder.bas")), Exception);
}

TEST_F(TextFileTest, SaveOntoAFolderFailsAndLeavesIt)
{
    const std::string target = Native("taken.bas");
    std::filesystem::create_directory(target);
    try {
        SaveTextFile(target, {"x"});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // rfind at position 0 tests that the message starts with this text; only the prefix is
        // compared because the system error text after it can differ.
        EXPECT_EQ(e.Message.rfind("Cannot create file \"" + target + "\". ", 0), 0u) << e.Message;
    }
    EXPECT_TRUE(std::filesystem::is_directory(target));
    // Only the folder itself remains: the failed save left no temporary file.
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"taken.bas"}));
}

TEST_F(TextFileTest, SaveIntoMissingFolderFails)
{
    EXPECT_THROW(SaveTextFile(Native("no/such/folder.bas"), {"x"}), Exception);
    // Nothing was created in the temporary folder, not even part of the missing path.
    EXPECT_TRUE(FolderEntries().empty());
}

// A write that breaks off half-way (here: the file-size limit, which binds root too) must leave
// the old contents and no temporary file behind.
TEST_F(TextFileTest, WriteThatBreaksOffKeepsTheOldFile)
{
    const std::string target = Native("big.bas");
    WriteRaw(target, "old\r\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the size limit raises SIGXFSZ, which would end the test process; ignoring it makes
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4096 bytes is far below the 1000 × 102 = 102000 bytes (100 x plus CR LF per line) that the
    // save tries to write.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    EXPECT_THROW(SaveTextFile(target, Lines(1000, std::string(100, 'x'))), Exception);

    // The limit and handler are restored before the checks, so the reads and the tests that follow
    // run without the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(ReadRaw(target), "old\r\n");
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"big.bas"}));
}

TEST_F(TextFileTest, SaveKeepsPermissionsAndWritesThroughALink)
{
    const std::string target = Native("real.bas");
    const std::string link = Native("link.bas");
    WriteRaw(target, "old\r\n");
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    // link.bas points to real.bas, and the save goes through the link.
    std::filesystem::create_symlink(target, link);

    SaveTextFile(link, {"new"});

    // The save changed the target's contents and left the link itself in place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadRaw(target), "new\r\n");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits; they must still be the
    // 0640 set before the save.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"link.bas", "real.bas"}));
}

}  // namespace
}  // namespace ulmar
