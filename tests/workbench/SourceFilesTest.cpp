// New, open, save and the editor state that follows them.
#include <gtest/gtest.h>

#include "Workbench.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <sys/stat.h>
#include <unistd.h>
#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseCompiled.h"
#include "platform/Application.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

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
    EXPECT_EQ(window->StatusText(0), "Saved: " + Native("work/pump.bas"));  // the native path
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

// An edit makes the image stale and nothing else: the user variables stay double-clickable in
// the tree and the compiler's messages stay readable until the next compile.
TEST_F(SourceFilesTest, AnEditAfterACompileKeepsUserVariablesAndMessages)
{
    Type("Dim a");
    fixture.Behave("compile.cmp", "100: 1\r\n");
    fixture.Behave("debug.txt", "40 X_Y %count\r\n41 X_Y %zed\r\n");
    window->Compile1Click();
    ASSERT_TRUE(window->Compiled);
    ASSERT_NE(UserSymbolsNode, nullptr);
    const QString messages = window->Memo1->toPlainText();
    Type("b");
    EXPECT_FALSE(window->Compiled);
    EXPECT_TRUE(CompiledImage.empty());
    EXPECT_EQ(window->Memo1->toPlainText(), messages);
    ASSERT_NE(UserSymbolsNode, nullptr);
    ASSERT_EQ(UserSymbolsNode->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        window->TreeView1->setCurrentItem(UserSymbolsNode->child(i));
        window->TreeView1DblClick(window->TreeView1);
    }
    EXPECT_TRUE(window->EditorText().startsWith(QStringLiteral("%count %zed ")));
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
    EXPECT_EQ(window->StatusText(0), "Loaded: " + cmp);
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

// The real question, not the test answerer: Esc and the close box leave it up, so a user who
// steps back loses nothing; Yes and No answer it as before. Closing the window comes last: it
// ends the application.
TEST_F(SourceFilesTest, EscAndTheCloseBoxLeaveTheRealSaveQuestionUpUntilYesOrNo)
{
    struct Case {
        const char* name;
        std::vector<std::string> dialogAnswers;  // the save dialog's, then the open dialog's
        QMessageBox::StandardButton answer;
        std::function<void(TMain&)> run;
        std::string textAfter;
        bool savedAfter;
    };
    const std::string saved = Native("kept.bas");
    const Case cases[] = {
        {"New, then No", {}, QMessageBox::No, [](TMain& w) { w.NewFile(); }, "", false},
        {"Open, then Yes", {saved, ""}, QMessageBox::Yes, [](TMain& w) { w.Open1Click(); }, "Dim precious", true},
        {"close, then Yes", {saved}, QMessageBox::Yes, [](TMain& w) { w.show(); w.close(); }, "Dim precious", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.Boxes.Install();
        window = fixture.Start();
        QFile::remove(QString::fromStdString(saved));
        Type("Dim precious");
        for (const std::string& answer : c.dialogAnswers) fixture.AnswerDialog(answer);
        bool upAfterEsc = false, upAfterCloseBox = false, textKept = false;
        test::OnRealMessageBox([&](QMessageBox& box) {
            QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Escape);
            upAfterEsc = box.isVisible();
            box.close();
            upAfterCloseBox = box.isVisible();
            textKept = window->SynEdit->text() == QStringLiteral("Dim precious");
            if (box.isVisible()) box.button(c.answer)->click();
            // Any later box is the answerer's again: a failure here must not hang on a real one.
            fixture.Boxes.Install();
        });
        SetMessageAnswerer(nullptr);
        c.run(*window);
        fixture.Boxes.Install();

        EXPECT_TRUE(upAfterEsc);
        EXPECT_TRUE(upAfterCloseBox);
        EXPECT_TRUE(textKept);
        EXPECT_EQ(FromQ(window->SynEdit->text()), c.textAfter);
        EXPECT_EQ(test::Exists(saved), c.savedAfter);
        if (c.savedAfter) EXPECT_EQ(ReadFile(saved), "Dim precious\r\n");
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

// A NUL byte is an ordinary character of the source: the editor keeps what stands after it.
TEST_F(SourceFilesTest, ASourceWithNulBytesOpensAndSavesByteForByte)
{
    const std::string bytes("Dim a\0b = 1\r\n\0\r\nc = \xE9\0\r\n", 24);
    const std::string path = fixture.Install.WriteFile("work/nul.bas", bytes);
    fixture.AnswerDialog(path);
    window->Open1Click();
    EXPECT_EQ(window->EditorText(), ToQ(std::string("Dim a\0b = 1\n\0\nc = \xE9\0", 20)));
    window->SynEdit->setCursorPosition(2, 0);
    Type("' ");
    window->Save1->trigger();
    EXPECT_EQ(ReadFile(path), std::string("Dim a\0b = 1\r\n\0\r\n' c = \xE9\0\r\n", 26));
}

// Every kind of line break reads as one, a break at the very end adds no line, and the bytes
// 0x80 to 0x9F are the code page's characters (its five unassigned ones the C1 controls); a save
// writes each line back with CR LF and every byte as it was.
TEST_F(SourceFilesTest, LineBreaksOfAnyKindAndTheCodePagesUpperHalfOpenAndSaveAsBefore)
{
    std::string upper;
    for (int byte = 0x80; byte <= 0xFF; ++byte) upper += static_cast<char>(byte);
    const struct {
        std::string file, editor, saved;
    } cases[] = {
        {"", "", "\r\n"},
        {"a\r\nb\rc\nd", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"\r\r\n\n", "\n\n", "\r\n\r\n\r\n"},
        {"x\n\r", "x\n", "x\r\n\r\n"},
        {"x\r\n\r\n", "x\n", "x\r\n\r\n"},
        {"' " + upper + "\r\n\x80\x81\x9F", "' " + upper + "\n\x80\x81\x9F", "' " + upper + "\r\n\x80\x81\x9F\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixture.Install.WriteFile("work/breaks.bas", c.file);
        fixture.AnswerDialog(path);
        window->Open1Click();
        EXPECT_EQ(window->EditorText(), ToQ(c.editor));
        EXPECT_FALSE(window->SynEdit->isUndoAvailable());
        window->SaveClick();
        EXPECT_EQ(ReadFile(path), c.saved);
    }
    // Typing after an open is undone as before.
    window->SynEdit->setCursorPosition(0, 0);
    Type("' ");
    window->Undo1->trigger();
    EXPECT_EQ(window->EditorText(), ToQ("' " + upper + "\n\x80\x81\x9F"));
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
}

// Save as the user does it, with the default handler showing what the save raised.
void SaveFromTheMenu(TMain& window)
{
    try {
        window.Save1->trigger();
    } catch (const std::exception& e) {
        ShowException(e);
    }
}

struct stat StatOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// The atomic rename needs only the folder's permission; the file's own must be asked too.
TEST_F(SourceFilesTest, SaveRefusesAFileTheUserMayNotWriteAndLeavesItAsItWas)
{
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;
    } cases[] = {{"read-only", 0444, ::geteuid()}, {"another owner's", 0644, 54321}};
    std::string notRun;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fixture.Install.WriteFile(std::string("work/") + c.what + ".bas", "old\r\n");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (::chown(path.c_str(), c.owner, c.owner == ::geteuid() ? ::getegid() : c.owner) != 0) {
            notRun += std::string(notRun.empty() ? "" : ", ") + c.what;
            continue;
        }
        fixture.AnswerDialog(path);
        window->Open1Click();
        Type("x");
        fixture.Boxes.Clear();

        SaveFromTheMenu(*window);

        ASSERT_EQ(fixture.Boxes.Texts().size(), 1u);
        const std::string text = fixture.Boxes.Texts()[0];
        EXPECT_EQ(text.rfind("Cannot create file \"", 0), 0u) << text;
        EXPECT_NE(text.find(std::string(c.what) + ".bas\". Permission denied"), std::string::npos) << text;
        EXPECT_EQ(ReadFile(path), "old\r\n");
        EXPECT_EQ(StatOf(path).st_uid, c.owner);
        EXPECT_EQ(StatOf(path).st_mode & 07777, c.mode);
        EXPECT_TRUE(window->Modified);
        fixture.Boxes.Answer(mrNo);  // the next Open's save question
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run, as only a privileged user can give a file away: " << notRun;
}

// The settings file goes through the same writer: one the user may not write is not replaced
// when an Open would remember its folder, and the Open reports its failure.
TEST_F(SourceFilesTest, AReadOnlySettingsFileIsLeftAsItWasByAnOpen)
{
    const std::string path = fixture.Install.WriteFile("work/pump.bas", "a = 1\r\n");
    const std::string settings = fixture.Install.RegistryPath();
    const std::string before = ReadFile(settings);
    ASSERT_EQ(::chmod(settings.c_str(), 0444), 0);
    fixture.AnswerDialog(path);
    window->Open1Click();
    ::chmod(settings.c_str(), 0644);
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"Couldn't open the file you requested."}));
    EXPECT_EQ(ReadFile(settings), before);
}

TEST_F(SourceFilesTest, SaveKeepsTheFilesModeAndWritesInPlaceWhenTheFolderRefusesATemporaryFile)
{
    const std::string path = fixture.Install.WriteFile("locked/pump.bas", "old text, longer than the new\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string folder = fixture.Install.Folder() + "locked";
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t inode = StatOf(path).st_ino;
    fixture.AnswerDialog(path);
    window->Open1Click();
    window->SynEdit->selectAll();
    window->SynEdit->replaceSelectedText(QStringLiteral("Dim a"));

    SaveFromTheMenu(*window);

    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
    EXPECT_EQ(ReadFile(path), "Dim a\r\n");
    EXPECT_EQ(StatOf(path).st_ino, inode);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_FALSE(window->Modified);
}

// File names are the file system's bytes (UTF-8): they reach the disk as the user chose them and
// are shown with every letter, in the caption, the status bar and the messages.
TEST_F(SourceFilesTest, NamesOfAnyLettersOpenSaveAndShowAsTheyAre)
{
    const std::string muller = fixture.Install.WriteFile("Über/Müller.bas", "a = 1\r\n");
    fixture.AnswerDialog(muller);
    window->Open1Click();
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
    EXPECT_EQ(FromQ(window->SynEdit->text()), "a = 1");
    EXPECT_EQ(window->windowTitle(), QStringLiteral(u"Ulmar Development System - Müller.bas"));
    EXPECT_EQ(window->StatusShown(0), QStringLiteral(u"Loaded: ") + QString::fromStdString(muller));

    const std::string greek = Native("Über/Grüße Ω.bas");
    fixture.AnswerDialog(greek);
    Type("' ");
    window->SaveAs1->trigger();
    EXPECT_EQ(ReadFile(greek), "' a = 1\r\n");
    EXPECT_EQ(window->windowTitle(), QStringLiteral(u"Ulmar Development System - Grüße Ω.bas"));
    EXPECT_EQ(window->StatusShown(0), QStringLiteral(u"Saved: ") + QString::fromStdString(greek));
    EXPECT_EQ(window->SourceBaseName, "Grüße Ω");
    EXPECT_EQ(SettingsPath(), fixture.Install.FolderText() + "Über\\");

    fixture.AnswerDialog(greek);
    window->Open1Click();
    EXPECT_EQ(FromQ(window->SynEdit->text()), "' a = 1");
    EXPECT_TRUE(fixture.Boxes.Texts().empty());

    // A save that fails names the file with all its letters.
    ASSERT_EQ(::chmod(greek.c_str(), 0444), 0);
    Type("x");
    SaveFromTheMenu(*window);
    ASSERT_EQ(fixture.Boxes.Boxes().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Display,
              QStringLiteral(u"Cannot create file \"") + QString::fromStdString(greek) + QStringLiteral(u"\". Permission denied."));
}

// The source file holds Windows-1252. A character beyond it is never turned into "?" unasked.
TEST_F(SourceFilesTest, ASourceWithCharactersBeyondWindows1252IsSavedOnlyWhenTheUserAgrees)
{
    const std::string path = fixture.Install.WriteFile("work/pump.bas", "old\r\n");
    fixture.AnswerDialog(path);
    window->Open1Click();
    window->SetCaret(1, 1);
    Type("x = 1 ' \xE9\n");  // é is in the code page
    window->SynEdit->insert(QStringLiteral(u"y = \"a\U0001F600 \u0150\"\n"));
    const QString before = window->EditorText();
    const QString question = QStringLiteral(
        u"The source holds characters that its encoding, Windows-1252, cannot store. The first is \"\U0001F600\" "
        u"(U+1F600) on line 1.\n\nSave the source with \"?\" in their place?");

    fixture.Boxes.Answer(mrNo);
    window->Save1->trigger();
    ASSERT_EQ(fixture.Boxes.Boxes().size(), 1u);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Buttons, static_cast<TMsgDlgButtons>(mbYes | mbNo));
    EXPECT_EQ(fixture.Boxes.Boxes()[0].Display, question);
    EXPECT_EQ(ReadFile(path), "old\r\n");
    EXPECT_EQ(window->EditorText(), before);
    EXPECT_TRUE(window->Modified);

    fixture.Boxes.Answer(mrYes);
    window->Save1->trigger();
    EXPECT_EQ(fixture.Boxes.Boxes().size(), 2u);
    EXPECT_EQ(ReadFile(path), "y = \"a? ?\"\r\nx = 1 ' \xE9\r\nold\r\n");
    EXPECT_FALSE(window->Modified);
}

// "\" and ":" separate folders and drives in the program's paths: a Linux name holding one is
// refused with a message naming it, and no other file is read or written.
TEST_F(SourceFilesTest, ANameHoldingABackslashOrAColonIsRefusedAndNoOtherFileTouched)
{
    fixture.Install.WriteFile("a/b.bas", "other\r\n");
    for (const char* name : {"a\\b.bas", "x:y.bas"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture.Install.WriteFile(name, "mine\r\n");
        window->SetSourceLines({"kept"});
        fixture.Boxes.Clear();
        fixture.AnswerDialog(path);
        window->Open1Click();
        ASSERT_EQ(fixture.Boxes.Boxes().size(), 1u);
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Kind, TMsgDlgType::mtWarning);
        EXPECT_EQ(fixture.Boxes.Boxes()[0].Display,
                  QStringLiteral("The file name \"") + QString::fromStdString(path) +
                      QStringLiteral("\" holds a \"\\\" or a \":\", which this program takes for a folder or drive "
                                     "separator: it cannot open or save that file.\nRename the file, or choose another name."));
        EXPECT_EQ(FromQ(window->SynEdit->text()), "kept");

        fixture.AnswerDialog(path);
        window->SaveAs1->trigger();
        EXPECT_EQ(ReadFile(path), "mine\r\n");
        EXPECT_FALSE(window->HasFileName);
    }
    EXPECT_EQ(ReadFile(Native("a/b.bas")), "other\r\n");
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

TEST(SourceFilesNames, ARelativeCommandLineNameInAFolderOfAnyLettersOpensThatFile)
{
    test::WorkbenchFixture fixture;
    fixture.Install.WriteFile("Grüße Ω/Müller.bas", "x\r\n");
    const QString old = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(fixture.Install.Folder() + "Grüße Ω"));
    SetCommandLine({"Müller.bas"});
    auto window = fixture.Start();
    QDir::setCurrent(old);
    EXPECT_EQ(window->SourceDir, fixture.Install.FolderText() + "Grüße Ω\\");
    EXPECT_EQ(FromQ(window->SynEdit->text()), "x");
    EXPECT_EQ(window->windowTitle(), QStringLiteral(u"Ulmar Development System - Müller.bas"));
}

}  // namespace
}  // namespace ulmar
