// A Windows installation dropped in as it is: the settings exported by regedit from wherever the
// installer put them, names in whatever case the installer or the medium left them, wine's drives.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdlib>

#include "Workbench.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {
namespace {

using test::Exists;
using test::Utf16LeWithBom;
using test::WriteBytes;
using test::ReadFile;
using test::WorkbenchFixture;

const char kPlainKey[] = "SOFTWARE\\Kelmora\\Compiler";
const char kWowKey[] = "SOFTWARE\\WOW6432Node\\Kelmora\\Compiler";

// An export of the settings key at `key` with the fixture's settings and compiler keys.
std::string SettingsExport(const WorkbenchFixture& fixture, const std::string& key,
                           const std::vector<std::string>& compilers)
{
    const std::string root = "[HKEY_LOCAL_MACHINE\\" + key;
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n" + root + "]\r\n";
    for (const std::string& line : fixture.Install.DefaultSettings(compilers.front())) text += line + "\r\n";
    text += "\r\n";
    for (const std::string& name : compilers)
        text += root + "\\" + name + "]\r\n" + WorkbenchFixture::DefaultCompilerKey() + "\r\n";
    return text;
}

QAction* CompilerItem(TMain& window, const std::string& name)
{
    for (QAction* item : window.CompilerItems())
        if (FromQ(item->text()) == name) return item;
    return nullptr;
}

TEST(SettingsExport, IsReadFromWhereTheInstallerPutItAndNotRewrittenAtStartUp)
{
    struct Case { const char* key; bool utf16; };
    const Case cases[] = {{kWowKey, true}, {kWowKey, false}, {kPlainKey, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.utf16 ? " UTF-16" : " 8-bit"));
        WorkbenchFixture fixture;
        const std::string text = SettingsExport(fixture, c.key, {"Test", "Other"});
        // regedit's version 5 export is UTF-16LE.
        const QString latin1 = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
        const std::string bytes = c.utf16 ? Utf16LeWithBom(latin1.toStdU16String()) : text;
        WriteBytes(fixture.Install.RegistryPath(), bytes);
        // A source in the folder the settings name already, opened from the command line.
        SetCommandLine({fixture.Install.WriteFile("pump.bas", "Dim a\r\n")});

        TMain window;
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_EQ(window.CompilerName, "Test");
        EXPECT_EQ(window.InstallDir, fixture.Install.FolderText());
        EXPECT_EQ(window.SourceFileName, "pump.bas");
        EXPECT_EQ(CompilerParameters, "-S config\\symbols.txt  -g 3 -x");
        EXPECT_EQ(ReadFile(fixture.Install.RegistryPath()), bytes) << "the export was rewritten at start-up";

        // A choice the user makes is stored in the key the settings came from.
        QAction* other = CompilerItem(window, "Other");
        ASSERT_NE(other, nullptr);
        other->trigger();
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(c.key, false));
        EXPECT_EQ(registry.ReadString("Compiler"), "Other");
        registry.CloseKey();
        if (std::string(c.key) == kWowKey) {
            EXPECT_FALSE(registry.KeyExists(kPlainKey));
        }
    }
}

std::vector<std::string> HelpCaptions(TMain& window)
{
    std::vector<std::string> captions;
    for (QAction* item : window.Help1->actions())
        if (!item->isSeparator() && item != window.About1) captions.push_back(FromQ(item->text()));
    return captions;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// regedit writes a value of the expandable text type as hex(2): UTF-16LE in a version 5 export,
// 8-bit text in a REGEDIT4 one, each with its terminating NUL.
TEST(SettingsExport, ExpandableTextValuesReadAsText)
{
    struct Case { const char* header; const char* helpFile; };
    const Case cases[] = {
        {"Windows Registry Editor Version 5.00",
         "hex(2):75,00,63,00,6f,00,6d,00,70,00,2e,00,68,00,6c,00,\
  70,00,00,00"},
        {"REGEDIT4", "hex(2):75,63,6f,6d,70,2e,68,6c,70,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        WorkbenchFixture fixture;
        std::string text = SettingsExport(fixture, kPlainKey, {"Test", "Other"});
        text = Replaced(text, "Windows Registry Editor Version 5.00", c.header);
        text = Replaced(text, "\"HelpFile\"=\"\"", std::string("\"HelpFile\"=") + c.helpFile);
        WriteBytes(fixture.Install.RegistryPath(), text);

        TMain window;
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_EQ(CompilerHelpFile, "ucomp.hlp");
        EXPECT_EQ(HelpCaptions(window), std::vector<std::string>{"ucomp"});
        EXPECT_EQ(CompilerParameters, "-S config\\symbols.txt  -g 3 -x");

        // The file rewritten by a choice of the user still holds the same text.
        CompilerItem(window, "Other")->trigger();
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(std::string(kPlainKey) + "\\Test", false));
        EXPECT_EQ(registry.ReadString("HelpFile"), "ucomp.hlp");
    }
}

// Installers and FAT media leave names in upper or mixed case; Windows finds them whatever the
// case the settings and the fixed names use.
TEST(InstallationNames, MatchWithoutRegardToCaseFolderByFolder)
{
    WorkbenchFixture fixture(Replaced(WorkbenchFixture::DefaultCompilerKey(), "symbols.txt", "sym.txt"));
    const std::string folder = fixture.Install.Folder();
    QDir(QString::fromStdString(folder + "config")).removeRecursively();
    fixture.Install.WriteFile("Config/SYM.TXT", "4.10\r\n100 1 0 Pressure [Main.Input] reading\r\n");
    fixture.Install.WriteFile("Config/TEMPLATES.TXT", "Loop For i = 1 To 10\\nNext i\r\n");
    fixture.InstallCompiler("COMP.EXE");
    fixture.InstallConverter("BIN2HEX.EXE");
    const std::string source = fixture.Install.WriteFile("src/pump.bas", "Dim a\r\n");
    SetCommandLine({source});
    auto window = fixture.Start();

    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
    EXPECT_TRUE(window->ToolButton6->isEnabled());
    EXPECT_EQ(window->CompilerVersion, "2.1.0.7");
    EXPECT_EQ(window->SymbolsVersion, "4.10");
    EXPECT_EQ(CompilerParameters, "-S config\\sym.txt  -g 3 -x");
    EXPECT_EQ(window->PopupMenuTemplates->actions().size(), 1);

    // The compiler's work files, in whatever case it writes them.
    fixture.Behave("compile.cmp", "100: 1,2\r\n");
    fixture.Behave("COMPILE.INC", "inc\r\n");
    window->Compile1Click();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{"Code compiled succesfully."});
    EXPECT_EQ(ReadFile(folder + "args.txt"), "-S|config\\sym.txt|-g|3|-x|");
    EXPECT_EQ(ReadFile(folder + "src/pump.inc"), "inc\r\n");
    EXPECT_EQ(ReadFile(folder + "src/pump.hex"), "100: 1,2\r\n");
    EXPECT_FALSE(Exists(folder + "COMPILE.INC"));

    fixture.Boxes.Clear();
    QFile::remove(QString::fromStdString(folder + "behave/COMPILE.INC"));
    fixture.Behave("ERROR.ERR", "pump.bas: Error 1 undefined\r\n");
    window->Compile1Click();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{"Error compiling code.\r\nCompilation failed at line 1"});
    for (const char* work : {"compile.bas", "compile.cmp", "ERROR.ERR"}) EXPECT_FALSE(Exists(folder + work)) << work;
}

// The results of a new source go to the settings' "path", whatever the case it names the folder in.
TEST(InstallationNames, TheSettingsFolderForResultsMatchesWithoutRegardToCase)
{
    WorkbenchFixture fixture;
    fixture.InstallCompiler();
    fixture.Install.WriteFile("work/.keep", "");
    std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
    std::string work;
    for (char c : fixture.Install.FolderText() + "WORK\\") work += c == '\\' ? std::string("\\\\") : std::string(1, c);
    settings[1] = "\"path\"=\"" + work + "\"";
    fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                WorkbenchFixture::DefaultCompilerKey());
    SetCommandLine({});
    TMain window;
    fixture.Behave("compile.cmp", "100: 1\r\n");
    window.Compile1Click();
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{"Code compiled succesfully."});
    EXPECT_EQ(ReadFile(fixture.Install.Folder() + "work/new.cmp"), "100: 1\r\n");
}

// A drive letter means what the wine prefix's drive links say; only a prefix without them falls
// back to drive_c (and Z: to the root).
TEST(InstallationNames, DriveLettersFollowTheWinePrefixsDriveLinks)
{
    struct Case { const char* drive; std::vector<std::pair<std::string, std::string>> links; };
    const Case cases[] = {
        {"D:", {{"dosdevices/d:", "<install>"}, {"dosdevices/c:", "../drive_c"}}},
        {"c:", {{"dosdevices/c:", "<install>"}}},
        {"C:", {{"dosdevices/c:", "../elsewhere"}, {"elsewhere", "<install>"}}},
        {"C:", {{"drive_c", "<install>"}}},  // no drive links at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " " + c.links.front().first);
        WorkbenchFixture fixture;
        fixture.InstallCompiler();
        const std::string install = fixture.Install.Folder();
        const std::string prefix = install + "prefix/";
        QDir().mkpath(QString::fromStdString(prefix + "dosdevices"));
        for (const auto& [link, target] : c.links) {
            const std::string to = target == "<install>" ? install : target;
            ASSERT_TRUE(QFile::link(QString::fromStdString(to), QString::fromStdString(prefix + link))) << link;
        }
        test::ScopedEnv wine("WINEPREFIX", prefix.c_str());
        const std::string folder = std::string(c.drive) + "\\\\";
        fixture.Install.WriteSettings({"\"Install\"=\"" + folder + "\"", "\"path\"=\"" + folder + "\"",
                                       "\"Show Device Info\"=dword:00000000", "\"Compiler\"=\"Test\""},
                                      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                          WorkbenchFixture::DefaultCompilerKey());
        TMain window;
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_TRUE(window.ToolButton6->isEnabled());
        EXPECT_EQ(window.CompilerVersion, "2.1.0.7");
        EXPECT_EQ(window.SymbolsVersion, "1.0");
    }
}

// A prefix with drive links maps only the letters it has links for: an installation on D: is not
// found on C: (whose compiler would run in its place), and each message that names a path on D:
// tells which link is missing and how to make it.
TEST(InstallationNames, ADriveLetterThePrefixDoesNotMapIsNotFoundAndTheMissingLinkIsNamed)
{
    WorkbenchFixture fixture;
    const std::string prefix = fixture.Install.Folder() + "prefix";
    QDir().mkpath(QString::fromStdString(prefix + "/dosdevices"));
    QDir().mkpath(QString::fromStdString(prefix + "/drive_c/Kelmora/config"));
    QDir().mkpath(QString::fromStdString(prefix + "/drive_c/work"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../drive_c"), QString::fromStdString(prefix + "/dosdevices/c:")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), QString::fromStdString(prefix + "/dosdevices/z:")));
    // C: holds an installation of its own, which must not stand in for D:'s.
    fixture.Install.WriteFile("prefix/drive_c/Kelmora/config/symbols.txt", "1.0\r\n");
    fixture.InstallCompiler("prefix/drive_c/Kelmora/comp.exe");
    test::ScopedEnv wine("WINEPREFIX", prefix.c_str());
    fixture.Install.WriteSettings({"\"Install\"=\"D:\\\\Kelmora\\\\\"", "\"path\"=\"D:\\\\work\\\\\"",
                                   "\"Show Device Info\"=dword:00000000", "\"Compiler\"=\"Test\""},
                                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                      WorkbenchFixture::DefaultCompilerKey());
    const std::string link = prefix + "/dosdevices/d:";
    const auto namesTheLink = [&](const std::string& text) {
        return text.find("no link " + link) != std::string::npos && text.find("ln -s ") != std::string::npos &&
               text.find(" " + link) != std::string::npos;
    };

    TMain window;
    ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Texts()[0].rfind("Symbols file, symbols.txt, not found in D:\\Kelmora\\config\\", 0), 0u)
        << fixture.Boxes.Texts()[0];
    EXPECT_TRUE(namesTheLink(fixture.Boxes.Texts()[0])) << fixture.Boxes.Texts()[0];
    EXPECT_NE(window.CompilerVersion, "2.1.0.7") << "C:'s compiler was taken";
    EXPECT_FALSE(window.ToolButton6->isEnabled());

    fixture.Boxes.Clear();
    window.Compile1Click();
    ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
    EXPECT_FALSE(Exists(fixture.Install.Folder() + "prefix/drive_c/work/new.cmp"));
    EXPECT_FALSE(Exists(fixture.Install.Folder() + "prefix/drive_c/Kelmora/args.txt")) << "C:'s compiler ran";
    EXPECT_TRUE(namesTheLink(fixture.Boxes.Texts()[0])) << fixture.Boxes.Texts()[0];
}

// An installation whose help menu has one help file, and the window on it.
struct HelpBench {
    // The main help file named by a native path; the file itself in the installation folder, in
    // the case the installer left it.
    std::unique_ptr<TMain> Start(const std::string& file = "MAIN.HLP")
    {
        fixture.Install.WriteFile(file, "help");
        std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
        settings.push_back("\"helpFile\"=\"/opt/kelmora/help/Main.hlp\"");
        fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                    WorkbenchFixture::DefaultCompilerKey());
        auto window = std::make_unique<TMain>();
        EXPECT_EQ(HelpCaptions(*window), std::vector<std::string>{"Main"});
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        return window;
    }
    QAction* HelpItem(TMain& window)
    {
        for (QAction* item : window.Help1->actions())
            if (FromQ(item->text()) == "Main") return item;
        return nullptr;
    }

    WorkbenchFixture fixture;
};

class HelpViewerTest : public ::testing::Test, public HelpBench {};

TEST_F(HelpViewerTest, UnderWineTheViewerGetsTheFileAlone)
{
    const std::string bin = fixture.Install.Folder() + "bin/";
    const std::string record = fixture.Install.Folder() + "wine-args.txt";
    fixture.Install.WriteFile("bin/wine", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + record + ".new\nmv " + record +
                                              ".new " + record + "\n", true);
    const char* oldPath = std::getenv("PATH");
    test::ScopedEnv path("PATH", (bin + ":" + (oldPath ? oldPath : "")).c_str());
    auto window = Start();
    QAction* item = HelpItem(*window);
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(test::WaitUntil([&] { return Exists(record); }, 30000));
    EXPECT_EQ(ReadFile(record), "winhlp32.exe\nZ:" + PathText(fixture.Install.Folder() + "MAIN.HLP") + "\n");
    EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
}

// With nothing on the machine to show the file, the user is told which file cannot be shown and
// why: a Windows help file needs wine; a help file of another kind (here one without the
// extension of Windows help files) goes to the desktop's viewer, and there is none.
TEST(HelpViewer, WithoutAViewerTheUserIsToldWhichFileCannotBeShownAndWhy)
{
    struct Case {
        const char* file;
        const char* shown;   // the file as the message names it
        const char* reason;
    };
    const Case cases[] = {{"MAIN.HLP", "MAIN.HLP", "wine"}, {"MAIN", "MAIN cannot", "No program here opens such a file."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HelpBench bench;
        const std::string bin = bench.fixture.Install.Folder() + "bin";
        QDir().mkpath(QString::fromStdString(bin));
        test::ScopedEnv path("PATH", bin.c_str());
        auto window = bench.Start(c.file);
        QAction* item = bench.HelpItem(*window);
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(bench.fixture.Boxes.Boxes().size(), 1u);
        const MessageRecord& box = bench.fixture.Boxes.Boxes()[0];
        EXPECT_EQ(box.Kind, TMsgDlgType::mtWarning);
        EXPECT_NE(box.Text.find(bench.fixture.Install.Folder() + c.shown), std::string::npos) << box.Text;
        EXPECT_NE(box.Text.find(c.reason), std::string::npos) << box.Text;
    }
}

}  // namespace
}  // namespace ulmar
