#include "workbench/DlgSyntaxHighlighting.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <Qsci/qsciscintilla.h>

#include <vector>

#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/FontSizeLimit.h"
#include "workbench/LineNumberColumn.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/PressedLook.h"
#include "workbench/SyntaxDialogTexts.h"
#include "workbench/SyntaxHighlighter.h"

namespace ulmar {

namespace {

// The editor and highlighter the dialog edits, found by the set-up.
QsciScintilla* TargetEditor = nullptr;
SyntaxHighlighter* TargetHighlighter = nullptr;

// The size list's entry "10", which stands in for a size typed and entered.
constexpr int kDefaultSizeEntry = 2;

// A colour as a widget shows it; "no colour" leaves the widget's own.
void SetPaletteColor(QWidget* widget, QPalette::ColorRole role, TColor color)
{
    const QColor shown = ColorToQColor(color);
    QPalette palette = widget->palette();
    palette.setColor(role, shown.isValid() ? shown : QGuiApplication::palette().color(role));
    widget->setPalette(palette);
}

// A preview label's bold and italic as style bits.
int LabelStyle(const QLabel* label)
{
    return (label->font().bold() ? fsBold : 0) | (label->font().italic() ? fsItalic : 0);
}

}  // namespace

TDlgHighlight::TDlgHighlight(QWidget* owner) : QDialog(owner)
{
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ArrangeRows();
    BindEvents();
    CentreOn(*this, ulmar::Main);
    FormCreate();
}

void TDlgHighlight::BindEvents()
{
    connect(Color0, &TColorComboBox::Change, this, &TDlgHighlight::BackgroundColorChange);
    connect(Color3, &TColorComboBox::Change, this, &TDlgHighlight::BackgroundColorChange);
    for (TColorComboBox* box : {Color7, Color1, Color2, Color5, Color6})
        connect(box, &TColorComboBox::Change, this, [this, box] { FontColorChange(box); });
    connect(FontComboBox1, &TFontComboBox::Change, this, &TDlgHighlight::FontChange);
    connect(FontSizeBox, &TSizeComboBox::Change, this, &TDlgHighlight::FontSize);
    connect(FontSizeBox, &TSizeComboBox::Exit, this, &TDlgHighlight::FontSize);
    connect(FontSizeBox, &TSizeComboBox::Click, this, &TDlgHighlight::FontSizeClick);
    FontSizeBox->OnKeyPress = [this](char& key) { FontSizeBoxKeyPress(key); };
    BindStyleButtons();
    // OK closes the dialog with its result before its handler runs: a failing handler still
    // leaves the dialog closed as OK.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (RefuseSize()) return;
        done(mrOk);
        AcceptChanges();
    });
    connect(Button2, &QPushButton::clicked, this, &TDlgHighlight::reject);
    connect(Button3, &QPushButton::clicked, this, &TDlgHighlight::Default);
}

// The previews show fonts up to 22 points, bold and italic: a grid gives every label the room its
// text needs (at least the form's), and the dialog grows and shrinks with them.
void TDlgHighlight::ArrangeRows()
{
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    const std::vector<std::vector<QWidget*>> rows = {
        {Background, Color0}, {Label1, Color3}, {Font, FontComboBox1, FontSizeBox}, {Text, Color7, Bold7, Italic7},
        {Comment, Color1, Bold1, Italic1}, {Reserved, Color2, Bold2, Italic2}, {Numbers, Color5, Bold5, Italic5},
        {Strings, Color6, Bold6, Italic6}};
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::vector<QWidget*>& cells = rows[row];
        for (size_t column = 0; column < cells.size(); ++column) {
            QWidget* cell = cells[column];
            cell->setMinimumSize(cell->size());
            // The size box stands where the bold and italic buttons stand in the rows below.
            const int span = cell == FontSizeBox ? 2 : 1;
            grid->addWidget(cell, static_cast<int>(row), static_cast<int>(column), 1, span);
        }
    }
    auto* buttons = new QHBoxLayout();
    for (QPushButton* button : {Button3, Button1, Button2}) button->setMinimumSize(button->size());
    buttons->addWidget(Button3);
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    grid->addLayout(buttons, static_cast<int>(rows.size()), 0, 1, 4);
    grid->activate();
}

// A label's new font takes effect on the layout at once, so the dialog never shows it cut.
void TDlgHighlight::ShowFont(QLabel* label, const QFont& font)
{
    label->setFont(font);
    layout()->activate();
}

void TDlgHighlight::BindStyleButtons()
{
    for (QToolButton* button : {Bold1, Bold2, Bold5, Bold6, Bold7, Italic1, Italic2, Italic5, Italic6, Italic7})
        ShowPressedState(*button);
    for (QToolButton* button : {Bold1, Bold2, Bold5, Bold6, Bold7})
        connect(button, &QToolButton::clicked, this, [this, button] { FontBold(button); });
    for (QToolButton* button : {Italic1, Italic2, Italic5, Italic6, Italic7})
        connect(button, &QToolButton::clicked, this, [this, button] { FontItalic(button); });
}

void TDlgHighlight::reject()
{
    done(mrCancel);
}

// The first failure ends the set-up, silently: the controls not reached keep the form's values.
void TDlgHighlight::FormCreate()
{
    try {
        SetUp();
    } catch (const std::exception&) {
    }
}

void TDlgHighlight::SetUp()
{
    TargetEditor = ulmar::Main ? ulmar::Main->SynEdit : nullptr;
    TargetHighlighter = TargetEditor ? qobject_cast<SyntaxHighlighter*>(TargetEditor->lexer()) : nullptr;
    if (!TargetHighlighter) throw Exception("The editor has no highlighter");
    SetUpFont(TargetHighlighter->EditorFont());
    SetUpColors();
    SetUpStyles();
}

// The bold and italic buttons from the attributes and the editor font; the previews follow them.
void TDlgHighlight::SetUpStyles()
{
    const QFont& editorFont = TargetHighlighter->EditorFont();
    const StyleRow rows[] = {{Bold1, Italic1, TargetHighlighter->CommentAttri().Style},
                             {Bold2, Italic2, TargetHighlighter->KeyAttri().Style},
                             {Bold5, Italic5, TargetHighlighter->NumberAttri().Style},
                             {Bold6, Italic6, TargetHighlighter->StringAttri().Style},
                             {Bold7, Italic7, (editorFont.bold() ? fsBold : 0) | (editorFont.italic() ? fsItalic : 0)}};
    for (const StyleRow& row : rows) {
        row.Bold->setChecked((row.Style & fsBold) != 0);
        row.Italic->setChecked((row.Style & fsItalic) != 0);
        SetLabelStyle(StyleRowLabel(row.Bold->property("Tag").toInt()), row.Bold->isChecked(), row.Italic->isChecked());
    }
}

void TDlgHighlight::SetUpFont(const QFont& editorFont)
{
    // A font the platform does not list is still the editor's: listed here, OK keeps it.
    const std::string fontName = FromQ(editorFont.family());
    if (!fontName.empty() && !FontComboBox1->ListsFont(fontName)) FontComboBox1->AddFontName(fontName);
    FontComboBox1->SetFontName(fontName);
    // A size the list lacks (the syntax file may hold any) is shown as typed, so that the rest of
    // the set-up runs and OK keeps it; the labels keep the form's size, so the dialog keeps its own
    // size whatever the file holds.
    const std::string size = IntToStr(editorFont.pointSize());
    FontSizeBox->SetItemIndex(FontSizeBox->findText(ToQ(size), Qt::MatchExactly));
    const bool listed = FontSizeBox->ItemIndex() >= 0;
    if (!listed) FontSizeBox->SetText(size);

    QFont shown = Font->font();
    shown.setFamily(ToQ(FontComboBox1->FontName()));
    if (listed) shown.setPointSize(StrToInt(FontSizeBox->Text()));
    ShowFont(Font, shown);
    for (QLabel* label : PreviewLabels()) ShowFont(label, Font->font());
}

void TDlgHighlight::SetUpColors()
{
    Color0->SetColorValue(TargetHighlighter->EditorColor());
    Color3->SetColorValue(static_cast<TColor>(ulmar::Main->HighlightColor));
    Color6->SetColorValue(TargetHighlighter->StringAttri().Foreground);
    Color5->SetColorValue(TargetHighlighter->NumberAttri().Foreground);
    Color2->SetColorValue(TargetHighlighter->KeyAttri().Foreground);
    Color1->SetColorValue(TargetHighlighter->CommentAttri().Foreground);
    Color7->SetColorValue(TargetHighlighter->FontColor());
    for (TColorComboBox* box : {Color7, Color1, Color2, Color5, Color6}) FontColorChange(box);
    BackgroundColorChange();
}

QList<QLabel*> TDlgHighlight::PreviewLabels() const
{
    return {Text, Comment, Reserved, Numbers, Strings};
}

// The previews and the "Font " label, which shows the font's name and size alone.
QList<QLabel*> TDlgHighlight::SizedLabels() const
{
    return {Font, Text, Comment, Reserved, Numbers, Strings};
}

// The colour boxes' tags: 2 text, 3 comments, 4 reserved words, 5 numbers, 6 strings.
QLabel* TDlgHighlight::ColorRowLabel(int tag) const
{
    switch (tag) {
    case 2: return Text;
    case 3: return Comment;
    case 4: return Reserved;
    case 5: return Numbers;
    case 6: return Strings;
    default: return nullptr;
    }
}

// The bold and italic buttons' tags: 1 comments, 2 reserved words, 5 numbers, 6 strings, 7 text.
QLabel* TDlgHighlight::StyleRowLabel(int tag) const
{
    switch (tag) {
    case 1: return Comment;
    case 2: return Reserved;
    case 5: return Numbers;
    case 6: return Strings;
    case 7: return Text;
    default: return nullptr;
    }
}

void TDlgHighlight::SetLabelStyle(QLabel* label, bool bold, bool italic)
{
    QFont font = label->font();
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(false);
    font.setStrikeOut(false);
    ShowFont(label, font);
}

void TDlgHighlight::SetFontSizeEverywhere(int size)
{
    for (QLabel* label : SizedLabels()) {
        QFont font = label->font();
        font.setPointSize(size);
        ShowFont(label, font);
    }
}

// The execution line's colour has no preview; a change of it repaints the previews' background.
void TDlgHighlight::BackgroundColorChange()
{
    for (QLabel* label : PreviewLabels()) SetPaletteColor(label, QPalette::Window, Color0->ColorValue());
}

void TDlgHighlight::FontChange()
{
    const QString name = ToQ(FontComboBox1->FontName());
    for (QLabel* label : SizedLabels()) {
        QFont font = label->font();
        font.setFamily(name);
        ShowFont(label, font);
    }
}

void TDlgHighlight::FontColorChange(QObject* box)
{
    auto* colors = qobject_cast<TColorComboBox*>(box);
    QLabel* label = colors ? ColorRowLabel(colors->property("Tag").toInt()) : nullptr;
    if (label) SetPaletteColor(label, QPalette::WindowText, colors->ColorValue());
}

void TDlgHighlight::FontBold(QAbstractButton* button)
{
    QLabel* label = StyleRowLabel(button->property("Tag").toInt());
    if (!label) return;
    QFont font = label->font();
    font.setBold(button->isChecked());
    ShowFont(label, font);
}

void TDlgHighlight::FontItalic(QAbstractButton* button)
{
    QLabel* label = StyleRowLabel(button->property("Tag").toInt());
    if (!label) return;
    QFont font = label->font();
    font.setItalic(button->isChecked());
    ShowFont(label, font);
}

// Only digits reach the size box. A typed size reaches the preview never: Enter followed by
// leaving the box (or a change) puts the list's "10" back instead.
void TDlgHighlight::FontSizeBoxKeyPress(char& key)
{
    SizeTyped = true;
    SizeEntered = key == '\r';
    if (key < '0' || key > '9') key = 0;
}

void TDlgHighlight::FontSizeClick()
{
    SizeTyped = false;
    SizeEntered = true;
}

void TDlgHighlight::FontSize()
{
    if (SizeTyped && !SizeEntered) return;
    if (SizeTyped && FontSizeBox->ItemIndex() < 0) FontSizeBox->SetItemIndex(kDefaultSizeEntry);
    const int entry = FontSizeBox->ItemIndex();
    if (entry >= 0) SetFontSizeEverywhere(StrToInt(FromQ(FontSizeBox->itemText(entry))));
}

void TDlgHighlight::Default()
{
    FontComboBox1->SetFontName(texts::HighlightDefaultFont);
    FontSizeBox->SetItemIndex(kDefaultSizeEntry);

    Color0->SetColorValue(clWhite);
    Color3->SetColorValue(clInfoBk);
    Color1->SetColorValue(clOlive);
    Color2->SetColorValue(clBlue);
    Color5->SetColorValue(clBlue);
    Color6->SetColorValue(clMaroon);
    Color7->SetColorValue(clBlack);

    const StyleRow rows[] = {
        {Bold7, Italic7, 0}, {Bold1, Italic1, fsItalic}, {Bold2, Italic2, fsBold}, {Bold5, Italic5, 0}, {Bold6, Italic6, 0}};
    const TColorComboBox* colors[] = {Color7, Color1, Color2, Color5, Color6};
    const QString name = ToQ(FontComboBox1->FontName());
    for (size_t i = 0; i < 5; ++i) {
        rows[i].Bold->setChecked((rows[i].Style & fsBold) != 0);
        rows[i].Italic->setChecked((rows[i].Style & fsItalic) != 0);
        QLabel* label = ColorRowLabel(colors[i]->property("Tag").toInt());
        QFont font = label->font();
        font.setFamily(name);
        ShowFont(label, font);
        SetPaletteColor(label, QPalette::WindowText, colors[i]->ColorValue());
        SetLabelStyle(label, rows[i].Bold->isChecked(), rows[i].Italic->isChecked());
    }
}

// A typed size above the list's largest is refused with a message; the dialog stays open on the
// size box and nothing is applied. The editor's own size (the syntax file may hold any) passes.
bool TDlgHighlight::RefuseSize()
{
    const int largest = StrToInt(FromQ(FontSizeBox->itemText(FontSizeBox->count() - 1)));
    const std::string refusal =
        FontSizeRefusal(FontSizeBox->Text(), largest, TargetHighlighter ? TargetHighlighter->EditorFont().pointSize() : 0);
    if (refusal.empty()) return false;
    MessageDlg(refusal, TMsgDlgType::mtWarning, mbOK);
    FontSizeBox->setFocus();
    return true;
}

// OK: the dialog's values reach the editor, its highlighter and the execution line's colour, in
// this order; a size that is no number stops it after the font name.
void TDlgHighlight::AcceptChanges()
{
    if (!TargetEditor || !TargetHighlighter || !ulmar::Main) return;
    QFont font = TargetHighlighter->EditorFont();
    font.setFamily(ToQ(FontComboBox1->FontName()));
    TargetHighlighter->SetEditorFont(font);

    font.setPointSize(StrToInt(FontSizeBox->Text()));
    TargetHighlighter->SetEditorFont(font);
    SetGutterFontSize(TargetEditor, font.pointSize());

    TargetHighlighter->SetFontColor(Color7->ColorValue());
    font.setBold(Text->font().bold());
    font.setItalic(Text->font().italic());
    font.setUnderline(false);
    font.setStrikeOut(false);
    TargetHighlighter->SetEditorFont(font);

    TargetHighlighter->SetEditorColor(Color0->ColorValue());
    ulmar::Main->HighlightColor = static_cast<unsigned>(Color3->ColorValue());

    TargetHighlighter->SetForeground(TokenKind::Comment, Color1->ColorValue());
    TargetHighlighter->SetForeground(TokenKind::ReservedWord, Color2->ColorValue());
    TargetHighlighter->SetForeground(TokenKind::Number, Color5->ColorValue());
    TargetHighlighter->SetForeground(TokenKind::String, Color6->ColorValue());

    TargetHighlighter->SetStyle(TokenKind::Comment, LabelStyle(Comment));
    TargetHighlighter->SetStyle(TokenKind::ReservedWord, LabelStyle(Reserved));
    TargetHighlighter->SetStyle(TokenKind::Number, LabelStyle(Numbers));
    TargetHighlighter->SetStyle(TokenKind::String, LabelStyle(Strings));
}

int GutterFontSize(QsciScintilla* editor)
{
    return static_cast<int>(
        editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE, static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER)));
}

void SetGutterFontSize(QsciScintilla* editor, int size)
{
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETSIZE, static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER),
                          static_cast<long>(size));
    FitLineNumberColumn(editor);
}

}  // namespace ulmar
