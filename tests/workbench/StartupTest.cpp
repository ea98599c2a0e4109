// Start-up of the main window against a temporary installation and settings file.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QtTest/QTest>

#include "Fixtures.h"
#include "Workbench.h"
#include "app/FirstStart.h"
#include "app/WinMain.h"
#include "platform/FileSystem.h"

#include <QFileInfo>
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "meterlink/ReplyTimer.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

using test::MessageRecorder;
using test::TempInstallation;

// Builds one registry-export section header for the named compiler under the Compiler key. Each
// header ends with two CR LF pairs, so an empty line follows it, and several headers can be
// concatenated into the settings file's extra text.
std::string CompilerKey(const std::string& name)
{
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\" + name + "]\r\n\r\n";
}

// Returns the menu's action texts in order, with "-" for each separator, so one vector comparison
// checks both the order of the entries and where the separators sit.
std::vector<std::string> MenuCaptions(QMenu* menu)
{
    std::vector<std::string> captions;
    for (QAction* item : menu->actions()) captions.push_back(item->isSeparator() ? "-" : FromQ(item->text()));
    return captions;
}

// SetUp clears the command line before every test, so words set by an earlier test's
// SetCommandLine never reach a new window; the boxes member is what the tests read the shown
// message boxes from.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { SetCommandLine({}); }
    TempInstallation install;
    MessageRecorder boxes;
};

TEST_F(StartupTest, CompilerMenuListsKeysInOrderAndChecksTheExactName)
{
    struct Case { std::string selected; std::string checked; };
    // "ALPHA" differs from the key "Alpha" only in case and checks nothing, so the match is
    // case-sensitive; an empty name and the unknown "delta" also leave every compiler item
    // unchecked.
    const Case cases[] = {{"beta", "beta"}, {"Alpha", "Alpha"}, {"ALPHA", ""}, {"", ""}, {"delta", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // The keys are written as gamma, Alpha, beta, but the menu expected below is Alpha, beta,
        // gamma, so the items are sorted rather than kept in file order. A fresh window per case
        // reads that case's settings.
        install.WriteSettings(install.DefaultSettings(c.selected),
                              CompilerKey("gamma") + CompilerKey("Alpha") + CompilerKey("beta"));
        TMain window;
        EXPECT_EQ(MenuCaptions(window.Compile1), (std::vector<std::string>{"Compile", "-", "Alpha", "beta", "gamma"}));
        std::string checked;
        for (QAction* item : window.CompilerItems())
            if (item->isChecked()) checked = FromQ(item->text());
        EXPECT_EQ(checked, c.checked);
    }
}

// Without any compiler subkey the Compile menu keeps only its Compile command and the separator
// after it.
TEST_F(StartupTest, NoCompilerKeyLeavesOnlyTheCompileCommand)
{
    install.WriteSettings(install.DefaultSettings());
    TMain window;
    EXPECT_EQ(MenuCaptions(window.Compile1), (std::vector<std::string>{"Compile", "-"}));
}

TEST_F(StartupTest, CompileButtonFollowsTheCompilersPresence)
{
    // The compiler file exists only in the second pass, and the tool button is expected to be
    // enabled exactly then; its caption does not change between the passes.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present) install.WriteFile("comp.exe", "#!/bin/sh\n", true);
        install.WriteSettings(install.DefaultSettings());
        TMain window;
        EXPECT_EQ(window.ToolButton6->isEnabled(), present);
        EXPECT_EQ(FromQ(window.ToolButton6->text()), "Compile       F7");
        // The menu and its Compile command stay usable either way.
        EXPECT_TRUE(window.Compile1->isEnabled());
        EXPECT_TRUE(window.Compile2->isEnabled());
    }
}

TEST_F(StartupTest, MissingShowDeviceInfoEndsStartUpWithTheRegistryMessage)
{
    // The settings lack "Show Device Info", so start-up stops with one error box and RunWorkbench
    // returns 0 rather than a failure code.
    install.WriteSettings({"\"Install\"=\"\"", "\"Compiler\"=\"x\""});
    EXPECT_EQ(RunWorkbench(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const MessageRecord& box = boxes.Boxes()[0];
    EXPECT_EQ(box.Kind, TMsgDlgType::mtError);
    EXPECT_EQ(box.Caption, "Ulmar Development System");
    // "'" sorts before ".", so no full stop is added.
    EXPECT_EQ(box.Text, "Failed to get data for 'Show Device Info'");
    EXPECT_EQ(box.Buttons, static_cast<TMsgDlgButtons>(mbOK));
}

TEST_F(StartupTest, ValueOfTheWrongTypeEndsStartUp)
{
    // "Install" is stored as a dword where text is read, and it is the only value reported; no
    // second box follows.
    install.WriteSettings({"\"Install\"=dword:00000001", "\"Show Device Info\"=dword:00000001"});
    EXPECT_EQ(RunWorkbench(), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Invalid data type for 'Install'"}));
}

TEST_F(StartupTest, MissingSettingsKeyIsCreatedAndStartUpFails)
{
    // An empty value list reports the first missing value, "Show Device Info", just as the test
    // above does.
    install.WriteSettings({});  // a file without the key's values
    EXPECT_EQ(RunWorkbench(), 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Failed to get data for 'Show Device Info'"}));
}

TEST_F(StartupTest, WithoutCommandLineANewFileIsStarted)
{
    install.WriteSettings(install.DefaultSettings());
    TMain window;
    EXPECT_EQ(FromQ(window.windowTitle()), "Ulmar Development System - New.bas");
    EXPECT_TRUE(window.SynEdit->text().isEmpty());
    // The only box is the compiler settings' own (there is no compiler key).
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Failed to get data for 'CodeGen'"}));
}

TEST_F(StartupTest, CommandLineWordsNameOneFile)
{
    const std::string path = install.WriteFile("my macro.bas", "Dim a\r\na = 1\r\n");
    install.WriteSettings(install.DefaultSettings());
    // A name with a blank, given unquoted, arrives as two words.
    const size_t blank = path.find(' ');
    // The path is split at its first blank, for example ".../my macro.bas" into ".../my" and
    // "macro.bas", and the window must join the two words back into one file name.
    SetCommandLine({path.substr(0, blank), path.substr(blank + 1)});
    TMain window;
    EXPECT_EQ(FromQ(window.windowTitle()), "Ulmar Development System - my macro.bas");
    EXPECT_EQ(window.SourceBaseName, "my macro");
    EXPECT_TRUE(window.SynEdit->text().startsWith(QStringLiteral("Dim a")));
}

TEST_F(StartupTest, CommandLineNamingNoFileStartsANewSourceSilently)
{
    install.WriteSettings(install.DefaultSettings());
    // A file name that names no file gives the same result as an empty command line: a New.bas
    // title and no box about the file.
    SetCommandLine({install.Folder() + "missing.bas"});
    TMain window;
    EXPECT_EQ(FromQ(window.windowTitle()), "Ulmar Development System - New.bas");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Failed to get data for 'CodeGen'"}));
}

// Started with a file or without one, the editor has the keyboard focus: typed keys go into the
// source, not to a tool button.
TEST_F(StartupTest, TheEditorHasTheFocusWithAFileOnTheCommandLineOrWithout)
{
    const std::string path = install.WriteFile("pump.bas", "a = 1\r\n");
    install.WriteFile("comp.exe", "#!/bin/sh\n", true);
    install.WriteSettings(install.DefaultSettings());
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a file on the command line" : "no file");
        SetCommandLine(named ? std::vector<std::string>{path} : std::vector<std::string>{});
        TMain window;
        // Focus belongs only to an active window, so the check waits up to 30 seconds for
        // activation. The keys are typed only when some widget has the focus, so a missing focus
        // fails the expectations instead of crashing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
        ASSERT_TRUE(window.ToolButton6->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), window.SynEdit);
        if (QApplication::focusWidget()) QTest::keyClicks(QApplication::focusWidget(), "x");
        EXPECT_TRUE(window.SynEdit->text().startsWith(QLatin1Char('x')));
    }
}

TEST_F(StartupTest, ToolBarAndWatchGridAreSetUp)
{
    install.WriteSettings(install.DefaultSettings());
    TMain window;
    struct Button { QToolButton* button; int image; const char* caption; };
    // Each row pairs a tool button with its expected image index and caption; ToolButton10 is
    // expected to report -1 from ImageIndex and to start disabled.
    const Button buttons[] = {{window.ToolButton1, 0, "&New"},        {window.ToolButton2, 1, "&Open"},
                              {window.ToolButton3, 2, "&Save"},       {window.ToolButton5, 3, "&Undo"},
                              {window.ToolButton6, 4, "Compile       F7"}, {window.ToolButton7, 5, "Download      F9"},
                              {window.ToolButton12, 8, "Open Port"},  {window.ToolButton14, 10, "Erase Macro"},
                              {window.ToolButton10, -1, "&Macro State"}};
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.caption);
        EXPECT_EQ(TMain::ImageIndex(b.button), b.image);
        EXPECT_EQ(FromQ(b.button->text()), b.caption);
    }
    EXPECT_FALSE(window.ToolButton10->isEnabled());
    const char* header[] = {"Active", "Label", "Register", "Format", "Value"};
    // The watch grid's header has exactly these five columns, in this order.
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(FromQ(window.StringGrid1->horizontalHeaderItem(column)->text()), header[column]);
    // One watch row is expected from the start, along with a 5000 interval on Timer1, a bar
    // maximum of 100, and Serial rather than TCP/IP checked.
    EXPECT_EQ(window.WatchCount, 1);
    EXPECT_EQ(window.Timer1->Interval(), 5000);
    EXPECT_EQ(window.ProgressBar1->maximum(), 100);
    EXPECT_EQ(window.FlashButton, window.ToolButton1);
    EXPECT_TRUE(window.Serial1->isChecked());
    EXPECT_FALSE(window.TCPIP1->isChecked());
}

TEST_F(StartupTest, TitlesAreTheCaptionsAloneWithoutTheApplicationsNameAppended)
{
    install.WriteSettings(install.DefaultSettings());
    SetApplicationTitle("Ulmar Development System");
    TMain window;
    EXPECT_EQ(FromQ(window.windowTitle()), "Ulmar Development System - New.bas");
    // The toolkit appends a display name of the application to every window title, message boxes
    // included; the program must give it none, so that the titles are its captions alone.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EXPECT_EQ(MessageCaption(TMsgDlgType::mtPlain), "Ulmar Development System");
}

// FormActivate reads the clipboard on every call, so the same window switches Paste on and then
// off as the clipboard's text comes and goes.
TEST_F(StartupTest, ActivationEnablesPasteExactlyWhenTheClipboardHoldsText)
{
    install.WriteSettings(install.DefaultSettings());
    TMain window;
    QApplication::clipboard()->setText(QStringLiteral("x = 1"));
    window.FormActivate();
    EXPECT_TRUE(window.Paste1->isEnabled());
    QApplication::clipboard()->clear();
    window.FormActivate();
    EXPECT_FALSE(window.Paste1->isEnabled());
}

TEST_F(StartupTest, ExitClosesTheWindowAndEmptiesTheTrees)
{
    install.WriteSettings(install.DefaultSettings());
    TMain window;
    // The item is created with the tree as its parent, so the tree is not empty before Exit; the
    // checks then show that Exit both hides the window and empties the tree.
    new QTreeWidgetItem(window.TreeView1, QStringList{QStringLiteral("node")});
    window.Exit1->trigger();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.TreeView1->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace ulmar

namespace ulmar {
namespace {

// Runs the first start on the sample installation folder, and the helper it calls is what checks
// that no message is shown.
TEST(FirstStart, TheSampleInstallationOpensWithoutAMessage)
{
    // Run from the build tree, the program takes the source tree's sample.
    test::ExpectFirstStartOnTheSample(SampleInstallationFolder());
}

}  // namespace
}  // namespace ulmar
