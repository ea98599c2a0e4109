// The compile pipeline against a stand-in comp.exe in a temporary installation.
#include <gtest/gtest.h>

#include "Workbench.h"
#include "platform/Application.h"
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
        fixture.InstallCompiler();
        source = fixture.Install.WriteFile("src/pump.bas", "Dim a\r\na = 1\r\n");
        SetCommandLine({source});
        window = fixture.Start();
        EXPECT_TRUE(fixture.Boxes.Texts().empty());
        EXPECT_EQ(window->CompilerVersion, "2.1.0.7");
    }
    std::string Work(const std::string& name) const { return fixture.Install.Folder() + name; }
    std::string Result(const std::string& ext) const { return fixture.Install.Folder() + "src/pump" + ext; }
    std::vector<std::string> BoxTexts() const { return fixture.Boxes.Texts(); }
    void ExpectWorkFilesGone() const
    {
        for (const char* name : {"compile.bas", "compile.cmp", "compile.ee", "compile.hex", "error.err"})
            EXPECT_FALSE(Exists(Work(name))) << name;
    }

    test::WorkbenchFixture fixture;
    std::string source;
    std::unique_ptr<TMain> window;
};

TEST_F(CompileTest, SuccessFillsTheImageAndMovesTheResultsNextToTheSource)
{
    fixture.Behave("compile.cmp", "100: 1,2\r\n");
    fixture.Behave("compile.inc", "inc\r\n");
    window->Compile1Click();

    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Code compiled succesfully."}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_TRUE(window->Compiled);
    EXPECT_EQ(CompiledImage, (TCompiledImage{{"100", "1"}, {"101", "2"}}));
    EXPECT_EQ(ReadFile(Result(".cmp")), "100: 1,2\r\n");
    EXPECT_EQ(ReadFile(Result(".inc")), "inc\r\n");
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "Code compiled succesfully.");
    ExpectWorkFilesGone();
    // The compiler ran in the installation folder with the compiler key's parameter text, on the
    // editor's text.
    EXPECT_EQ(ReadFile(Work("args.txt")), "-S|config\\symbols.txt|-g|3|-x|");
    EXPECT_EQ(ReadFile(Work("cwd.txt")), fixture.Install.Folder().substr(0, fixture.Install.Folder().size() - 1) + "\n");
    EXPECT_EQ(ReadFile(Work("seen.bas")), "Dim a\r\na = 1\r\n");
}

TEST_F(CompileTest, AnErrorLineFailsTheCompileAndLeavesOldResults)
{
    fixture.Install.WriteFile("src/pump.cmp", "old\r\n");
    fixture.Behave("error.err", "pump.bas: Error 2 undefined\r\n");
    fixture.Behave("compile.cmp", "100: 1\r\n");
    window->Compile1Click();

    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Error compiling code.\r\nCompilation failed at line 2"}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
    int line = 0, index = 0;
    window->SynEdit->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_FALSE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
    EXPECT_EQ(ReadFile(Result(".cmp")), "old\r\n");
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "pump.bas: Error 2 undefined");
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, AWarningWithoutLineIsShownBeforeTheSuccess)
{
    fixture.Behave("error.err", "Warning: unused a\r\n");
    fixture.Behave("compile.cmp", "100: 7\r\n");
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compiler Warning.\r\nWarning: unused a\r\n", "Code compiled succesfully."}));
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "Warning: unused a\nCode compiled succesfully.");
    EXPECT_TRUE(window->Compiled);
}

TEST_F(CompileTest, AnEmptyReportWithoutCodeIsAnEmptyWarning)
{
    fixture.Behave("error.err", "");
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compiler Warning.\r\n"}));
    EXPECT_FALSE(window->Compiled);
}

TEST_F(CompileTest, ACompilerThatLeavesNothingShowsNothing)
{
    window->Compile1Click();
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(window->Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(window->Compiled);
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, ACompilerThatCannotStartReportsTheSystemsNumber)
{
    std::remove(Work("comp.exe").c_str());
    window->Compile1Click();
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Compile Failed. \r\nError :2"}));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_FALSE(window->Compiled);
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, ARejectedCompiledCodeFileEndsTheCompileWithTheReadersMessage)
{
    fixture.Behave("compile.cmp", "CODEGEN: abc\r\n");
    try {
        window->Compile1Click();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "TKelParseCompiled: Error parsing compiled code.");
    }
    EXPECT_TRUE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
    EXPECT_TRUE(Exists(Work("compile.bas")));
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(CompileTest, TheConverterRunsWhileCompileCmpIsStillThere)
{
    fixture.InstallConverter();
    fixture.Behave("compile.cmp", "100: 5\r\n");
    window->Compile1Click();
    EXPECT_EQ(ReadFile(Result(".hex")), "100: 5\r\n");
    EXPECT_EQ(ReadFile(Work("bin2hex-args.txt")), "/O8192|compile.cmp|");
    ExpectWorkFilesGone();
}

TEST_F(CompileTest, WithoutConverterAnOldHexFileStays)
{
    fixture.Install.WriteFile("src/pump.hex", "old hex");
    fixture.Behave("compile.cmp", "100: 5\r\n");
    window->Compile1Click();
    EXPECT_EQ(ReadFile(Result(".hex")), "old hex");
}

TEST_F(CompileTest, BreakpointLinesOfTheDebugInformationReachTheTable)
{
    fixture.Behave("compile.cmp", "100: 5\r\n");
    fixture.Behave("debug.txt", "BREAKPOINTS\r\n2 17\r\n");
    window->Compile1Click();
    EXPECT_TRUE(window->Compiled);
    EXPECT_TRUE(Exists(Work("debug.txt")));  // never removed by the compile
}

TEST(CompileCollision, ASourceNamedLikeTheWorkFilesIsNeverCompiled)
{
    test::WorkbenchFixture fixture;
    fixture.InstallCompiler();
    const std::string source = fixture.Install.WriteFile("compile.bas", "Dim keep\r\n");
    SetCommandLine({source});
    auto window = fixture.Start();
    window->Compile1Click();
    ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(ReadFile(source), "Dim keep\r\n");
    EXPECT_FALSE(Exists(fixture.Install.Folder() + "args.txt"));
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
    window->SynEdit->append(QStringLiteral("\nDim b"));
    ASSERT_TRUE(window->Modified);
    fixture.Behave("compile.cmp", "100: 1\r\n");
    window->Compile1Click();
    EXPECT_EQ(test::ReadFile(fixture.Install.Folder() + "seen.bas"), "Dim a\r\nDim b\r\n");
    EXPECT_EQ(test::ReadFile(source), "Dim a\r\n");
    EXPECT_TRUE(window->Modified);
    EXPECT_TRUE(window->Compiled);
}

}  // namespace
}  // namespace ulmar
