// File versions: reading VS_VERSION_INFO blocks wherever they sit, and the program's own version.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "VersionResource.h"
#include "platform/Process.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

// Reads four bytes at `at` as a little-endian 32-bit value. The loop starts at the highest byte
// and shifts it up, so bytes 01 02 03 04 give 0x04030201. There is no bounds check, so at + 3 must
// lie inside b.
uint32_t U32At(const std::string& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Turns ASCII text into UTF-16LE bytes by following each character with a zero byte, the form the
// block's names take.
std::string Wide(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// Returns the message of the Exception that FileVersionOfBytes throws, or a marker text when it
// returns normally; exceptions of other types pass through.
std::string MessageOf(const std::string& bytes)
{
    try {
        FileVersionOfBytes(bytes);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "(no exception)";
}

TEST(FileVersion, BuiltBlockCarriesTheFixedVersionAndTheString)
{
    const std::string block = test::BuildVersionResource("1.2.3.4");
    // Offset 6 holds the key name with its wide terminating zero, and offset 40 holds the
    // signature. Offsets 48 and 52 hold 1.2 and 3.4 as pairs of 16-bit parts. The first two bytes
    // are the block's total length, little-endian.
    EXPECT_EQ(block.substr(6, 32), Wide("VS_VERSION_INFO") + std::string(2, '\0'));
    EXPECT_EQ(U32At(block, 40), 0xFEEF04BDu);
    EXPECT_EQ(U32At(block, 48), 0x00010002u);  // file version, most significant
    EXPECT_EQ(U32At(block, 52), 0x00030004u);  // file version, least significant
    EXPECT_EQ(static_cast<unsigned char>(block[0]) | static_cast<unsigned char>(block[1]) << 8, int(block.size()));
    EXPECT_NE(block.find(Wide("FileVersion")), std::string::npos);
}

TEST(FileVersion, ReadsTheVersionWhereverTheBlockSits)
{
    // "4.5" must read back with just two parts. The prefixes are none, a single byte that puts the
    // block at an odd offset, a script, and 1005 bytes starting with "MZ", so the block has to be
    // found wherever it lies.
    const char* const versions[] = {"1.2.3.4", "0.0.0.0", "65535.1.0.7", "4.5"};
    const std::string prefixes[] = {"", "#", "#!/bin/sh\nexit 0\n", std::string("MZ\0\0\0", 5) + std::string(1000, 'p')};
    for (const char* version : versions)
        for (const std::string& prefix : prefixes)
            EXPECT_EQ(FileVersionOfBytes(prefix + test::BuildVersionResource(version) + "tail"), version)
                << version << " after " << prefix.size() << " bytes";
}

TEST(FileVersion, FailsWithoutAVersionBlock)
{
    const std::string block = test::BuildVersionResource("1.2.3.4");
    std::string unsigned_ = block;
    unsigned_[40] = 0;  // the signature is what marks the fixed information
    // Each must fail with the same message: no bytes, a script with no block, a cleared signature,
    // a block cut off before its fixed information ends, and the bare key name.
    const std::string cases[] = {
        "",
        "#!/bin/sh\nexit 0\n",
        unsigned_,
        block.substr(0, 60),  // ends inside the fixed information
        Wide("VS_VERSION_INFO"),
    };
    for (const std::string& bytes : cases) EXPECT_EQ(MessageOf(bytes), "File does not contain version info");
}

TEST(FileVersion, BlockWithoutTheStringGivesEmptyText)
{
    const std::string block = test::BuildVersionResource("1.2.3.4");
    std::string renamed = block;
    // Overwriting the first wide character of StringFileInfo hides the string table, so the text
    // is empty even though the fixed version is still there.
    renamed.replace(renamed.find(Wide("StringFileInfo")), 2, std::string{'X', '\0'});
    EXPECT_EQ(FileVersionOfBytes(renamed), "");
    // Cut off inside the string table: what is there is read, nothing beyond the end.
    EXPECT_EQ(FileVersionOfBytes(block.substr(0, block.find(Wide("FileVersion")))), "");
    // A zero total length must not cut the read short: the version string is still found.
    std::string damagedLength = block;
    damagedLength[0] = damagedLength[1] = 0;
    EXPECT_EQ(FileVersionOfBytes(damagedLength), "1.2.3.4");
}

TEST(FileVersion, BuildRefusesTextsThatAreNoVersion)
{
    // Texts with more than four parts, an empty part, letters, a sign or a part above 65535 must
    // all be refused with EConvertError.
    for (const char* text : {"", "1.2.3.4.5", "1..2", "a.b", "65536", "-1.0", "1.2.3.x"})
        EXPECT_THROW(test::BuildVersionResource(text), EConvertError) << text;
}

class FileVersionFileTest : public ::testing::Test {
protected:
    // Full native path of a name inside the test's temporary folder, which QTemporaryDir removes
    // along with the fixture.
    std::string Native(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
    QTemporaryDir Dir;
};

// The tests' comp.exe: a script that ends before its version block, so it both runs and has a version.
TEST_F(FileVersionFileTest, StandInCompilerRunsAndHasItsVersion)
{
    const std::string path = Native("comp.exe");
    // The shell stops at exit 0, before the binary block appended after it; chmod then makes the
    // file executable.
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\necho ran > ran.txt\nexit 0\n" + test::BuildVersionResource("3.1.0.12");
    chmod(path.c_str(), 0755);

    EXPECT_EQ(ReadFileVersion(PathText(path)), "3.1.0.12");
    // RunHidden is given the folder text and the program name. A StartError of 0, together with
    // ran.txt appearing in that folder, shows the script ran there.
    EXPECT_EQ(RunHidden(FolderText(Dir.path().toStdString()), "comp.exe", "").StartError, 0);
    std::ifstream ran(Native("ran.txt"));
    std::string line;
    EXPECT_TRUE(std::getline(ran, line) && line == "ran");
}

TEST_F(FileVersionFileTest, ReaderStartsOnThisProgramAndFollowsItsFileName)
{
    // A new reader starts on this program's own file, so before FileName changes its version
    // equals ULMAR_VERSION.
    TStVersionInfo reader;
    EXPECT_EQ(reader.FileVersion(), ULMAR_VERSION);
    EXPECT_EQ(ProgramVersion(), ULMAR_VERSION);

    std::ofstream(Native("comp.exe"), std::ios::binary) << test::BuildVersionResource("2.0.1.0");
    reader.FileName = PathText(Native("comp.exe"));
    EXPECT_EQ(reader.FileVersion(), "2.0.1.0");

    std::ofstream(Native("plain.exe"), std::ios::binary) << "no block";
    reader.FileName = Native("plain.exe");
    // A file without a block, and below it a file that does not exist, must both raise Exception.
    EXPECT_THROW(reader.FileVersion(), Exception);

    reader.FileName = Native("missing.exe");
    EXPECT_THROW(reader.FileVersion(), Exception);
}

}  // namespace
}  // namespace ulmar
