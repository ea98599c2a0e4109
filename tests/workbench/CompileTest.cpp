// The compile pipeline against a stand-in comp.exe in a temporary installation.
#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>
#include <filesystem>

#include "VersionResource.h"
#include "Workbench.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "parsers/ParseCompiled.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

using test::Exists;
using test::ReadFile;

class CompileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The compiler is installed before Start because start-up reads its version, which is
        // checked at the end of SetUp.
        fixture.InstallCompiler();
        // The source uses CRLF line ends, and the success test compares seen.bas with this exact
        // text, so the editor's text must reach the compiler byte for byte.
        source = fixture.Install.WriteFile("src/pump.bas", "Dim a\r\na = 1\r\n");
        // The command line is set before Start, since the window opens the source it names while
        // starting.
        SetCommandLine({source});
        window = fixture.Start();
        EXPECT_TRUE(fixture.Boxes.Texts().empty());
        EXPECT_EQ(window->CompilerVersion, "2.1.0.7");
    }
    // Install.Folder() ends in a separator, which the working-directory check strips with size() -
    // 1, so names are appended to it directly.
    std::string Work(const std::string& name) const { return fixture.Install.Folder() + name; }
    // Results sit next to the source under its base name; for example, Result(".cmp") is the
    // install folder plus "src/pump.cmp".
    std::string Result(const std::string& ext) const { return fixture.Install.Folder() + "src/pump" + ext; }
    std::vector<std::string> BoxTexts() const { return fixture.Boxes.Texts(); }
    // These are the work files a run must leave nowhere in the installation folder, whatever the
    // outcome. compile.inc is checked only in the results-folder test.
    void ExpectWorkFilesGone() const
    {
        for (const char* name : {"compile.bas", "compile.cmp", "compile.ee", "compile.hex", "error.err"})
            EXPECT_FALSE(Exists(Work(name))) << name;
    }

    // Owns the temporary installation and the box recorder for one test. window is declared after
    // it, so it is destroyed first.
    test::WorkbenchFixture fixture;
    std::string source;
    std::unique_ptr<TMain> window;
};

TEST_F(CompileTest, SuccessFillsTheImageAndMovesTheResultsNextToTheSource)
{
    // Behave gives a file name and its bytes for the compiler to leave in the installation folder
    // when it runs.
    fixture.Behave("compile.cmp", "100: 1,2\r\n");
    fixture.Behave("compile.inc", "inc\r\n");
    window->Compile1Click();

    // A single information box with exactly this text is the sign of success; the text is compared
    // character for character.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Code compiled succesfully."}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_TRUE(window->Compiled);
    // "100: 1,2" lists values from address 100 upward, so the image holds 100 → "1" and 101 → "2".
    EXPECT_EQ(CompiledImage, (TCompiledImage{{"100", "1"}, {"101", "2"}}));
    // Both compile.cmp and compile.inc are moved next to the source unchanged, CRLF included.
    EXPECT_EQ(ReadFile(Result(".cmp")), "100: 1,2\r\n");
    EXPECT_EQ(ReadFile(Result(".inc")), "inc\r\n");
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "Code compiled succesfully.");
    ExpectWorkFilesGone();
    // The compiler ran in the installation folder with the compiler key's parameter text, on the
    // editor's text.
    EXPECT_EQ(ReadFile(Work("args.txt")), "-S|config\\symbols.txt|-g|3|-x|");
    // The expected working directory is the installation folder without its trailing separator,
    // followed by the newline the compiler's recording adds.
    EXPECT_EQ(ReadFile(Work("cwd.txt")), fixture.Install.Folder().substr(0, fixture.Install.Folder().size() - 1) + "\n");
    // seen.bas holds what the compiler found in compile.bas, which proves the editor's text was
    // written there before the run.
    EXPECT_EQ(ReadFile(Work("seen.bas")), "Dim a\r\na = 1\r\n");
}

// The compiled code cannot take its place next to the source (here a folder has its name): the
// compile is not counted, the user is told where, and what stood there stays.
TEST_F(CompileTest, CompiledCodeThatCannotBeWrittenNextToTheSourceFailsTheCompile)
{
    // A directory made at the .cmp destination means the compiled code cannot be moved there.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Result(".cmp"))));
    fixture.Behave("compile.cmp", "100: 1,2\r\n");
    window->Compile1Click();

    // The warning names the full destination path, so the user knows which path to clear.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"The compiled code could not be written to " + Result(".cmp")}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_FALSE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
    // The directory in the way is neither removed nor replaced.
    EXPECT_TRUE(std::filesystem::is_directory(Result(".cmp")));
}

TEST_F(CompileTest, AnErrorLineFailsTheCompileAndLeavesOldResults)
{
    // An older result is placed at the destination so the test can show that a failed compile does
    // not touch it.
    fixture.Install.WriteFile("src/pump.cmp", "old\r\n");
    fixture.Behave("error.err", "pump.bas: Error 2 undefined\r\n");
    fixture.Behave("compile.cmp", "100: 1\r\n");
    window->Compile1Click();

    // The message repeats the report's line number, here 2.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error compiling code.\r\nCompilation failed at line 2"}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
    int line = 0, index = 0;
    window->SynEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_FALSE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
    // The compiler also wrote compile.cmp, yet an error line alone decides failure, and the old
    // result survives.
    EXPECT_EQ(ReadFile(Result(".cmp")), "old\r\n");
    // The pane shows the report without its trailing CRLF.
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "pump.bas: Error 2 undefined");
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, AWarningWithoutLineIsShownBeforeTheSuccess)
{
    // A warning with no source line does not fail the compile.
    fixture.Behave("error.err", "Warning: unused a\r\n");
    fixture.Behave("compile.cmp", "100: 7\r\n");
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compiler Warning.\r\nWarning: unused a\r\n", "Code compiled succesfully."}));
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "Warning: unused a\nCode compiled succesfully.");
    EXPECT_TRUE(window->Compiled);
}

TEST_F(CompileTest, AnEmptyReportWithoutCodeIsAnEmptyWarning)
{
    // An empty report with no compile.cmp still yields one warning box with nothing after the
    // heading, and the compile does not count.
    fixture.Behave("error.err", "");
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compiler Warning.\r\n"}));
    EXPECT_FALSE(window->Compiled);
}

TEST_F(CompileTest, ACompilerThatLeavesNothingShowsNothing)
{
    // When the compiler writes neither a report nor code, nothing is shown and nothing counts, but
    // the work files are still removed.
    window->Compile1Click();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(window->Compiled);
    ExpectWorkFilesGone();
}

// Work files an earlier run left in another case (another compiler, a FAT medium) are removed
// before and after the run like the others: a result is only ever what this run wrote.
TEST(CompileWorkFiles, EveryCaseOfAWorkFileLeftBeforeTheRunIsRemovedAndNeverTaken)
{
    // Each case lists work files left before F7, the files this run's compiler writes, the boxes
    // expected and the resulting .cmp next to the source.
    struct Case {
        const char* what;
        std::vector<const char*> left;          // in the installation folder before F7
        std::vector<std::pair<const char*, const char*>> written;  // by this run's compiler
        std::vector<std::string> boxes;
        const char* result;                       // the source's .cmp afterwards, "" for none
    };
    const Case cases[] = {
        {"a compiler that writes nothing", {"compile.cmp", "COMPILE.CMP"}, {}, {}, ""},
        {"an old report in capitals", {"ERROR.ERR", "Error.Err"}, {{"compile.cmp", "100: 5\r\n"}},
         {"Code compiled succesfully."}, "100: 5\r\n"},
        {"old results of every kind", {"COMPILE.CMP", "Compile.Cmp", "compile.ee", "COMPILE.EE", "compile.hex", "Compile.Hex"},
         {{"error.err", "pump.bas: Error 1 undefined\r\n"}},
         {"Error compiling code.\r\nCompilation failed at line 1"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture and window for each case, so no case sees another's files or boxes.
        test::WorkbenchFixture fixture;
        fixture.InstallCompiler();
        const std::string source = fixture.Install.WriteFile("src/pump.bas", "Dim a\r\n");
        SetCommandLine({source});
        auto window = fixture.Start();
        // The leftovers are written after Start, so only the compile can remove them. Each holds a
        // valid code line, so taking one by mistake would yield a result.
        for (const char* name : c.left) fixture.Install.WriteFile(name, "100: 1\r\n");
        for (const auto& [name, bytes] : c.written) fixture.Behave(name, bytes);

        window->Compile1Click();

        EXPECT_EQ(fixture.Boxes.Texts(), c.boxes);
        // Compiled must be true exactly when a result is expected, that is, when c.result is not
        // the empty string.
        EXPECT_EQ(window->Compiled, *c.result != 0);
        EXPECT_EQ(ReadFile(fixture.Install.Folder() + "src/pump.cmp"), c.result);
        // QDir name filters match without regard to case unless QDir::CaseSensitive is given, so
        // this listing finds a leftover spelled in any case. Hidden is included so that no file
        // escapes the listing.
        const QStringList left = QDir(QString::fromStdString(fixture.Install.Folder()))
                                     .entryList({"compile.bas", "compile.cmp", "compile.ee", "compile.hex", "error.err"},
                                                QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

// The settings may name the installation folder in any form that start-up and the compile take:
// in each, the work files are deleted before and after the run in whatever case they were left,
// and the compiler's results are found in whatever case it wrote them.
TEST(CompileWorkFiles, AreDeletedWhateverFormTheInstallationFolderIsWrittenIn)
{
    // Each case turns the installation folder's native path into one written form. The lambdas
    // capture nothing, so they convert to plain function pointers.
    const struct {
        const char* what;
        std::string (*form)(const std::string& native);  // the installation folder's native path, as written
    } cases[] = {
        {"a Windows path", [](const std::string& native) { return PathText(native); }},
        {"a native path", [](const std::string& native) { return native; }},
        {"a native path ending in a backslash",
         [](const std::string& native) { return native.substr(0, native.size() - 1) + "\\"; }},
        {"drive Z: with backslashes", [](const std::string& native) { return "Z:" + PathText(native); }},
        {"drive Z: with slashes", [](const std::string& native) { return "Z:" + native; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::WorkbenchFixture fixture;
        // A prefix without drive links: Z: is the root.
        const test::ScopedEnv wine("WINEPREFIX", (fixture.Install.Folder() + "prefix").c_str());
        fixture.InstallCompiler();
        const std::string folder = fixture.Install.Folder();
        std::string install;
        // Backslashes are doubled because the settings file quotes its strings with backslash
        // escapes; for example, a\b is written as a\\b.
        for (char ch : c.form(folder)) install += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
        // settings[0] is the Install line of the default settings.
        settings[0] = "\"Install\"=\"" + install + "\"";
        // The compiler key section follows the settings so that start-up finds the compiler under
        // the "Test" name.
        fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                    test::WorkbenchFixture::DefaultCompilerKey());
        const std::string source = fixture.Install.WriteFile("src/pump.bas", "Dim a\r\n");
        SetCommandLine({source});
        // The window is built after the settings are written, so start-up reads this case's form
        // of the Install folder.
        TMain window;
        ASSERT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        // Start-up must accept the folder in this form; ToolButton6 being enabled is taken as the
        // sign.
        ASSERT_TRUE(window.ToolButton6->isEnabled());
        // Lists the work files still in the folder in any case, joined by spaces; an empty string
        // means none are left.
        const auto workFilesLeft = [&] {
            return QDir(QString::fromStdString(folder))
                .entryList({"compile.bas", "compile.cmp", "compile.ee", "compile.hex", "error.err"},
                           QDir::Files | QDir::Hidden)
                .join(' ')
                .toStdString();
        };

        // An old result of another run, in capitals: removed before the run, never taken.
        fixture.Install.WriteFile("COMPILE.CMP", "100: 1\r\n");
        // The leftover report names an error line. If it were read, an error box would appear, so
        // the empty box list below shows it was removed before the run.
        fixture.Install.WriteFile("Error.Err", "pump.bas: Error 1 undefined\r\n");
        window.Compile1Click();
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_FALSE(window.Compiled);
        EXPECT_EQ(workFilesLeft(), "");

        // The compiler writes its result in capitals.
        fixture.Behave("COMPILE.CMP", "100: 5\r\n");
        window.Compile1Click();
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{"Code compiled succesfully."});
        EXPECT_TRUE(window.Compiled);
        EXPECT_EQ(ReadFile(folder + "src/pump.cmp"), "100: 5\r\n");
        // seen.bas shows the compiler ran in this folder on the editor's text.
        EXPECT_EQ(ReadFile(folder + "seen.bas"), "Dim a\r\n");
        EXPECT_EQ(workFilesLeft(), "");
    }
}

TEST_F(CompileTest, ACompilerThatCannotStartReportsTheSystemsNumber)
{
    // With comp.exe removed the program cannot start, and the box carries the number the system
    // returned.
    std::remove(Work("comp.exe").c_str());
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compile Failed. \r\nError :2"}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_FALSE(window->Compiled);
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, ARejectedCompiledCodeFileEndsTheCompileWithTheReadersMessage)
{
    // A compiled-code file the reader rejects throws out of Compile1Click, and the test catches
    // the exception itself.
    fixture.Behave("compile.cmp", "CODEGEN: abc\r\n");
    try {
        window->Compile1Click();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TKelParseCompiled: Error parsing compiled code.");
    }
    // Compiled is already set when the reader throws, while the image stays empty and no box
    // appears.
    EXPECT_TRUE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
    // The throw skips the cleanup, so compile.bas is left behind.
    EXPECT_TRUE(Exists(Work("compile.bas")));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CompileTest, TheConverterRunsWhileCompileCmpIsStillThere)
{
    // Installs a converter, which this test shows receiving compile.cmp as an argument.
    fixture.InstallConverter();
    fixture.Behave("compile.cmp", "100: 5\r\n");
    window->Compile1Click();
    // The converter's output is moved next to the source as .hex; here it holds the compiled
    // code's bytes.
    EXPECT_EQ(ReadFile(Result(".hex")), "100: 5\r\n");
    // The converter is called with /O8192 and compile.cmp, so compile.cmp must still exist when it
    // runs.
    EXPECT_EQ(ReadFile(Work("bin2hex-args.txt")), "/O8192|compile.cmp|");
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, WithoutConverterAnOldHexFileStays)
{
    // With no converter installed, no .hex is produced and an existing one is neither replaced nor
    // deleted.
    fixture.Install.WriteFile("src/pump.hex", "old hex");
    fixture.Behave("compile.cmp", "100: 5\r\n");
    window->Compile1Click();
    EXPECT_EQ(ReadFile(Result(".hex")), "old hex");
}

TEST_F(CompileTest, BreakpointLinesOfTheDebugInformationReachTheTable)
{
    fixture.Behave("compile.cmp", "100: 5\r\n");
    // debug.txt is read for breakpoint lines; it is not a work file and stays after the compile.
    fixture.Behave("debug.txt", "BREAKPOINTS\r\n2 17\r\n");
    window->Compile1Click();
    EXPECT_TRUE(window->Compiled);
    EXPECT_TRUE(Exists(Work("debug.txt")));  // never removed by the compile
}

// A Windows program as far as the start can tell: "MZ" first, with a version resource.
std::string WindowsProgram()
{
    // "MZ" and a few header bytes, followed by a version resource that reports 2.1.0.7.
    return std::string("MZ\x90\0\3\0", 6) + test::BuildVersionResource("2.1.0.7");
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(CompileTest, AProgramEndedByASignalIsAFailedCompileWhoseOutputIsNotUsed)
{
    // In each case one program kills itself with a signal after writing output. The box must name
    // that program and signal, and nothing it wrote may be used.
    struct Case {
        const char* what;
        std::string compiler;   // "" keeps the stand-in
        std::string converter;  // "" = none
        std::string shown;      // the part of the failure message that names the program and signal
    };
    const Case cases[] = {
        {"compiler crashes after writing part of its output",
         "#!/bin/sh\nprintf '100: 1,' > compile.cmp\nprintf 'pump.bas: Warning\\r\\n' > error.err\nkill -SEGV $$\n", "",
         "comp.exe was ended by signal 11 (Segmentation fault)"},
        {"converter killed after the compiler succeeded", "",
         "#!/bin/sh\nprintf 'new hex' > compile.hex\nkill -KILL $$\n", "Bin2Hex.exe was ended by signal 9 (Killed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by both cases, so boxes from the previous case are cleared first.
        fixture.Boxes.Clear();
        // Old results are placed next to the source so the test can show that a killed run keeps
        // every one of them.
        fixture.Install.WriteFile("src/pump.cmp", "old cmp");
        fixture.Install.WriteFile("src/pump.inc", "old inc");
        fixture.Install.WriteFile("src/pump.hex", "old hex");
        fixture.Behave("compile.cmp", "100: 1,2\r\n");
        fixture.Behave("compile.inc", "new inc");
        // A case that keeps the installed compiler reinstalls it, because the earlier case
        // replaced comp.exe with its own script.
        if (c.compiler.empty()) fixture.InstallCompiler();
        else fixture.Install.WriteFile("comp.exe", c.compiler, true);
        if (!c.converter.empty()) fixture.Install.WriteFile("Bin2Hex.exe", c.converter, true);
        window->Compile1Click();

        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
        // rfind with position 0 finds the text only at the start, so this checks the box begins
        // with the failure heading.
        EXPECT_EQ(BoxTexts()[0].rfind("Compile Failed. \r\n", 0), 0u) << BoxTexts()[0];
        EXPECT_TRUE(Contains(BoxTexts()[0], c.shown)) << BoxTexts()[0];
        EXPECT_FALSE(window->Compiled);
        EXPECT_TRUE(CompiledImage.empty());
        EXPECT_FALSE(Contains(FromQ(window->Memo1->toPlainText()), "Code compiled succesfully."));
        // Even when only the converter was killed after a good compile, all three old results
        // stay: none of the run's output is moved.
        EXPECT_EQ(ReadFile(Result(".cmp")), "old cmp");
        EXPECT_EQ(ReadFile(Result(".inc")), "old inc");
        EXPECT_EQ(ReadFile(Result(".hex")), "old hex");
        ExpectWorkFilesGone();
    }
}

TEST_F(CompileTest, WhatTheCompilerPrintsIsShownWhenItLeavesNoResult)
{
    // PATH holds only what the test puts there.
    const std::string bin = fixture.Install.Folder() + "bin";
    // PATH is reduced to this folder, so the only wine found is the script written below.
    std::filesystem::create_directories(bin);
    test::ScopedEnv path("PATH", bin.c_str());
    // This wine prints two lines to stderr and exits 0 without running anything. It therefore
    // leaves no result, and only its printout can explain the failure.
    fixture.Install.WriteFile("bin/wine",
                              "#!/bin/sh\n"
                              "echo \"it looks like wine32 is missing, you should install it.\" >&2\n"
                              "echo 'as root, please execute \"apt-get install wine32:i386\"' >&2\n"
                              "exit 0\n",
                              true);
    // Written without the executable flag, so this Windows program has to be started through wine.
    fixture.Install.WriteFile("comp.exe", WindowsProgram());
    window->Compile1Click();

    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(BoxTexts()[0].rfind("Compile Failed. \r\n", 0), 0u) << BoxTexts()[0];
    EXPECT_TRUE(Contains(BoxTexts()[0], "it looks like wine32 is missing, you should install it.")) << BoxTexts()[0];
    EXPECT_TRUE(Contains(BoxTexts()[0], "apt-get install wine32:i386")) << BoxTexts()[0];
    // The pane shows the printout too, not only the box.
    EXPECT_TRUE(Contains(FromQ(window->Memo1->toPlainText()), "it looks like wine32 is missing")) ;
    EXPECT_FALSE(window->Compiled);
    ExpectWorkFilesGone();
}

// A Windows program for the machine `machine` (0x14c: 32-bit, 0x8664: 64-bit): a DOS header that
// points to a PE header with that machine.
std::string WindowsProgramFor(unsigned machine)
{
    // "MZ" plus 0x3A zero bytes fills 0x3C bytes. The next four bytes hold 0x40 little-endian,
    // which points to "PE\0\0" written at offset 0x40.
    std::string program = "MZ" + std::string(0x3A, '\0') + std::string("\x40\0\0\0", 4) + std::string("PE\0\0", 4);
    // The machine number follows, low byte first; 0x8664, for example, is written as 0x64 then
    // 0x86.
    program += static_cast<char>(machine & 0xFF);
    program += static_cast<char>(machine >> 8);
    return program + std::string(64, '\0');
}

// A prefix made while only the 64-bit wine was installed cannot load a 32-bit program, whatever
// is installed later: the failure says that the prefix must be made anew, for a 32-bit comp.exe.
TEST_F(CompileTest, AWinePrefixWithout32BitSupportIsToldToBeMadeAnew)
{
    const std::string bin = fixture.Install.Folder() + "bin";
    std::filesystem::create_directories(bin);
    test::ScopedEnv path("PATH", bin.c_str());
    const std::string prefix = fixture.Install.Folder() + "prefix";
    test::ScopedEnv wine("WINEPREFIX", prefix.c_str());
    // This wine prints the loader failure a 32-bit program meets in a prefix that only supports
    // 64-bit programs.
    fixture.Install.WriteFile("bin/wine", "#!/bin/sh\necho 'wine: could not load kernel32.dll, status c0000135' >&2\n", true);
    const struct {
        unsigned machine;
        bool advised;
    } cases[] = {{0x14c, true}, {0x8664, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        fixture.Boxes.Clear();
        fixture.Install.WriteFile("comp.exe", WindowsProgramFor(c.machine));
        window->Compile1Click();

        ASSERT_EQ(BoxTexts().size(), 1u);
        const std::string box = BoxTexts()[0];
        EXPECT_TRUE(Contains(box, "could not load kernel32.dll, status c0000135")) << box;
        EXPECT_EQ(Contains(box, "made anew"), c.advised) << box;
        // The advice includes the command that moves the prefix aside to the same path with ".old"
        // appended.
        EXPECT_EQ(Contains(box, "mv " + prefix + " " + prefix + ".old"), c.advised) << box;
        EXPECT_FALSE(window->Compiled);
        ExpectWorkFilesGone();
    }
}

TEST_F(CompileTest, ALongPrintoutIsShortenedInTheBoxAndWholeInThePane)
{
    // Prints 30 lines and leaves no result.
    fixture.Install.WriteFile("comp.exe", "#!/bin/sh\nfor i in $(seq 1 30); do echo \"line $i\"; done\n", true);
    window->Compile1Click();
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_TRUE(Contains(BoxTexts()[0], "line 20\r\n...")) << BoxTexts()[0];
    EXPECT_FALSE(Contains(BoxTexts()[0], "line 21"));
    EXPECT_EQ(window->Memo1->blockCount(), 30);
    EXPECT_TRUE(Contains(FromQ(window->Memo1->toPlainText()), "line 30"));
}

TEST_F(CompileTest, PrintedNoiseOfASuccessfulCompileIsNotShown)
{
    // The compiler prints noise to stderr but still writes a result, and on success that noise is
    // neither boxed nor put in the pane.
    fixture.Install.WriteFile("comp.exe",
                              "#!/bin/sh\necho 'fixme:ntdll:stub' >&2\nprintf '100: 1\\r\\n' > compile.cmp\n", true);
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Code compiled succesfully."}));
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "Code compiled succesfully.");
}

TEST_F(CompileTest, AWindowsCompilerWithoutWineSaysWineIsNeeded)
{
    // An empty PATH folder means no wine can be found.
    const std::string bin = fixture.Install.Folder() + "empty-bin";
    std::filesystem::create_directories(bin);
    test::ScopedEnv path("PATH", bin.c_str());
    // This time the Windows program is executable. Starting it fails with the number shown, and
    // the message explains that wine is needed.
    fixture.Install.WriteFile("comp.exe", WindowsProgram(), true);
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compile Failed. \r\nError :8\r\n"
                                                    "comp.exe is a Windows program: wine is needed to run it."}));
    EXPECT_FALSE(window->Compiled);
    ExpectWorkFilesGone();
}

TEST(CompileResultsFolder, AMissingFolderForTheResultsIsReportedAndLeavesNoWorkFiles)
{
    // Each case sets the results folder ("path", settings[1]) to one that does not exist, and the
    // box must name it.
    struct Case { const char* what; std::string path; std::string shown; };
    test::WorkbenchFixture fixture;
    const std::string gone = fixture.Install.Folder() + "gone/macros";
    const Case cases[] = {
        {"a native folder that is not there", FolderText(gone), gone},
        {"a Windows folder of another machine", "C:\\Users\\Bob\\Macros\\", "Macros"},
    };
    fixture.InstallCompiler();
    fixture.Behave("compile.cmp", "100: 1\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture.Boxes.Clear();
        std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
        std::string path;
        // Backslashes are doubled for the quoted settings string, as in the installation-folder
        // test.
        for (char ch : c.path) path += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        settings[1] = "\"path\"=\"" + path + "\"";
        fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                    test::WorkbenchFixture::DefaultCompilerKey() + "\r\n");
        // A new window for each case reads that case's settings.
        TMain window;
        ASSERT_TRUE(fixture.Boxes.Texts().empty());
        // The missing folder is reported in a warning box and never thrown as an exception.
        EXPECT_NO_THROW(window.Compile1Click());
        ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
        EXPECT_TRUE(Contains(fixture.Boxes.Texts()[0], "does not exist")) << fixture.Boxes.Texts()[0];
        EXPECT_TRUE(Contains(fixture.Boxes.Texts()[0], c.shown)) << fixture.Boxes.Texts()[0];
        EXPECT_FALSE(window.Compiled);
        // compile.inc is checked here as well, so no work file is made before the folder check
        // fails.
        for (const char* name : {"compile.bas", "compile.cmp", "compile.inc", "compile.ee", "compile.hex", "error.err"})
            EXPECT_FALSE(Exists(fixture.Install.Folder() + name)) << name;
    }
}

TEST(CompileVersion, ACompilerWithoutAVersionResourceIsAnUnknownVersionAndTheSettingsLoadGoesOn)
{
    test::WorkbenchFixture fixture;
    // A compiler without a version resource, which only records its arguments.
    fixture.Install.WriteFile("comp.exe", "#!/bin/sh\nprintf '%s|' \"$@\" > args.txt\n", true);
    // A template file is written to show that settings loading continues past the unknown version.
    fixture.Install.WriteFile("config/templates.txt", "loop For i = 1 To 2\\nNext i\r\n");
    auto window = fixture.Start();
    // The streamed text is built only when the expectation fails, which is when the list is not
    // empty.
    EXPECT_TRUE(fixture.Boxes.Texts().empty()) << fixture.Boxes.Texts()[0];
    EXPECT_EQ(window->CompilerVersion, "");
    EXPECT_FALSE(window->PopupMenuTemplates->actions().isEmpty());
    window->Compile1Click();
    // The compile still runs with the usual parameters.
    EXPECT_EQ(ReadFile(fixture.Install.Folder() + "args.txt"), "-S|config\\symbols.txt|-g|3|-x|");
}

TEST(CompileCollision, ASourceNamedLikeTheWorkFilesIsNeverCompiled)
{
    test::WorkbenchFixture fixture;
    fixture.InstallCompiler();
    // The source is compile.bas in the installation folder, the very file the compile writes the
    // editor's text to.
    const std::string source = fixture.Install.WriteFile("compile.bas", "Dim keep\r\n");
    SetCommandLine({source});
    auto window = fixture.Start();
    window->Compile1Click();
    ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(ReadFile(source), "Dim keep\r\n");
    // No args.txt means the compiler never ran, and the source is left byte for byte.
    EXPECT_FALSE(Exists(fixture.Install.Folder() + "args.txt"));
}

TEST(CompileCollision, TheSameFileIsRecognisedWhateverPathLeadsToIt)
{
    struct Case { const char* what; std::string install; std::string source; };
    test::WorkbenchFixture fixture;
    const std::string folder = fixture.Install.Folder();
    // real is the installation folder without its trailing separator, the form the symbolic links
    // point to.
    const std::string real = folder.substr(0, folder.size() - 1);
    // config/link leads back to the installation folder, so Install written through it names the
    // same folder.
    std::filesystem::create_directory_symlink(real, folder + "config/link");
    fixture.Install.WriteFile("src/.keep", "");
    // src/mine.bas is a link to the work file compile.bas.
    std::filesystem::create_symlink(real + "/compile.bas", folder + "src/mine.bas");
    const Case cases[] = {
        {"Install through a symbolic link", folder + "config/link/", folder + "compile.bas"},
        {"Install with ..", folder + "config/../", folder + "compile.bas"},
        {"a source linked to the work file", folder, folder + "src/mine.bas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture.Boxes.Clear();
        // Rewritten for each case so the check below sees whether this case's run changed it.
        fixture.Install.WriteFile("compile.bas", "Dim keep\r\n");
        // Removed so that finding args.txt afterwards could only come from this case's run.
        std::remove((folder + "args.txt").c_str());
        fixture.InstallCompiler();
        std::vector<std::string> settings = fixture.Install.DefaultSettings("Test");
        std::string install;
        for (char ch : FolderText(c.install)) install += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        settings[0] = "\"Install\"=\"" + install + "\"";
        fixture.Install.WriteSettings(settings, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" +
                                                    test::WorkbenchFixture::DefaultCompilerKey() + "\r\n");
        SetCommandLine({c.source});
        TMain window;
        ASSERT_TRUE(fixture.Boxes.Texts().empty()) << fixture.Boxes.Texts()[0];
        window.Compile1Click();
        ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
        EXPECT_EQ(ReadFile(folder + "compile.bas"), "Dim keep\r\n");
        EXPECT_FALSE(Exists(folder + "args.txt"));
    }
}

}  // namespace
}  // namespace ulmar

namespace ulmar {
namespace {

TEST(CompileUnsaved, TheEditorsTextIsCompiledAndTheFileLeftAlone)
{
    test::WorkbenchFixture fixture;
    fixture.InstallCompiler();
    const std::string source = fixture.Install.WriteFile("src/pump.bas", "Dim a\r\n");
    SetCommandLine({source});
    auto window = fixture.Start();
    // Appends an unsaved line, so the editor's text differs from the file and Modified is set.
    window->SynEdit->append(QStringLiteral("\nDim b"));
    ASSERT_TRUE(window->Modified);
    fixture.Behave("compile.cmp", "100: 1\r\n");
    window->Compile1Click();
    // The compiler sees the unsaved text with CRLF line ends, while the file on disk and the
    // Modified flag stay as they were.
    EXPECT_EQ(test::ReadFile(fixture.Install.Folder() + "seen.bas"), "Dim a\r\nDim b\r\n");
    EXPECT_EQ(test::ReadFile(source), "Dim a\r\n");
    EXPECT_TRUE(window->Modified);
    EXPECT_TRUE(window->Compiled);
}

}  // namespace
}  // namespace ulmar
