// Editor commands: templates, symbols, find and replace, the jump from a message, the flash.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "Workbench.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "workbench/FindDialogs.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

// Each test gets a window started by the fixture; the message boxes recorded during start-up are
// cleared afterwards, so a test's checks on boxes see only the boxes that test raised.
class EditorCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = fixture.Start();
        fixture.Boxes.Clear();
    }
    std::string Text() const { return FromQ(window->SynEdit->text()); }
    void SetText(const std::string& text) { window->SynEdit->setText(ToQ(text)); }
    // Gives a template as a menu action whose "Body" property holds the raw bytes that
    // OnClickInsertTemplate inserts. The bodies use CRLF line ends, while the editor's text comes
    // back with "\n".
    QAction* Template(const std::string& body)
    {
        auto* item = window->PopupMenuTemplates->addAction(QStringLiteral("t"));
        item->setProperty("Body", QByteArray::fromStdString(body));
        return item;
    }

    test::WorkbenchFixture fixture;
    // Owned here so that a test can replace it with a second Start, as the symbol test does.
    std::unique_ptr<TMain> window;
};

TEST_F(EditorCommandsTest, ATemplateGoesInAtTheCaretColumnLineByLine)
{
    SetText("abcdefgh");
    // Column 5 falls between "abcd" and "efgh". The first template line goes in there, and each
    // later line is indented by four spaces to line up with that column, while "efgh" stays on the
    // first line.
    window->SetCaret(1, 5);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    window->OnClickInsertTemplate(Template("One\r\nTwo\r\nThree\r\n"));
    EXPECT_EQ(Text(), "abcdOneefgh\n    Two\n    Three\n");
    EXPECT_EQ(window->CaretLine(), 4);
    EXPECT_EQ(window->CaretColumn(), 5);
    // The insert goes through the clipboard or around it, and either way the user's text must
    // still be there afterwards.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(EditorCommandsTest, ALabelTemplateStartsAtColumnOneOnALineOfItsOwn)
{
    struct Case { std::string before; int line, column; std::string after; };
    const Case cases[] = {
        {"a\nb\nxyz", 3, 2, "a\nb\nxyz\nlbl:\n"},
        {"a\n\nc", 2, 1, "a\nlbl:\n\nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SetText(c.before);
        window->SetCaret(c.line, c.column);
        window->OnClickInsertTemplate(Template("lbl:\r\n"));
        EXPECT_EQ(Text(), c.after);
    }
}

TEST_F(EditorCommandsTest, ATemplateEndsAtItsFirstNul)
{
    SetText("");
    // Only "ab" comes before the NUL, so the result is "ab" plus the line end. A body that starts
    // with a NUL inserts nothing and leaves "x" untouched.
    window->OnClickInsertTemplate(Template(std::string("ab\0cd", 5)));
    EXPECT_EQ(Text(), "ab\n");
    SetText("x");
    window->OnClickInsertTemplate(Template(std::string("\0cd", 3)));
    EXPECT_EQ(Text(), "x");
}

// The clipboard is the user's: whatever it held comes back, letters of any script included.
TEST_F(EditorCommandsTest, ATemplateGivesTheClipboardBackExactlyAsItWas)
{
    // The text mixes letters from several scripts with a character outside the Basic Multilingual
    // Plane, which a QString stores as a surrogate pair.
    const QString held = QStringLiteral(u"ő日本 € \U0001F600");
    QApplication::clipboard()->setText(held);
    SetText("");
    window->OnClickInsertTemplate(Template("One\r\nTwo\r\n"));
    EXPECT_EQ(Text(), "One\nTwo\n");
    EXPECT_EQ(QApplication::clipboard()->text(), held);
}

TEST_F(EditorCommandsTest, ADoubleClickedSymbolIsPastedMarkedByItsFormat)
{
    // The symbols file is written after SetUp's start, so the window is started again below to
    // read it.
    fixture.Install.WriteFile("config/symbols.txt", "V1\r\n1 B_R Flag [G] x\r\n2 I_R Count [G] x\r\n3 S_R Name [G] x\r\n");
    window = fixture.Start();
    struct Case { const char* label; const char* pasted; };
    // The expected text shows the marking for each type: "B_R" gets a leading "|", "S_R" a leading
    // "&", and "I_R" nothing. Every pasted name ends with a space and is also left on the
    // clipboard.
    for (const Case& c : {Case{"Flag", "|Flag "}, Case{"Count", "Count "}, Case{"Name", "&Name "}}) {
        SetText("");
        QTreeWidgetItem* node = window->TreeView2->findItems(QString::fromLatin1(c.label), Qt::MatchRecursive).first();
        window->TreeView2->setCurrentItem(node);
        window->TreeView1DblClick(window->TreeView2);
        EXPECT_EQ(Text(), c.pasted);
        EXPECT_EQ(FromQ(QApplication::clipboard()->text()), c.pasted);
    }
    SetText("");
    // Double-clicking the root node, which is not a symbol, must paste nothing.
    window->TreeView2->setCurrentItem(window->TreeView2->topLevelItem(0));  // the root
    window->TreeView1DblClick(window->TreeView2);
    EXPECT_EQ(Text(), "");
}

TEST_F(EditorCommandsTest, FindSelectsTheNextMatchAndBeepsWhenThereIsNone)
{
    SetText("Dim a\nDIM b\ndim c");
    window->SetCaret(1, 1);
    window->FindDialog1->SetFindText("dim");
    window->FindDialog1->SetOptions(frDown);
    window->FindDialog1Find();
    EXPECT_EQ(FromQ(window->SynEdit->selectedText()), "Dim");
    window->FindDialog1Find();
    EXPECT_EQ(window->CaretLine(), 2);
    window->FindDialog1->SetOptions(frDown | frMatchCase);
    window->FindDialog1Find();
    EXPECT_EQ(window->CaretLine(), 3);
    const int beeps = MessageBeepCount();
    window->FindDialog1Find();
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
    EXPECT_FALSE(window->SynEdit->hasSelectedText());
    window->FindDialog1->SetFindText("");
    window->FindDialog1Find();
    EXPECT_EQ(MessageBeepCount(), beeps + 2);
}

// The dialogs open with the find text selected in its field, which has the focus: typing replaces
// the text taken from the editor's selection, also when the dialog is still open from before.
TEST_F(EditorCommandsTest, FindAndReplaceOpenWithTheirFindTextSelectedSoTypingReplacesIt)
{
    // The pointer to a member function lets one loop open either dialog.
    struct Case { const char* name; TFindDialog* dialog; void (TMain::*open)(); };
    const Case cases[] = {{"Find", window->FindDialog1, &TMain::Find1Click},
                          {"Replace", window->ReplaceDialog1, &TMain::Replace1Click}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = c.dialog->findChildren<QLineEdit*>().value(0);
        ASSERT_TRUE(field);
        SetText("Dim Pump Tank");
        // The second pass reopens a dialog that is still showing, and its field must again hold
        // the new selection, selected. Columns 4 to 8 hold "Pump" and columns 9 to 13 hold "Tank".
        for (const auto& [from, to, typed] : {std::tuple{4, 8, "Valve"}, std::tuple{9, 13, "Flow"}}) {
            window->SynEdit->setSelection(0, from, 0, to);
            (window.get()->*c.open)();
            EXPECT_EQ(c.dialog->focusWidget(), field);
            QTest::keyClicks(field, typed);
            EXPECT_EQ(c.dialog->FindText(), typed);
        }
        // Closed so that the dialog does not stay open while the next case runs.
        c.dialog->hide();
    }
}

TEST_F(EditorCommandsTest, ReplaceTakesTheSelectedMatchAndReplaceAllRunsToTheEnd)
{
    SetText("x1 x2 x3 x4");
    // The selection already equals the find text, so Replace replaces it in place. After that, the
    // caret sits just after "y".
    window->SynEdit->setSelection(0, 3, 0, 5);  // "x2"
    window->ReplaceDialog1->SetFindText("x2");
    window->ReplaceDialog1->SetReplaceText("y");
    window->ReplaceDialog1->SetOptions(frDown);
    window->ReplaceDialog1Replace();
    EXPECT_EQ(Text(), "x1 y x3 x4");
    window->ReplaceDialog1->SetFindText("x");
    window->ReplaceDialog1->SetReplaceText("z");
    window->ReplaceDialog1->SetOptions(frDown | frReplaceAll);
    window->ReplaceDialog1Replace();
    // Replace All searches down from the caret, so "x1", which lies before it, stays.
    EXPECT_EQ(Text(), "x1 y z3 z4");  // matches before the caret stay
}

// Replace All is one edit of the text: the editor reports one change, not one per match, and one
// Undo takes back every replacement, again as one change. The editor's own rules for case and
// whole words decide what matches.
TEST_F(EditorCommandsTest, ReplaceAllIsOneEditAndOneUndoStep)
{
    const struct {
        unsigned options;
        const char* after;
    } cases[] = {
        {frDown | frReplaceAll, "keep\nA=\xE9t\xE9 B=\xE9t\xE9\xE9t\xE9 C=\xE9t\xE9"},
        {frDown | frReplaceAll | frMatchCase, "keep\nA=\xE9t\xE9 B=\xE9t\xE9\xE9t\xE9 C=Ab"},
        {frDown | frReplaceAll | frWholeWord, "keep\nA=\xE9t\xE9 B=abab C=\xE9t\xE9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after);
        SetText("keep\nA=ab B=abab C=Ab");
        // With the undo history emptied, a single Undo that restores the text and disables Undo1
        // proves that the replacements form exactly one undo step.
        window->SynEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        window->SetCaret(2, 1);
        int changes = 0;
        const auto counting = QObject::connect(window->SynEdit, &QsciScintilla::textChanged, [&] { ++changes; });
        window->ReplaceDialog1->SetFindText("ab");
        window->ReplaceDialog1->SetReplaceText("\xE9t\xE9");
        window->ReplaceDialog1->SetOptions(c.options);
        window->ReplaceDialog1Replace();
        QObject::disconnect(counting);
        EXPECT_EQ(Text(), c.after);
        // The test allows up to two notifications, however many matches there were.
        EXPECT_LE(changes, 2) << "not one per match";
        changes = 0;
        const auto undone = QObject::connect(window->SynEdit, &QsciScintilla::textChanged, [&] { ++changes; });
        window->Undo1Click();
        QObject::disconnect(undone);
        EXPECT_LE(changes, 2) << "Undo: not one per match";
        EXPECT_EQ(Text(), "keep\nA=ab B=abab C=Ab");
        EXPECT_FALSE(window->Undo1->isEnabled());
    }
}

TEST_F(EditorCommandsTest, ADoubleClickedMessageMovesTheEditorToItsLine)
{
    SetText("1\n2\n3\n4\n5");
    struct Case { const char* message; int line; };
    for (const Case& c : {Case{"pump.bas(4): Error 4 x", 4}, Case{"no digit", 1}, Case{"line 99", 5}}) {
        window->Memo1->setPlainText(QString::fromLatin1(c.message));
        window->DoubleClickErrorLine();
        EXPECT_EQ(window->CaretLine(), c.line) << c.message;
    }
}

TEST_F(EditorCommandsTest, CutAndCopyEnablePasteEvenWithoutASelection)
{
    // Paste is disabled first, so the check shows that Copy1Click enabled it even though nothing
    // is selected.
    window->Paste1->setEnabled(false);
    window->Copy1Click();
    EXPECT_TRUE(window->Paste1->isEnabled());
}

TEST_F(EditorCommandsTest, PasteFollowsTheClipboardWhicheverWayTextWasCopied)
{
    const struct { const char* what; Qt::Key key; } keys[] = {{"Ctrl+C", Qt::Key_C}, {"Ctrl+X", Qt::Key_X}};
    window->show();
    for (const auto& k : keys) {
        SCOPED_TRACE(k.what);
        QApplication::clipboard()->clear();
        // With the clipboard empty, activating the window must disable Paste, which makes the
        // later enabling meaningful.
        window->FormActivate();
        ASSERT_FALSE(window->Paste1->isEnabled());
        SetText("Dim a");
        window->SynEdit->selectAll();
        window->SynEdit->setFocus();
        // The shortcut goes to the editor itself rather than to the menu handlers, yet Paste must
        // still follow the clipboard.
        QTest::keyClick(window->SynEdit, k.key, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Dim a"));
        EXPECT_TRUE(window->Paste1->isEnabled());
    }
    // Text put on the clipboard by another program too; emptied, it leaves nothing to paste.
    QApplication::clipboard()->setText(QStringLiteral("x = 1"));
    // No window action runs here, so Paste follows changes to the clipboard itself.
    EXPECT_TRUE(window->Paste1->isEnabled());
    QApplication::clipboard()->clear();
    EXPECT_FALSE(window->Paste1->isEnabled());
}

TEST_F(EditorCommandsTest, OnlyTheLastFlashedButtonIsReleased)
{
    window->ButtonDown(window->ToolButton1);
    window->ButtonDown(window->ToolButton3);
    // Only ToolButton3, the last one pressed, must come up within two seconds. ToolButton1 is left
    // down.
    EXPECT_TRUE(test::WaitUntil([&] { return !window->ToolButton3->isDown(); }, 2000));
    EXPECT_TRUE(window->ToolButton1->isDown());
}

}  // namespace
}  // namespace ulmar
