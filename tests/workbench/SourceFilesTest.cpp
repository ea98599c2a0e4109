// New, open, save and the editor state that follows them.
#include <gtest/gtest.h>

#include "Workbench.h"

#include <QDir>
#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseCompiled.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

using test::ReadFile;

class SourceFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture.InstallCompiler();
        window = fixture.Start();
        fixture.Boxes.Clear();
    }
    std::string SettingsPath()
    {
        TRegistry registry;
        registry.OpenKey("SOFTWARE\\Kelmora\\Compiler", false);
        return registry.ReadString("path");
    }
    void Type(const char* text) { window->SynEdit->insert(QString::fromLatin1(text)); }
    std::string Native(const std::string& relative) { return fixture.Install.Folder() + relative; }

    test::WorkbenchFixture fixture;
    std::unique_ptr<TMain> window;
};

TEST_F(SourceFilesTest, SaveOfANewSourceAsksForANameAndNamesEverythingAfterIt)
{
    fixture.AnswerDialog(Native("work/pump.bas"));
    fixture.Install.WriteFile("work/.keep", "");
    Type("Dim a");
    window->SaveClick();
    EXPECT_EQ(ReadFile(Native("work/pump.bas")), "Dim a\r\n");
    const std::string folder = fixture.Install.FolderText() + "work\\";
    EXPECT_EQ(FromQ(window->windowTitle()), "Ulmar Development System - pump.bas");
    EXPECT_EQ(window->StatusText(0), "Saved: " + folder + "pump.bas");
    EXPECT_EQ(window->SourceDir, folder);
    EXPECT_EQ(window->SourceBaseName, "pump");
    EXPECT_EQ(SettingsPath(), folder);
    EXPECT_FALSE(window->Modified);
    EXPECT_TRUE(window->HasFileName);
    EXPECT_FALSE(window->Save1->isEnabled());
}

TEST_F(SourceFilesTest, TheFirstChangeEmptiesTheCompiledStateAndLaterOnesDoNot)
{
    CompiledImage = {{"100", "1"}};
    window->Compiled = true;
    window->MacroDownloaded = true;
    Type("x");
    EXPECT_TRUE(CompiledImage.empty());
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "Compiler messages:");
    EXPECT_TRUE(window->Modified);
    EXPECT_FALSE(window->Compiled);
    EXPECT_FALSE(window->MacroDownloaded);
    EXPECT_TRUE(window->Undo1->isEnabled());
    window->Memo1->setPlainText(QStringLiteral("kept"));
    Type("y");
    EXPECT_EQ(FromQ(window->Memo1->toPlainText()), "kept");
}

// A download must never send code that is not in the editor: an edit after compiling unsaved
// text empties the compiled image too.
TEST_F(SourceFilesTest, AChangeAfterACompileOfUnsavedTextEmptiesTheImage)
{
    Type("Dim a");
    fixture.Behave("compile.cmp", "100: 1\r\n");
    window->Compile1Click();
    ASSERT_TRUE(window->Compiled);
    ASSERT_FALSE(CompiledImage.empty());
    Type("b");
    EXPECT_FALSE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
}

TEST_F(SourceFilesTest, OpeningACompiledCodeFileFillsTheImageAndKeepsTheEditor)
{
    const std::string cmp = fixture.Install.WriteFile("work/pump.cmp", "100: 4,5\r\n");
    window->SetSourceLines({"Dim keep"});
    fixture.AnswerDialog(cmp);
    window->Open1Click();
    EXPECT_EQ(CompiledImage, (TCompiledImage{{"100", "4"}, {"101", "5"}}));
    EXPECT_TRUE(window->Compiled);
    EXPECT_EQ(FromQ(window->SynEdit->text()), "Dim keep");
    EXPECT_EQ(FromQ(window->windowTitle()), "Ulmar Development System - pump.cmp");
    EXPECT_EQ(window->StatusText(0), "Loaded: " + fixture.Install.FolderText() + "work\\pump.cmp");
    EXPECT_EQ(SettingsPath(), fixture.Install.FolderText() + "work\\");
}

TEST_F(SourceFilesTest, OpeningASourceLoadsItAndAnUppercaseCmpIsASource)
{
    const std::string path = fixture.Install.WriteFile("work/PUMP.CMP", "a = 1\r\nb = 2\r\n");
    fixture.AnswerDialog(path);
    window->Open1Click();
    EXPECT_EQ(FromQ(window->SynEdit->text()), "a = 1\nb = 2");
    EXPECT_EQ(window->SourceBaseName, "PUMP");
    EXPECT_TRUE(window->HasFileName);
    EXPECT_FALSE(window->Modified);
    EXPECT_FALSE(window->Undo1->isEnabled());
}

TEST_F(SourceFilesTest, AFailedOpenReportsAndKeepsTheEditor)
{
    const std::string cmp = fixture.Install.WriteFile("work/bad.cmp", "CODEGEN: x\r\n");
    window->SetSourceLines({"Dim keep"});
    fixture.AnswerDialog(cmp);
    window->Open1Click();
    ASSERT_EQ(fixture.Boxes.Boxes().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Text, "Couldn't open the file you requested.");
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Caption, "File Error");
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Buttons, static_cast<TMsgDlgButtons>(mbOK | mbCancel));
    EXPECT_EQ(window->StatusText(0), "Error loading: bad.cmp");
    EXPECT_EQ(FromQ(window->SynEdit->text()), "Dim keep");
}

// A label is a decimal register number; a hexadecimal one rejects the file like any other text,
// and the image keeps what it held.
TEST_F(SourceFilesTest, OpeningACompiledCodeFileWithAHexadecimalLabelFails)
{
    for (const char* label : {"0x10", "0xFFFFFFFB"}) {
        SCOPED_TRACE(label);
        CompiledImage = {{"7", "kept"}};
        fixture.Boxes.Clear();
        const std::string cmp = fixture.Install.WriteFile("work/hex.cmp", std::string(label) + ": 5\r\n");
        fixture.AnswerDialog(cmp);
        window->Open1Click();
        ASSERT_EQ(fixture.Boxes.Boxes().size(), 1u);
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Text, "Couldn't open the file you requested.");
        EXPECT_EQ(window->StatusText(0), "Error loading: hex.cmp");
        EXPECT_EQ(CompiledImage, (TCompiledImage{{"7", "kept"}}));
    }
    CompiledImage.clear();
}

TEST_F(SourceFilesTest, NewAsksToSaveAChangedSource)
{
    Type("Dim a");
    fixture.Boxes.Answer(mrNo);
    window->NewFile();
    ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Texts()[0],
              "Source Code Not Saved.\r\nYou have not saved the source code.\r\n\r\nDo you want to save code now ?");
    EXPECT_TRUE(window->SynEdit->text().isEmpty());
    EXPECT_FALSE(window->Modified);
    EXPECT_EQ(FromQ(window->windowTitle()), "Ulmar Development System - New.bas");
}

// Answering Yes and then cancelling the name must not lose the text.
TEST_F(SourceFilesTest, ASaveThatDidNotHappenStopsNewOpenAndClose)
{
    Type("Dim precious");
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        fixture.Boxes.Answer(mrYes);
        fixture.AnswerDialog("");  // the save dialog is cancelled
        if (step == 0) window->NewFile();
        if (step == 1) window->Open1Click();
        if (step == 2) {
            window->show();
            EXPECT_FALSE(window->close());
        }
        EXPECT_EQ(FromQ(window->SynEdit->text()), "Dim precious");
        EXPECT_TRUE(window->Modified);
    }
}

TEST_F(SourceFilesTest, ClosedPortWithBreakpointsWarnsAndResetsTheTable)
{
    BreakPoints->AddLine("BREAKPOINTS");
    BreakPoints->AddLine("3 40");
    ASSERT_TRUE(BreakPoints->Toggle(3));
    window->NewFile();
    EXPECT_EQ(fixture.Boxes.Texts(),
              (std::vector<std::string>{
                  "Port closed, unable to clear active breakpoints.\r\nTurn device OFF and ON to clear breakpoints."}));
    EXPECT_EQ(BreakPoints->UsedSlots, 0);
}

TEST(SourceFilesNames, CommandLinePathIsMadeAbsolute)
{
    test::WorkbenchFixture fixture;
    fixture.Install.WriteFile("rel/pump.bas", "x\r\n");
    const QString old = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(fixture.Install.Folder()));
    SetCommandLine({"rel/pump.bas"});
    auto window = fixture.Start();
    QDir::setCurrent(old);
    EXPECT_EQ(window->SourceDir, fixture.Install.FolderText() + "rel\\");
    EXPECT_EQ(FromQ(window->SynEdit->text()), "x");
}

}  // namespace
}  // namespace ulmar
