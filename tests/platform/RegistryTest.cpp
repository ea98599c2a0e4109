// The settings store: file layout and encodings, names, types and their failure texts,
// atomic writes, malformed files and edits made by other programs.

#include "platform/Registry.h"
#include "platform/SettingsLock.h"

#include <gtest/gtest.h>

#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace ulmar {
namespace {

using test::ScopedEnv;
using test::Utf16LeWithBom;
using test::WriteBytes;
using Names = std::vector<std::string>;

// The key has no root name; creating it writes one block for each level below HKEY_LOCAL_MACHINE.
const std::string kSettingsKey = "SOFTWARE\\Kelmora\\Compiler";
// Every write starts the file with this header and a blank line, even when the file read began
// with REGEDIT4.
const std::string kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";

std::string ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A missing file gives "", since the stream fails and yields no bytes.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message of the ERegistryException that `action` raises, or a marker when it raises none.
std::string ErrorOf(const std::function<void()>& action)
{
    try {
        // Only ERegistryException is caught; any other exception leaves the test as a failure.
        action();
    } catch (const ERegistryException& e) {
        return e.Message;
    }
    return "<no exception>";
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // Two random numbers in the folder name keep test runs that happen at once apart.
        dir_ = fs::temp_directory_path() / ("ulmar-registry-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(dir_);
        file_ = dir_ / "registry.reg";
        // Points TRegistry at the fixture's file for the lifetime of env_; TearDown drops it
        // before removing the folder.
        env_ = std::make_unique<ScopedEnv>("ULMAR_REGISTRY", file_.c_str());
    }
    void TearDown() override
    {
        env_.reset();
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }

    // The names of the files in the test's folder, to see that no temporary file is left.
    Names FolderEntries() const
    {
        Names names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_, file_;
    std::unique_ptr<ScopedEnv> env_;
};

// ---------------------------------------------------------------------------------------------
// Where the file lives.

TEST(RegistryFilePathTest, ChoosesTheFileFromTheEnvironment)
{
    // A null pointer leaves that environment variable unset; "" sets it empty.
    struct Case {
        const char* registry;
        const char* configHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/my.reg", "/cfg", "/home/u", "/data/my.reg"},
        {nullptr, "/cfg", "/home/u", "/cfg/ulmar/registry.reg"},
        {"", "/cfg", "/home/u", "/cfg/ulmar/registry.reg"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/ulmar/registry.reg"},
        {nullptr, "", "/home/u", "/home/u/.config/ulmar/registry.reg"},
        {nullptr, "relative/cfg", "/home/u", "/home/u/.config/ulmar/registry.reg"},
    };
    // ULMAR_REGISTRY wins when set and not empty. XDG_CONFIG_HOME is used only when it is an
    // absolute path; otherwise HOME/.config is used. Both fallbacks end in ulmar/registry.reg.
    for (const Case& c : cases) {
        ScopedEnv registry("ULMAR_REGISTRY", c.registry);
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv home("HOME", c.home);
        // The cases differ mostly in XDG_CONFIG_HOME, so the message names it.
        EXPECT_EQ(RegistryFilePath(), c.expected) << (c.configHome ? c.configHome : "(unset)");
    }
}

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistryCreatedWithItsFolderOnFirstWrite)
{
    // With ULMAR_REGISTRY unset, the path comes from XDG_CONFIG_HOME inside the test folder, where
    // the "cfg" folder does not exist yet.
    ScopedEnv registry("ULMAR_REGISTRY", nullptr);
    ScopedEnv configHome("XDG_CONFIG_HOME", (dir_ / "cfg").c_str());
    const fs::path expected = dir_ / "cfg" / "ulmar" / "registry.reg";
    ASSERT_EQ(RegistryFilePath(), expected.string());

    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kSettingsKey));
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));
    // Looking up and opening without creating write nothing, so not even the folder appears.
    EXPECT_FALSE(fs::exists(dir_ / "cfg"));

    // What the first start does: create the settings key, then find no values in it.
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    // Creating a key also writes each parent as its own block, each block followed by a blank
    // line.
    EXPECT_EQ(ReadBytes(expected), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
                                          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n\r\n");
    // A missing text reads as "", but a missing bool raises.
    EXPECT_EQ(reg.ReadString("path"), "");
    EXPECT_EQ(ErrorOf([&] { reg.ReadBool("Show Device Info"); }), "Failed to get data for 'Show Device Info'");
    EXPECT_TRUE(reg.GetKeyNames().empty());
    EXPECT_TRUE(reg.GetValueNames().empty());
}

// ---------------------------------------------------------------------------------------------
// File layout and encodings.

TEST_F(RegistryTest, WritesVersion5EightBitWithCrLfAndEscapes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("path", "C:\\Work\\");
    reg.WriteString("Quote", "say \"hi\"");
    reg.WriteInteger("CodeGen", 10);
    // -2 is stored as its 32-bit two's complement, fffffffe.
    reg.WriteInteger("Negative", -2);
    reg.WriteBool("Show Device Info", true);
    reg.WriteBool("OEM", false);
    // The empty name is the default value, written as @.
    reg.WriteString("", "default");
    // Values appear in the order they were first written. Backslashes and quotes in texts are
    // escaped with a backslash.
    EXPECT_EQ(ReadBytes(file_), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
                                      "\"path\"=\"C:\\\\Work\\\\\"\r\n"
                                      "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                                      "\"CodeGen\"=dword:0000000a\r\n"
                                      "\"Negative\"=dword:fffffffe\r\n"
                                      "\"Show Device Info\"=dword:00000001\r\n"
                                      "\"OEM\"=dword:00000000\r\n"
                                      "@=\"default\"\r\n"
                                      "\r\n");

    // A second object reads the file from scratch, so this checks the parse of what was written.
    TRegistry fresh;  // reads the file back
    ASSERT_TRUE(fresh.OpenKey(kSettingsKey, false));
    EXPECT_EQ(fresh.ReadString("path"), "C:\\Work\\");
    EXPECT_EQ(fresh.ReadString("Quote"), "say \"hi\"");
    EXPECT_EQ(fresh.ReadString(""), "default");
    EXPECT_EQ(fresh.ReadInteger("CodeGen"), 10);
    EXPECT_EQ(fresh.ReadInteger("Negative"), -2);
    EXPECT_TRUE(fresh.ReadBool("Show Device Info"));
    EXPECT_FALSE(fresh.ReadBool("OEM"));
}

TEST_F(RegistryTest, Regedit4EightBitFileRoundTrips)
{
    // The file uses LF line ends, a comment, spaces around "=" and at the line's end, a root in
    // lower case, a byte-array value continued on the next line, and a single byte for é.
    WriteBytes(file_,
               "REGEDIT4\n"
               "\n"
               "; settings of the workbench\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\n"
               "\"path\"=\"C:\\\\Work\\\\\"\n"
               "\"Installation\"=\"Release \\\"2\\\" caf\xE9\"\n"
               "  \"Show Device Info\" = dword:00000001  \n"
               "@=\"default\"\n"
               "\"Odd\"=\"a\\b\"\n"
               "\n"
               "[hkey_local_machine\\SOFTWARE\\Kelmora\\Compiler\\X]\n"
               "\"CodeGen\"=dword:0000000A\n"
               "\"Blob\"=hex:01,02,\\\n"
               "  03,04\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.ReadString("path"), "C:\\Work\\");
    EXPECT_EQ(reg.ReadString("Installation"), "Release \"2\" café");  // texts are UTF-8
    EXPECT_TRUE(reg.ReadBool("Show Device Info"));
    EXPECT_EQ(reg.ReadString(""), "default");
    EXPECT_EQ(reg.ReadString("Odd"), "a\\b");  // a backslash before another character stands for itself
    // The lower-case root still names HKEY_LOCAL_MACHINE, so X is a subkey of the open key.
    EXPECT_EQ(reg.GetKeyNames(), Names{"X"});

    // Writing one value rewrites the whole file as version 5. The comment stays first, the missing
    // parents get blocks, indentation and spaces are dropped, and Odd gets its backslash doubled.
    // The dword digits go to lower case, while the hex continuation is kept as written, now with
    // CRLF.
    reg.WriteString("Compiler", "X");
    EXPECT_EQ(ReadBytes(file_), kV5 + "; settings of the workbench\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
                                      "\"path\"=\"C:\\\\Work\\\\\"\r\n"
                                      "\"Installation\"=\"Release \\\"2\\\" caf\xE9\"\r\n"
                                      "\"Show Device Info\"=dword:00000001\r\n"
                                      "@=\"default\"\r\n"
                                      "\"Odd\"=\"a\\\\b\"\r\n"
                                      "\"Compiler\"=\"X\"\r\n"
                                      "\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\X]\r\n"
                                      "\"CodeGen\"=dword:0000000a\r\n"
                                      "\"Blob\"=hex:01,02,\\\r\n"
                                      "  03,04\r\n"
                                      "\r\n");
    // OpenKey without a leading backslash is relative to the key open now, Compiler.
    ASSERT_TRUE(reg.OpenKey("X", false));
    EXPECT_EQ(reg.ReadInteger("CodeGen"), 10);
}

// A version 5 export in UTF-16 keeps every character: read as UTF-8, and written back in UTF-16
// while a text holds a character that Windows-1252 lacks (in 8-bit text once none does).
TEST_F(RegistryTest, Version5Utf16FileKeepsEveryCharacter)
{
    // The text holds characters Windows-1252 lacks, among them an emoji, U+0081 and an unpaired
    // surrogate.
    const std::u16string company = u"\"CompanyName\"=\"Caf\u00e9 \u20ac \u03a9 \U0001F600 \u0081 \xD800\"\r\n";
    WriteBytes(file_, Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                     u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
                                     u"\"Install\"=\"C:\\\\Programme\\\\Z\u00e4hler\\\\\"\r\n" +
                                     company +
                                     u"\"Show Device Info\"=dword:00000000\r\n"
                                     u"\"Raw\"=hex(2):43,00,3a,00,41,01,00,00\r\n"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.ReadString("Install"), "C:\\Programme\\Zähler\\");
    // The unpaired surrogate comes through as three bytes instead of being dropped or replaced.
    EXPECT_EQ(reg.ReadString("CompanyName"), "Café € Ω 😀 \u0081 \xED\xA0\x80");  // a lone surrogate too
    // hex(2) bytes read as UTF-16LE up to the 00,00 terminator: 43,00 is C, 3a,00 is ":" and 41,01
    // is U+0141, Ł.
    EXPECT_EQ(reg.ReadString("Raw"), "C:Ł");
    EXPECT_FALSE(reg.ReadBool("Show Device Info"));

    // CompanyName still needs more than Windows-1252, so this write keeps UTF-16 with its
    // byte-order mark.
    reg.WriteBool("Show Device Info", true);
    EXPECT_EQ(ReadBytes(file_), Utf16LeWithBom(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                               u"[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                               u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
                                               u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
                                               u"\"Install\"=\"C:\\\\Programme\\\\Z\u00e4hler\\\\\"\r\n" +
                                               company +
                                               u"\"Show Device Info\"=dword:00000001\r\n"
                                               u"\"Raw\"=hex(2):43,00,3a,00,41,01,00,00\r\n"
                                               u"\r\n"));

    // With no such character left, the file drops to 8-bit: ä becomes the single byte E4, and the
    // hex(2) value stays as written.
    reg.WriteString("CompanyName", "Café");
    EXPECT_EQ(ReadBytes(file_), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
                                      "\"Install\"=\"C:\\\\Programme\\\\Z\xE4hler\\\\\"\r\n"
                                      "\"CompanyName\"=\"Caf\xE9\"\r\n"
                                      "\"Show Device Info\"=dword:00000001\r\n"
                                      "\"Raw\"=hex(2):43,00,3a,00,41,01,00,00\r\n"
                                      "\r\n");
    TRegistry fresh;
    ASSERT_TRUE(fresh.OpenKey(kSettingsKey, false));
    EXPECT_EQ(fresh.ReadString("Install"), "C:\\Programme\\Zähler\\");
}

// Whatever encoding a text editor saved the file in, the texts read the same: UTF-8 with or
// without its byte-order mark, Windows-1252 (a REGEDIT4 export), UTF-16.
TEST_F(RegistryTest, FilesInEachEncodingReadTheSameTexts)
{
    // This text is UTF-8 in the source, so Zähler and Ä take two bytes each.
    const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
                           "\"path\"=\"C:\\\\Zähler Ä\\\\\"\r\n";
    // With its UTF-8 mark, a REGEDIT4 file is read as UTF-8 and not as Windows-1252.
    const std::string v4 = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"path\"=\"C:\\\\Zähler Ä\\\\\"\r\n";
    // fromStdString reads UTF-8, so the UTF-16 case holds the same characters as v5.
    const QString wide = QString::fromStdString(v5);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + v5},
        {"REGEDIT4 in UTF-8 with its mark", "\xEF\xBB\xBF" + v4},
        {"UTF-8", v5},
        {"Windows-1252", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"path\"=\"C:\\\\Z\xE4hler \xC4\\\\\"\r\n"},
        {"UTF-16", Utf16LeWithBom(wide.toStdU16String())},
    };
    // Each case uses a new object, so every file is parsed afresh.
    for (const auto& c : cases) {
        WriteBytes(file_, c.bytes);
        TRegistry reg;
        // Opening an existing key without creating it must not raise in any encoding.
        EXPECT_EQ(ErrorOf([&] { reg.OpenKey("SOFTWARE", false); }), "<no exception>") << c.what;
        EXPECT_EQ(reg.ReadString("path"), "C:\\Zähler Ä\\") << c.what;
    }
}

TEST_F(RegistryTest, HexValuesAreKeptAsWrittenAndOnlyTextTypesReadAsText)
{
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n";
    // The second and third continuation lines are indented differently; the write below must keep
    // them as they are.
    const std::string values = "\"Bin\"=hex:00,ff,10\r\n"
                               "\"Empty\"=hex:\r\n"
                               "\"Expand\"=hex(2):25,00,50,00,41,00,\\\r\n"
                               "  54,00,48,00,25,00,00,00\r\n"
                               "\"Multi\"=hex(7):61,00,00,00,\\\r\n"
                               "    62,00,00,00,\\\r\n"
                               "    00,00\r\n"
                               "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n";
    WriteBytes(file_, kV5 + key + values);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\K", false));
    // hex values of any type are listed by name like any other.
    EXPECT_EQ(reg.GetValueNames(), (Names{"Bin", "Empty", "Expand", "Multi", "Qword"}));
    EXPECT_TRUE(reg.ValueExists("Expand"));
    // An expandable text reads as its text, unexpanded, as the registry object reads it.
    EXPECT_EQ(reg.ReadString("Expand"), "%PATH%");
    // Only plain text and hex(2) read as text, and only dwords as integers; hex(7), binary (even
    // empty) and hex(b) raise.
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Expand"); }), "Invalid data type for 'Expand'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("Multi"); }), "Invalid data type for 'Multi'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("Empty"); }), "Invalid data type for 'Empty'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("Qword"); }), "Invalid data type for 'Qword'");

    // The rewrite adds the missing SOFTWARE block and keeps every hex value byte for byte,
    // continuation indentation included.
    reg.WriteString("Text", "t");
    EXPECT_EQ(ReadBytes(file_), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n" + key + values +
                                    "\"Text\"=\"t\"\r\n\r\n");
}

TEST_F(RegistryTest, TextsHoldNulAndRejectLineBreaks)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", true));
    // Four bytes: a, NUL, b and 0xFF, a byte that is no valid UTF-8.
    const std::string withNul("a\0b\xFF", 4);
    reg.WriteString("Nul", withNul);
    reg.WriteString("Keep", "old");
    // Kept to show that none of the refused writes below touches the file.
    const std::string before = ReadBytes(file_);

    // A line break would end the line the text is written on; such a write fails.
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("Keep", "two\r\nlines"); }), "Failed to set data for 'Keep'");
    // Names are refused for line breaks too, for values of either type and for keys.
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("bad\nname", "x"); }), "Failed to set data for 'bad\nname'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("cr\rname", 1); }), "Failed to set data for 'cr\rname'");
    EXPECT_FALSE(reg.OpenKey("bad\nkey", true));
    EXPECT_EQ(ReadBytes(file_), before);
    // The refused change is not kept in memory either.
    EXPECT_EQ(reg.ReadString("Keep"), "old");

    TRegistry fresh;
    ASSERT_TRUE(fresh.OpenKey("SOFTWARE", false));
    // A byte that is no UTF-8 stands for its Windows-1252 character, as it does in the file.
    EXPECT_EQ(fresh.ReadString("Nul"), std::string("a\0bÿ", 5));
    // The object that wrote the text reads it as a fresh reader does. 0xFF becomes ÿ, two bytes in
    // UTF-8, hence the length 5.
    EXPECT_EQ(reg.ReadString("Nul"), std::string("a\0bÿ", 5));
}

// ---------------------------------------------------------------------------------------------
// Names and enumeration.

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstCase)
{
    TRegistry reg;
    // The first spelling of each new name is kept: Software, not SOFTWARE.
    ASSERT_TRUE(reg.OpenKey("Software\\Kelmora", true));
    reg.WriteString("Path", "one");
    // PATH finds the value Path and replaces its data, but the name keeps its first spelling.
    reg.WriteString("PATH", "two");
    EXPECT_EQ(reg.GetValueNames(), Names{"Path"});
    EXPECT_EQ(reg.ReadString("path"), "two");
    EXPECT_TRUE(reg.ValueExists("pAtH"));

    // A leading backslash starts from the root. KELMORA matches the existing key, and only
    // Compiler is new.
    EXPECT_TRUE(reg.OpenKey("\\SOFTWARE\\KELMORA\\Compiler", true));
    EXPECT_TRUE(reg.OpenKey("\\software", false));
    EXPECT_EQ(reg.GetKeyNames(), Names{"Kelmora"});
    EXPECT_TRUE(reg.KeyExists("KELMORA\\COMPILER"));
    // The file spells each key as it was first created, with later spellings ignored.
    EXPECT_NE(ReadBytes(file_).find("[HKEY_LOCAL_MACHINE\\Software\\Kelmora\\Compiler]\r\n"), std::string::npos);
}

TEST_F(RegistryTest, SubKeysAndValuesEnumerateAlphabeticallyIgnoringCase)
{
    TRegistry reg;
    for (const char* name : {"beta", "_under", "Zeta", "Alpha", "gamma"})
        ASSERT_TRUE(reg.OpenKey(std::string("\\SOFTWARE\\") + name, true));
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
    // Upper case decides, as in the Windows registry: "_" sorts after the letters.
    EXPECT_EQ(reg.GetKeyNames(), (Names{"Alpha", "beta", "gamma", "Zeta", "_under"}));

    // The empty name, the default value, sorts before every other name.
    for (const char* name : {"b", "_x", "C", "a", ""}) reg.WriteInteger(name, 1);
    Names names;
    // These overloads replace the vector's contents; after the second call it holds the 5 keys,
    // not 10 names.
    reg.GetValueNames(names);
    EXPECT_EQ(names, (Names{"", "a", "b", "C", "_x"}));
    reg.GetKeyNames(names);
    EXPECT_EQ(names.size(), 5u);
}

// ---------------------------------------------------------------------------------------------
// Keys: opening, creating, the key open now.

TEST_F(RegistryTest, OpenKeyIsRelativeToTheOpenKey)
{
    // The file has a value on the root itself and a deep key whose parents have no blocks; the
    // parents exist all the same.
    WriteBytes(file_, kV5 + "[HKEY_LOCAL_MACHINE]\r\n\"RootValue\"=\"r\"\r\n\r\n"
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\A\\Device Info]\r\n"
                            "@=dword:00000007\r\n\"Serial\"=dword:00000064\r\n\r\n");
    TRegistry reg;
    // "" with no key open opens the root itself.
    ASSERT_TRUE(reg.OpenKey("", false));
    EXPECT_EQ(reg.ReadString("RootValue"), "r");
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    ASSERT_TRUE(reg.OpenKey("A", false));
    EXPECT_TRUE(reg.KeyExists("Device Info"));
    EXPECT_FALSE(reg.KeyExists("Missing"));
    // KeyExists is relative to the open key unless the path starts with a backslash.
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Kelmora"));

    // A failing open keeps the key open before; "" opens that same key again.
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));  // relative to A: no such key
    ASSERT_TRUE(reg.OpenKey("", false));
    EXPECT_EQ(reg.GetKeyNames(), Names{"Device Info"});

    // The unnamed default value is listed as "" and read with the name "".
    ASSERT_TRUE(reg.OpenKey("Device Info", false));
    // The default value is listed first, as "".
    EXPECT_EQ(reg.GetValueNames(), (Names{"", "Serial"}));
    EXPECT_EQ(reg.ReadInteger(""), 7);

    // A leading backslash starts from the root.
    ASSERT_TRUE(reg.OpenKey("\\" + kSettingsKey, false));
    EXPECT_EQ(reg.GetKeyNames(), Names{"A"});

    // After CloseKey, KeyExists resolves from the root, yet no value or subkey is seen, not even
    // RootValue on the root.
    reg.CloseKey();
    EXPECT_TRUE(reg.KeyExists(kSettingsKey));
    EXPECT_FALSE(reg.ValueExists("RootValue"));
    EXPECT_TRUE(reg.GetKeyNames().empty());
}

TEST_F(RegistryTest, NoKeyOpenReadsNothingAndWritesFail)
{
    TRegistry reg;
    // With no key open, a text reads as "", but integers and bools raise, and every write raises
    // without creating the file.
    EXPECT_EQ(reg.ReadString("path"), "");
    EXPECT_FALSE(reg.ValueExists("path"));
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("CodeGen"); }), "Failed to get data for 'CodeGen'");
    EXPECT_EQ(ErrorOf([&] { reg.ReadBool("OEM"); }), "Failed to get data for 'OEM'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("Compiler", "X"); }), "Failed to set data for 'Compiler'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteInteger("CodeGen", 1); }), "Failed to set data for 'CodeGen'");
    EXPECT_EQ(ErrorOf([&] { reg.WriteBool("MacroLock", true); }), "Failed to set data for 'MacroLock'");
    EXPECT_TRUE(reg.GetValueNames().empty());
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RegistryTest, OnlyTheLocalMachineRootIsServed)
{
    WriteBytes(file_, kV5 + "[HKEY_CURRENT_USER\\Other]\r\n\"v\"=\"1\"\r\n\r\n");
    TRegistry reg;
    // With RootKey set to any other value, OpenKey fails even when asked to create.
    reg.RootKey = 0x80000001u;
    EXPECT_FALSE(reg.OpenKey("Other", true));
    reg.RootKey = HKEY_LOCAL_MACHINE;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", true));
    reg.WriteString("v", "2");
    // Keys of other roots from a Windows export are kept.
    EXPECT_EQ(ReadBytes(file_), kV5 + "[HKEY_CURRENT_USER\\Other]\r\n\"v\"=\"1\"\r\n\r\n"
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"v\"=\"2\"\r\n\r\n");
}

// ---------------------------------------------------------------------------------------------
// Types and their failure texts.

TEST_F(RegistryTest, ReadsCheckTheValueType)
{
    // dword:0 shows that a single hex digit is enough.
    WriteBytes(file_, kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\C]\r\n"
                            "\"Text\"=\"abc\"\r\n"
                            "\"Blank\"=\"\"\r\n"
                            "\"Num\"=dword:0000002a\r\n"
                            "\"Zero\"=dword:0\r\n"
                            "\"Neg\"=dword:ffffffff\r\n"
                            "\"Blob\"=hex:01,02\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey + "\\C", false));
    // Turns each outcome into text: a string in quotes, an integer as its number, a bool as true
    // or false, or the exception's message.
    const auto asText = [&](const std::string& op, const std::string& name) -> std::string {
        try {
            if (op == "ReadString") return "'" + reg.ReadString(name) + "'";
            if (op == "ReadInteger") return std::to_string(reg.ReadInteger(name));
            return reg.ReadBool(name) ? "true" : "false";
        } catch (const ERegistryException& e) {
            return e.Message;
        }
    };
    const struct {
        const char* op;
        const char* name;
        const char* expected;
    } cases[] = {
        {"ReadString", "Text", "'abc'"},
        {"ReadString", "TEXT", "'abc'"},
        {"ReadString", "Blank", "''"},
        {"ReadString", "Missing", "''"},
        {"ReadString", "Num", "Invalid data type for 'Num'"},
        {"ReadString", "Blob", "Invalid data type for 'Blob'"},
        {"ReadInteger", "Num", "42"},
        {"ReadInteger", "Neg", "-1"},
        {"ReadInteger", "Missing", "Failed to get data for 'Missing'"},
        {"ReadInteger", "text", "Invalid data type for 'text'"},
        {"ReadInteger", "Blank", "Invalid data type for 'Blank'"},
        {"ReadInteger", "Blob", "Invalid data type for 'Blob'"},
        {"ReadBool", "Num", "true"},
        {"ReadBool", "Neg", "true"},
        {"ReadBool", "Zero", "false"},
        {"ReadBool", "Show Device Info", "Failed to get data for 'Show Device Info'"},
        {"ReadBool", "Text", "Invalid data type for 'Text'"},
    };
    // Names ignore case, so TEXT and text find Text. A missing value reads as '' only through
    // ReadString. ReadBool gives true for any nonzero dword, ffffffff included.
    for (const auto& c : cases) EXPECT_EQ(asText(c.op, c.name), c.expected) << c.op << " " << c.name;
}

TEST_F(RegistryTest, WritesReplaceTheTypeOfAValue)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", true));
    reg.WriteInteger("v", 5);
    reg.WriteString("v", "five");
    EXPECT_EQ(reg.ReadString("v"), "five");
    EXPECT_EQ(ErrorOf([&] { reg.ReadInteger("v"); }), "Invalid data type for 'v'");
    reg.WriteBool("v", true);
    // WriteBool stores a dword, so ReadInteger gives 1.
    EXPECT_EQ(reg.ReadInteger("v"), 1);
}

// ---------------------------------------------------------------------------------------------
// Atomic writes and failed writes.

TEST_F(RegistryTest, FailedWriteOfAFullFileLeavesTheOldFileWhole)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Compiler", "Old");
    const std::string before = ReadBytes(file_);
    // An old file time, so that only a failed write could make the registry read the file again.
    fs::last_write_time(file_, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(reg.ReadString("Compiler"), "Old");

    // The file-size limit makes every write past 16 bytes fail, for root too.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // 16 bytes is below the size of the file written already, so any rewrite of it fails.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string error = ErrorOf([&] { reg.WriteString("Compiler", std::string(300, 'N')); });
    const bool created = reg.OpenKey("New", true);
    // The limit is put back before any check, so later writes and test output are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(error, "Failed to set data for 'Compiler'");
    EXPECT_FALSE(created);
    EXPECT_EQ(ReadBytes(file_), before);
    EXPECT_EQ(FolderEntries(), Names{"registry.reg"});  // no temporary file left behind
    // The failed changes are not kept in memory either.
    EXPECT_EQ(reg.ReadString("Compiler"), "Old");
    EXPECT_FALSE(reg.KeyExists("New"));
}

TEST_F(RegistryTest, FolderThatIsAFileFailsTheWrite)
{
    // A plain file stands where the registry's folder would be created, so creating that folder
    // fails.
    const fs::path blocker = dir_ / "ulmar";
    WriteBytes(blocker, "not a folder");
    ScopedEnv registry("ULMAR_REGISTRY", (blocker / "registry.reg").c_str());
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, true));
    ASSERT_TRUE(reg.OpenKey("", false));  // the root exists without a file
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("path", "x"); }), "Failed to set data for 'path'");
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
    // Nothing was created beside the blocking file.
    EXPECT_EQ(FolderEntries(), Names{"ulmar"});
}

TEST_F(RegistryTest, RegistryPathThatIsAFolderIsReportedAndLeftAlone)
{
    // The registry path is a folder with a file inside. Every access reports it, whether or not it
    // creates, and nothing in it is removed.
    fs::create_directories(file_);
    WriteBytes(file_ / "inside", "kept");
    TRegistry reg;
    const std::string expected = "Cannot read registry file " + file_.string() + ": it is not a file";
    EXPECT_EQ(ErrorOf([&] { reg.OpenKey(kSettingsKey, true); }), expected);
    EXPECT_EQ(ErrorOf([&] { reg.KeyExists(kSettingsKey); }), expected);
    EXPECT_TRUE(fs::is_directory(file_));
    EXPECT_EQ(ReadBytes(file_ / "inside"), "kept");
}

TEST_F(RegistryTest, WriteKeepsTheFilesPermissionsAndWritesThroughALink)
{
    const fs::path real = dir_ / "real.reg";
    WriteBytes(real, kV5);
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // file_ is a link to a file with mode 0600. Renaming a new file over file_ would replace the
    // link itself, so the checks below need the target's contents replaced with the link and the
    // mode kept.
    fs::create_symlink(real, file_);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", true));
    reg.WriteString("v", "1");
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadBytes(real), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"v\"=\"1\"\r\n\r\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A settings file the user may not write is refused like a read-only source, and stays as it was.
TEST_F(RegistryTest, AReadOnlySettingsFileIsRefusedAndLeftAsItWas)
{
    const std::string old = kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"v\"=\"0\"\r\n\r\n";
    WriteBytes(file_, old);
    // Read-only for owner and group, so writing fails for a user without special rights.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("v", "1"); }), "Failed to set data for 'v'");
    EXPECT_EQ(ReadBytes(file_), old);
    // The cached value stays "0" as well.
    EXPECT_EQ(reg.ReadString("v"), "0");
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
}

// ---------------------------------------------------------------------------------------------
// Malformed files.

TEST_F(RegistryTest, MalformedFileIsReportedWithFileAndLineAndNeverOverwritten)
{
    const std::string header = "REGEDIT4\r\n\r\n";
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n";
    const struct {
        std::string content;
        int line;
        std::string what;
    } cases[] = {
        {"[HKEY_LOCAL_MACHINE\\X]\r\n", 1,
         "the first line is not \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\""},
        {"\xFE\xFF" + std::string("\0R\0E\0G", 6), 1,
         "the file is UTF-16 big-endian; settings files are read in UTF-16 little-endian, UTF-8 or Windows-1252"},
        {header + "[-HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n", 3, "deleting a key is not supported"},
        {header + key + "\"a\"=-\r\n", 4, "deleting a value is not supported"},
        {header + "\"a\"=\"b\"\r\n", 3, "a value before the first key"},
        {header + key + "\"a\"=\"b\r\n\"c\"=\"d\"\r\n", 4, "a text without its closing quote"},
        {header + key + "\"a\"=\"C:\\\"\r\n", 4, "a text without its closing quote"},
        {header + key + "\"a\"\r\n", 4, "expected \"=\" after the value's name"},
        {header + key + "\"a\"=\r\n", 4, "the value has no data"},
        {header + key + "\"a\"=word:1\r\n", 4, "unknown kind of value data"},
        {header + key + "\"a\"=dword:123456789\r\n", 4, "a dword value needs 1 to 8 hexadecimal digits"},
        {header + key + "\"a\"=dword:\r\n", 4, "a dword value needs 1 to 8 hexadecimal digits"},
        {header + key + "\"a\"=dword:12zz\r\n", 4, "unexpected text after the value"},
        {header + key + "\"a\"=\"b\" c\r\n", 4, "unexpected text after the value"},
        {header + key + "\"a\"=hex:01,0g\r\n", 4, "expected bytes of two hexadecimal digits separated by commas"},
        {header + key + "\"a\"=hex:01 02\r\n", 4, "expected bytes of two hexadecimal digits separated by commas"},
        {header + key + "\"a\"=hex:012\r\n", 4, "expected bytes of two hexadecimal digits separated by commas"},
        {header + key + "\"a\"=hex(x):01\r\n", 4, "invalid type in \"hex(N):\""},
        {header + key + "\"a\"=hex;01\r\n", 4, "expected \":\" after \"hex\""},
        {header + key + "\"a\"=hex:01,\\\r\n  02,\\\r\n  zz\r\n", 6,
         "expected bytes of two hexadecimal digits separated by commas"},
        {header + key + "\"a\"=hex:01,\\", 4, "the file ends after \"\\\""},
        {header + "[HKEY_NOWHERE\\X]\r\n", 3, "unknown root key \"HKEY_NOWHERE\""},
        {header + "[HKEY_LOCAL_MACHINE\\X\r\n", 3, "the key has no closing bracket"},
        {header + "[HKEY_LOCAL_MACHINE\\\\X]\r\n", 3, "the key path has an empty key name"},
        {header + "[]\r\n", 3, "the key path has an empty key name"},
        {header + key + "name=value\r\n", 4, "expected a key in brackets, a value or a comment"},
        // Lone CR and lone LF end lines too.
        {"REGEDIT4\r[HKEY_LOCAL_MACHINE\\X]\r\"a\"=dword:\r", 3, "a dword value needs 1 to 8 hexadecimal digits"},
        {"REGEDIT4\n\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=?\n", 5, "unknown kind of value data"},
        {Utf16LeWithBom(u"REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\X]\r\n\"a\"=dword:1x\r\n"), 4,
         "unexpected text after the value"},
        {Utf16LeWithBom(u"REGEDIT4\r\n\r\n") + "[", 3, "the UTF-16 text ends in half a character"},
    };
    for (const auto& c : cases) {
        WriteBytes(file_, c.content);
        TRegistry reg;
        const std::string expected =
            "Invalid registry file " + file_.string() + ", line " + std::to_string(c.line) + ": " + c.what;
        EXPECT_EQ(ErrorOf([&] { reg.OpenKey(kSettingsKey, true); }), expected);
        // Opening with and without creating both report the same file and line.
        EXPECT_EQ(ErrorOf([&] { reg.OpenKey("", false); }), expected);
        // A file that cannot be parsed is never rewritten.
        EXPECT_EQ(ReadBytes(file_), c.content) << expected;
    }
}

// Keys nest as deep as the Windows registry allows (512 levels below the root) and no deeper:
// a deeper key is refused with its file and line, however deep it goes, and nothing walks it.
TEST_F(RegistryTest, KeysNestedDeeperThanTheWindowsRegistryAllowsAreRefused)
{
    // Gives the root name followed by one "\k" for each level.
    const auto nested = [](size_t levels) {
        std::string path = "HKEY_LOCAL_MACHINE";
        for (size_t i = 0; i < levels; ++i) path += "\\k";
        return path;
    };
    const std::string deepest = kV5 + "[" + nested(512) + "]\r\n\"v\"=\"1\"\r\n";
    WriteBytes(file_, deepest);
    TRegistry reg;
    // Dropping the root name leaves a path that starts with a backslash, so it opens from the
    // root.
    ASSERT_TRUE(reg.OpenKey(nested(512).substr(std::strlen("HKEY_LOCAL_MACHINE")), false));
    EXPECT_EQ(reg.ReadString("v"), "1");
    reg.WriteString("v", "2");
    // Each level's header is 24 + 2i bytes for level i, so 512 levels make 274944 bytes in
    // headers, well under 1 MiB.
    EXPECT_LT(fs::file_size(file_), 1u << 20);  // a block per level, each naming its path
    // A 513th level is refused even when asked to create.
    EXPECT_FALSE(reg.OpenKey("deeper", true));  // one level more cannot be made either
    EXPECT_FALSE(reg.KeyExists("deeper"));

    for (const size_t levels : {513u, 50000u, 200000u}) {
        const std::string content = kV5 + "; deep\r\n[" + nested(levels) + "]\r\n\"v\"=\"1\"\r\n";
        WriteBytes(file_, content);
        TRegistry deep;
        EXPECT_EQ(ErrorOf([&] { deep.OpenKey(kSettingsKey, true); }),
                  "Invalid registry file " + file_.string() + ", line 4: the key is nested deeper than 512 levels")
            << levels;
        // EXPECT_TRUE on == keeps a mismatch from printing the huge contents.
        EXPECT_TRUE(ReadBytes(file_) == content) << "the file was changed";
    }
}

TEST_F(RegistryTest, MalformedFileRaisesUntilItIsMended)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    // The file is broken after the object has read it; its size changes, so the next call reads it
    // again.
    WriteBytes(file_, kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"broken\r\n");
    const std::string expected = "Invalid registry file " + file_.string() + ", line 4: a text without its closing quote";
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("path", "x"); }), expected);
    EXPECT_EQ(ErrorOf([&] { reg.ReadString("path"); }), expected);
    EXPECT_EQ(ErrorOf([&] { reg.GetKeyNames(); }), expected);
    // A write against a broken file fails without replacing it.
    EXPECT_EQ(ReadBytes(file_), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"broken\r\n");

    WriteBytes(file_, kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n\"path\"=\"mended\"\r\n");
    // Once the file parses, the same object recovers, and the open key Compiler is found in the
    // new contents.
    EXPECT_EQ(reg.ReadString("path"), "mended");
}

// ---------------------------------------------------------------------------------------------
// Edits by other programs.

TEST_F(RegistryTest, ChangesOnDiskArePickedUp)
{
    TRegistry reg, other;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Compiler", "1111");
    // The two objects share one file, each with its own open key and its own copy of the contents.
    ASSERT_TRUE(other.OpenKey(kSettingsKey, false));
    EXPECT_EQ(other.ReadString("Compiler"), "1111");

    // Same size and, as on a file system with coarse times, the same file time.
    const auto written = fs::last_write_time(file_);
    std::string text = ReadBytes(file_);
    text.replace(text.find("1111"), 4, "2222");
    WriteBytes(file_, text);
    // Unlike OldUnchangedFileIsNotReadAgain, the file time here is recent, so an unchanged time
    // and size do not let reg keep its copy.
    fs::last_write_time(file_, written);
    EXPECT_EQ(reg.ReadString("Compiler"), "2222");

    other.WriteString("Compiler", "three");
    // A write by one object is seen by the other at its next read.
    EXPECT_EQ(reg.ReadString("Compiler"), "three");

    // Written elsewhere and renamed over it, as editors do.
    WriteBytes(dir_ / "edited", kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\New]\r\n\r\n");
    // A rename puts a different file in place; the old Compiler value is gone and only the subkey
    // New remains.
    fs::rename(dir_ / "edited", file_);
    EXPECT_EQ(reg.ReadString("Compiler"), "");
    EXPECT_EQ(reg.GetKeyNames(), Names{"New"});

    // Removed: an empty registry, and the open key is gone; a write does not bring it back.
    fs::remove(file_);
    // With the file gone, even "" fails, since the open key no longer exists.
    EXPECT_FALSE(reg.KeyExists(""));
    EXPECT_EQ(reg.ReadString("Compiler"), "");
    // The write fails because its key is gone, so the file is not recreated.
    EXPECT_EQ(ErrorOf([&] { reg.WriteString("Compiler", "x"); }), "Failed to set data for 'Compiler'");
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RegistryTest, OldUnchangedFileIsNotReadAgain)
{
    // Time and size unchanged, and the file's time well before the last read: the contents
    // read before stand. (Shows that the check is by time and size, not by reading.)
    WriteBytes(file_, kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"v\"=\"aaaa\"\r\n");
    // An hour before now, well before the read below.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file_, old);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));
    EXPECT_EQ(reg.ReadString("v"), "aaaa");
    WriteBytes(file_, kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"v\"=\"bbbb\"\r\n");
    // "bbbb" has the same length as "aaaa" and the time is put back, so neither size nor time
    // shows the change.
    fs::last_write_time(file_, old);
    EXPECT_EQ(reg.ReadString("v"), "aaaa");
    // One second later counts as a change, and the file is read again.
    fs::last_write_time(file_, old + std::chrono::seconds(1));
    EXPECT_EQ(reg.ReadString("v"), "bbbb");
}

// Two programs changing settings at once: every change each reports as made is in the file.
TEST_F(RegistryTest, TwoProgramsChangingSettingsAtOnceKeepEveryChange)
{
    constexpr int kWrites = 300;
    const auto start = [&](const char* prefix) {
        const std::string count = std::to_string(kWrites);
        // ULMAR_SETTINGS_WRITER is the helper program's path, set when the tests are built. It
        // gets a name prefix and a count of writes.
        char* const argv[] = {const_cast<char*>(ULMAR_SETTINGS_WRITER), const_cast<char*>(prefix),
                              const_cast<char*>(count.c_str()), nullptr};
        pid_t pid = -1;
        // environ passes this process's environment on, so ULMAR_REGISTRY points the helper at the
        // test's file.
        EXPECT_EQ(posix_spawn(&pid, ULMAR_SETTINGS_WRITER, nullptr, nullptr, argv, environ), 0);
        return pid;
    };
    const auto refusals = [](pid_t pid) {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        // The helper's exit status, or -1 if it did not exit normally; 0 is expected.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const pid_t first = start("a");
    const pid_t second = start("b");
    EXPECT_EQ(refusals(first), 0);
    EXPECT_EQ(refusals(second), 0);

    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    int kept = 0;
    for (const char* prefix : {"a", "b"})
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = prefix + std::to_string(i);
            // A name counts only when its value equals the name, as each helper wrote it.
            kept += reg.ReadString(name) == name;
        }
    // 2 × 300 = 600: no change of either program was lost when the other rewrote the file.
    EXPECT_EQ(kept, 2 * kWrites);
}

// While another program of ours keeps the settings locked, a change waits a while and is then
// refused with a message saying so; nothing is written. (The lock is the file's.)
TEST_F(RegistryTest, AChangeIsRefusedWhileAnotherProgramKeepsTheSettingsLocked)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("path", "old");
    const std::string before = ReadBytes(file_);

    // The zero wait means the lock is taken at once or not at all.
    auto holder = std::make_unique<SettingsLock>(file_.string(), SettingsLock::Use::Change, std::chrono::seconds(0));
    ASSERT_EQ(holder->Outcome(), SettingsLock::State::Held);
    const auto started = std::chrono::steady_clock::now();
    const std::string refused = ErrorOf([&] { reg.WriteString("path", "new"); });
    const auto waited = std::chrono::steady_clock::now() - started;
    // Creating a key also needs the lock, and is refused in the same way.
    const bool created = reg.OpenKey("New", true);
    // The lock is released before the checks, so the last write below can go through.
    holder.reset();

    EXPECT_EQ(refused, "Failed to set data for 'path': the settings file " + file_.string() +
                           " is kept locked by another program");
    EXPECT_FALSE(created);
    EXPECT_LT(waited, std::chrono::seconds(60));  // bounded, however slow the machine
    EXPECT_EQ(ReadBytes(file_), before);
    reg.WriteString("path", "new");  // the lock released, the change goes through
    EXPECT_EQ(reg.ReadString("path"), "new");
}

// A write of what the key holds already (as a reader sees it) leaves the file exactly as it is,
// comments and all; a write that changes something replaces it.
TEST_F(RegistryTest, AWriteOfWhatTheKeyHoldsLeavesTheFileAsItIs)
{
    // The export has no parent blocks and no final blank line, so any rewrite would change its
    // bytes; equal bytes mean nothing was written.
    const std::string exported = kV5 + "; exported by hand\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\"path\"=\"C:\\\\src\"\r\n"
                                       "\"OEM\"=dword:00000001\r\n\"Help\"=hex(2):61,00,62,00,00,00\r\n";
    WriteBytes(file_, exported);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));
    ASSERT_EQ(reg.ReadString("path"), "C:\\src");
    ASSERT_EQ(reg.ReadString("Help"), "ab");
    reg.WriteString("path", "C:\\src");
    reg.WriteBool("OEM", true);
    // "ab" is what Help reads as, so writing it back counts as no change, and the hex(2) form
    // stays.
    reg.WriteString("Help", "ab");
    EXPECT_EQ(ReadBytes(file_), exported);

    reg.WriteBool("OEM", false);
    EXPECT_NE(ReadBytes(file_), exported);
    // The changed write went through; the rest of the key is unchanged.
    EXPECT_EQ(reg.ReadInteger("OEM"), 0);
    EXPECT_EQ(reg.ReadString("path"), "C:\\src");
}

// A settings file written by hand keeps its comments where they stood, and its keys and values
// in their order, when a value is written; a new value goes at the end of its key, a new key at
// the end of the file.
TEST_F(RegistryTest, AWriteKeepsTheCommentsAndTheOrderOfAHandWrittenFile)
{
    WriteBytes(file_,
               "REGEDIT4\n"
               "; Settings of the workbench, written by hand\n"
               "\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\n"
               "; where it is installed\n"
               "\"Install\"=\"C:\\\\Kelmora\\\\\"\n"
               "\"path\"=\"C:\\\\old\\\\\"\n"
               "   ; the rest as the installer left it\n"
               "\"Show Device Info\"=dword:00000000\n"
               "\"Compiler\"=\"Test\"\n"
               "\n"
               "; the compiler\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\n"
               "\"symbols\"=\"sym.txt\"\n"
               "\"CodeGen\"=dword:00000003\n"
               "\n"
               "; end of the settings\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    reg.WriteString("path", "C:\\new\\");
    // After the write, the first comment stays on top, the parent blocks follow it, and the
    // indented comment loses its indentation. The REGEDIT4 header and LF line ends are replaced.
    const std::string settings = "; Settings of the workbench, written by hand\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora]\r\n\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
                                 "; where it is installed\r\n"
                                 "\"Install\"=\"C:\\\\Kelmora\\\\\"\r\n"
                                 "\"path\"=\"C:\\\\new\\\\\"\r\n"
                                 "; the rest as the installer left it\r\n"
                                 "\"Show Device Info\"=dword:00000000\r\n"
                                 "\"Compiler\"=\"Test\"\r\n";
    const std::string compiler = "; the compiler\r\n"
                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n"
                                 "\"symbols\"=\"sym.txt\"\r\n"
                                 "\"CodeGen\"=dword:00000003\r\n";
    const std::string end = "; end of the settings\r\n";
    EXPECT_EQ(ReadBytes(file_), kV5 + settings + "\r\n" + compiler + "\r\n" + end);

    reg.WriteString("OEM", "new value");
    ASSERT_TRUE(reg.OpenKey("Other", true));
    // OEM goes at the end of its key's block; Other, opened relative to Compiler, goes after the
    // last comment of the file.
    EXPECT_EQ(ReadBytes(file_), kV5 + settings + "\"OEM\"=\"new value\"\r\n\r\n" + compiler + "\r\n" + end +
                                    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Other]\r\n\r\n");
    // Enumeration stays alphabetical, whatever the order in the file.
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(reg.GetValueNames(), (Names{"Compiler", "Install", "OEM", "path", "Show Device Info"}));
    EXPECT_EQ(reg.GetKeyNames(), (Names{"Other", "Test"}));
}

// Hand-written files: the first write lays each out as every later write does, with each comment
// where it stood (before the value or key it stood before, or after the last value of its key);
// a write of what the file holds leaves it byte for byte as it is.
TEST_F(RegistryTest, EveryWriteOfAHandWrittenFileLaysItOutAsTheFirstDid)
{
    struct Case {
        const char* what;
        // "v" = "old" reads from the last line that gives v.
        std::string handWritten;  // the key "SOFTWARE" holds "v"="old"
        std::string firstWrite;   // after "v" = "new"
    };
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE]";
    const std::string other = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]";
    // When v is given twice, the earlier line is dropped and v stays where it counted, after its
    // comment. Blank lines inside a block are dropped, and a single blank line separates blocks.
    const std::vector<Case> cases = {
        {"a comment before a value given twice",
         "REGEDIT4\n\n" + key + "\n\"v\"=\"first\"\n\"w\"=\"1\"\n; the value that counts\n\"v\"=\"old\"\n\n",
         kV5 + key + "\r\n\"w\"=\"1\"\r\n; the value that counts\r\n\"v\"=\"new\"\r\n\r\n"},
        {"a comment after the key's last value",
         "REGEDIT4\n\n" + key + "\n\"v\"=\"old\"\n; after the last value\n\n" + other + "\n\"x\"=\"1\"\n",
         kV5 + key + "\r\n\"v\"=\"new\"\r\n; after the last value\r\n\r\n" + other + "\r\n\"x\"=\"1\"\r\n\r\n"},
        {"a comment after the last value at the end of the file",
         kV5 + key + "\r\n\"v\"=\"old\"\r\n; the end",
         kV5 + key + "\r\n\"v\"=\"new\"\r\n; the end\r\n\r\n"},
        {"a comment right above the next key",
         "REGEDIT4\n" + key + "\n\"v\"=\"old\"\n; the other key\n" + other + "\n",
         kV5 + key + "\r\n\"v\"=\"new\"\r\n\r\n; the other key\r\n" + other + "\r\n\r\n"},
        {"comments between blocks and at the end",
         "REGEDIT4\n; the top\n\n" + key + "\n\"v\"=\"old\"\n\n; between\n\n; the key below\n" + other +
             "\n\n; the end\n",
         kV5 + "; the top\r\n" + key + "\r\n\"v\"=\"new\"\r\n\r\n; between\r\n; the key below\r\n" + other +
             "\r\n\r\n; the end\r\n"},
        {"blank lines and indented comments in a block",
         "REGEDIT4\n\n" + key + "\n\"a\"=\"1\"\n\n   ; about v\n\n\"v\"=\"old\"\n\n\n\"z\"=\"2\"\n",
         kV5 + key + "\r\n\"a\"=\"1\"\r\n; about v\r\n\"v\"=\"new\"\r\n\"z\"=\"2\"\r\n\r\n"},
        {"a comment in a key with no value",
         "REGEDIT4\n\n" + key + "\n\"v\"=\"old\"\n\n" + other + "\n; nothing yet\n\n",
         kV5 + key + "\r\n\"v\"=\"new\"\r\n\r\n" + other + "\r\n; nothing yet\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file_, c.handWritten);
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));
        ASSERT_EQ(reg.ReadString("v"), "old");
        reg.WriteString("v", "new");
        EXPECT_EQ(ReadBytes(file_), c.firstWrite);
        // Writing another value and then the first one again gives the same bytes, so each later
        // write lays the file out as the first did.
        reg.WriteString("v", "again");
        reg.WriteString("v", "new");
        EXPECT_EQ(ReadBytes(file_), c.firstWrite);
        // A write of what the key holds already leaves those bytes untouched.
        reg.WriteString("v", "new");
        EXPECT_EQ(ReadBytes(file_), c.firstWrite);
    }
}

// A REGEDIT4 export holds its texts in hex form as 8-bit bytes; the file is written back as
// version 5, where they must stand as UTF-16 to read as the same texts: an expandable text and
// a list of texts alike. Binary data stays as it was.
TEST_F(RegistryTest, Regedit4TextsInHexFormAreWrittenBackAsTheSameTexts)
{
    WriteBytes(file_,
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\n"
               "\"Help\"=hex(2):61,e9,00\n"
               "\"List\"=hex(7):61,00,62,63,00,00\n"
               "\"Blob\"=hex:61,00\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));
    reg.WriteString("New", "x");
    // Each text byte becomes a UTF-16LE unit with 00 added: 61,e9,00 becomes 61,00,e9,00,00,00.
    // Blob, plain binary, keeps its bytes.
    EXPECT_EQ(ReadBytes(file_), kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
                                      "\"Help\"=hex(2):61,00,e9,00,00,00\r\n"
                                      "\"List\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n"
                                      "\"Blob\"=hex:61,00\r\n"
                                      "\"New\"=\"x\"\r\n"
                                      "\r\n");
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("SOFTWARE", false));
    // Read back, the hex(2) value gives the same text it held in the REGEDIT4 file.
    EXPECT_EQ(again.ReadString("Help"), "aé");
}

}  // namespace
}  // namespace ulmar
