// Editor commands of the main window: undo and the clipboard, templates and symbols pasted into
// the source, find and replace, the jump from a compiler message to its line, the print dialogs,
// the status bar's panels and the pressed look of a tool button.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include "parsers/MapClasses.h"
#include "parsers/ParseErrors.h"
#include "parsers/TextLines.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "workbench/FindDialogs.h"
#include "workbench/Main.h"
#include "workbench/ReplaceAll.h"
#include "workbench/SymbolTree.h"

namespace ulmar {

namespace {

// Whether the clipboard holds text, and that text as it holds it: the user's text may hold any
// character.
bool ClipboardHoldsText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString ClipboardText()
{
    return ClipboardHoldsText() ? QGuiApplication::clipboard()->text() : QString();
}

void SetClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(ToQ(text));
}

}  // namespace

// --- Undo and the clipboard ---

void TMain::Undo1Click()
{
    SynEdit->undo();
    Undo1->setEnabled(SynEdit->isUndoAvailable());
    ToolButton5->setEnabled(Undo1->isEnabled());
}

void TMain::Cut1Click()
{
    if (SynEdit->hasSelectedText()) SynEdit->cut();
    Paste1->setEnabled(true);
}

void TMain::Copy1Click()
{
    if (SynEdit->hasSelectedText()) SynEdit->copy();
    Paste1->setEnabled(true);
}

void TMain::MemoPaste()
{
    if (!ClipboardText().isEmpty() && !SynEdit->isReadOnly()) SynEdit->paste();
}

// --- Caret, counted from 1 as the user sees it ---

int TMain::CaretLine() const
{
    int line = 0, index = 0;
    SynEdit->getCursorPosition(&line, &index);
    return line + 1;
}

int TMain::CaretColumn() const
{
    int line = 0, index = 0;
    SynEdit->getCursorPosition(&line, &index);
    const int virtualSpace = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0));
    return index + virtualSpace + 1;
}

// The caret may stand past the end of its line (the editor scrolls past it); typing or pasting
// there fills the gap with blanks.
void TMain::SetCaret(int line, int column)
{
    line = std::max(1, std::min(line, SynEdit->lines()));
    const int length = LineLength(line);
    const int index = std::min(column - 1, length);
    SynEdit->setCursorPosition(line - 1, index);
    const long gap = std::max(0, column - 1 - length);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNCARETVIRTUALSPACE, 0, gap);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSELECTIONNANCHORVIRTUALSPACE, 0, gap);
}

int TMain::LineLength(int line) const
{
    QString text = SynEdit->text(line - 1);
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return static_cast<int>(text.size());
}

// Pastes a text at the caret, blanks first filling any gap between the line's end and the caret.
void TMain::PasteAtCaret(const std::string& text)
{
    const int line = CaretLine();
    const int column = CaretColumn();
    const int length = LineLength(line);
    if (column - 1 > length) {
        SynEdit->insertAt(QString(column - 1 - length, QLatin1Char(' ')), line - 1, length);
        SynEdit->setCursorPosition(line - 1, column - 1);
    }
    SetClipboardText(text);
    SynEdit->paste();
}

// An empty line right after the caret's line; the caret stays where it is.
void TMain::InsertLineAfterCaret()
{
    const int line = CaretLine();
    const int column = CaretColumn();
    SynEdit->insertAt(QStringLiteral("\n"), line - 1, LineLength(line));
    SetCaret(line, column);
}

// Edit | Paste is there exactly when the clipboard holds text, however it got there: the editor
// takes its own Ctrl+C and Ctrl+X before the menu's commands see them.
void TMain::FollowClipboard()
{
    Paste1->setEnabled(ClipboardHoldsText());
}

// --- Templates and symbols ---

void TMain::OnClickInsertTemplate(QAction* item)
{
    const QString saved = ClipboardText();
    const std::vector<std::string> lines = SplitTextLines(item->property("Body").toByteArray().toStdString());
    if (lines.empty()) return;
    SynEdit->beginUndoAction();
    int column = CaretColumn();
    if (lines[0].find(':') != std::string::npos) {
        // A label template starts at column 1, on a line of its own.
        column = 1;
        if (LineLength(CaretLine()) > 0) {
            InsertLineAfterCaret();
            SetCaret(CaretLine() + 1, CaretColumn());
        }
    }
    for (const std::string& line : lines) {
        SetCaret(CaretLine(), column);
        PasteAtCaret(line);
        InsertLineAfterCaret();
        SetCaret(CaretLine() + 1, CaretColumn());
    }
    SetCaret(CaretLine(), column);
    SynEdit->endUndoAction();
    QGuiApplication::clipboard()->setText(saved);
}

// Pastes the double-clicked symbol, marked as its format wants: "|" for a bit, nothing for an
// integer or a variable, "&" for the rest.
void TMain::TreeView1DblClick(QTreeWidget* tree)
{
    QTreeWidgetItem* node = tree->currentItem();
    if (!node || node->childCount() > 0) return;
    const TKelNodeData* record = NodeRecord(node);
    if (!record) return;
    std::string text = NodeCaption(node) + " ";
    if (record->Format == "B") text = "|" + text;
    else if (record->Format != "I" && record->Format != "V") text = "&" + text;
    SetClipboardText(text);
    SynEdit->paste();
    SynEdit->setFocus();
}

// --- Find and replace ---

// Searches from the caret to the end of the text (back to its start with ssoBackwards); a match
// is selected, or replaced with ssoReplace (every match in that range with ssoReplaceAll, as one
// edit). Returns the number of matches found or replaced.
int TMain::SearchReplace(const std::string& search, const std::string& replacement, unsigned options)
{
    if (search.empty()) return 0;
    const QByteArray what = ToQ(search).toUtf8();
    const QByteArray with = ToQ(replacement).toUtf8();
    int flags = 0;
    if (options & ssoMatchCase) flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (options & ssoWholeWord) flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, flags);
    const bool backwards = options & ssoBackwards;
    const long from = SynEdit->SendScintilla(backwards ? QsciScintillaBase::SCI_GETSELECTIONSTART
                                                       : QsciScintillaBase::SCI_GETSELECTIONEND);
    if ((options & ssoReplace) && (options & ssoReplaceAll)) return ReplaceEveryMatch(*SynEdit, from, what, with);
    const long end = backwards ? 0 : SynEdit->SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, from);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, end);
    const long found = SynEdit->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, what.size(), what.constData());
    if (found < 0) return 0;
    const long matchEnd = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
    if (options & ssoReplace) {
        SynEdit->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, with.size(), with.constData());
        const long after = found + with.size();
        SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, after, after);
    } else {
        SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, found, matchEnd);
    }
    return 1;
}

void TMain::Find1Click()
{
    FindDialog1->SetFindText(FromQ(SynEdit->selectedText()));
    FindDialog1->Execute();
}

void TMain::Replace1Click()
{
    ReplaceDialog1->SetFindText(FromQ(SynEdit->selectedText()));
    ReplaceDialog1->Execute();
}

void TMain::FindNext(TFindDialog* dialog)
{
    const unsigned dialogOptions = dialog->Options();
    unsigned options = 0;
    if (!(dialogOptions & frDown)) options |= ssoBackwards;
    if (dialogOptions & frMatchCase) options |= ssoMatchCase;
    if (dialogOptions & frWholeWord) options |= ssoWholeWord;
    if (SearchReplace(dialog->FindText(), "", options) > 0) return;
    MessageBeep(0x40);
    const long start = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    const long at = (options & ssoBackwards) ? start : end;
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, at, at);
}

void TMain::FindDialog1Find()
{
    FindNext(FindDialog1);
}

void TMain::ReplaceDialog1Find()
{
    FindNext(ReplaceDialog1);
}

void TMain::ReplaceDialog1Replace()
{
    const std::string search = ReplaceDialog1->FindText();
    // A selection that is exactly the find text is the match to replace, not the next one.
    if (FromQ(SynEdit->selectedText()) == search) {
        const long start = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
        SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, start);
    }
    const unsigned dialogOptions = ReplaceDialog1->Options();
    unsigned options = ssoReplace;
    if (dialogOptions & frReplaceAll) options |= ssoReplaceAll;
    if (dialogOptions & frMatchCase) options |= ssoMatchCase;
    if (dialogOptions & frWholeWord) options |= ssoWholeWord;
    if (SearchReplace(search, ReplaceDialog1->ReplaceText(), options) > 0) return;
    MessageBeep(0x40);
    const long start = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETSEL, start, start);
}

// --- The message pane, printing, the status bar ---

// Jumps to the source line that the message under the pane's caret names.
void TMain::DoubleClickErrorLine()
{
    const std::string text = FromQ(Memo1->textCursor().block().text());
    const TKelParseErrorLine reader(text);
    SynEdit->setFocus();
    GotoLineAndCenter(reader.Line);
}

// The print dialogs are shown; nothing is printed.
void TMain::Print()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.exec();
}

void TMain::PrintSetup()
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}

// The link's panel keeps the right-most 250 pixels.
void TMain::OnResize()
{
    StatusPanels[0]->setFixedWidth(std::max(0, StatusBar1->width() - 250));
}

// --- The pressed tool button ---

// Shows a tool button pressed for 100 ms.
void TMain::ButtonDown(QToolButton* button)
{
    FlashButton = button;
    button->setDown(true);
    Timer2->setInterval(100);
    Timer2->start();
}

void TMain::HideHint()
{
    Timer2->stop();
    if (FlashButton) FlashButton->setDown(false);
}

// Moves the caret to column 1 of a line (limited to the text's lines) and scrolls the line to the
// middle of the view.
void TMain::GotoLineAndCenter(int line)
{
    const int index = std::max(0, std::min(line, SynEdit->lines()) - 1);
    SynEdit->setCursorPosition(index, 0);
    const int visible = static_cast<int>(SynEdit->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    SynEdit->setFirstVisibleLine(std::max(0, index - visible / 2));
}

void TMain::SetMemoLines(const std::vector<std::string>& lines)
{
    Memo1->clear();
    for (const std::string& line : lines) Memo1->appendPlainText(ToQ(line));
}

}  // namespace ulmar
