#pragma once
// The syntax-highlighting dialog: the editor's background, the execution line's colour, the
// editor font, and the colour, bold and italic of the text and of four token kinds. Five preview
// labels show the choices; only OK hands them to the editor and its highlighter.

#include <QDialog>

#include "platform/ModalDialog.h"
#include "ui_DlgSyntaxHighlighting.h"

class QAbstractButton;
class QsciScintilla;

namespace ulmar {

class TDlgHighlight : public QDialog, public Ui::TDlgHighlight {
    Q_OBJECT
public:
    explicit TDlgHighlight(QWidget* owner);

    // The size box was typed into since the last choice from its list.
    bool SizeTyped = false;
    // Enter was the last key typed into the size box, or an entry was chosen from its list.
    bool SizeEntered = false;

    void FormCreate();
    void BackgroundColorChange();
    void FontChange();
    void FontSize();
    void FontSizeBoxKeyPress(char& key);
    void FontSizeClick();
    void FontColorChange(QObject* box);
    void FontBold(QAbstractButton* button);
    void FontItalic(QAbstractButton* button);
    void Default();
    void AcceptChanges();
    // OK's check before it closes the dialog: true when the size box's text is refused.
    bool RefuseSize();

    // Esc and the window's closing end the dialog as Cancel.
    void reject() override;

private:
    // A row's bold and italic buttons and the style bits they show.
    struct StyleRow {
        QToolButton* Bold;
        QToolButton* Italic;
        int Style;
    };

    void SetUp();
    void SetUpFont(const QFont& editorFont);
    void SetUpColors();
    void SetUpStyles();
    void ArrangeRows();
    void ShowFont(QLabel* label, const QFont& font);
    void BindEvents();
    void BindStyleButtons();
    QLabel* ColorRowLabel(int tag) const;
    QLabel* StyleRowLabel(int tag) const;
    QList<QLabel*> PreviewLabels() const;
    QList<QLabel*> SizedLabels() const;
    void SetFontSizeEverywhere(int size);
    void SetLabelStyle(QLabel* label, bool bold, bool italic);
};

// The size of the editor's gutter (line-number) font, in points.
int GutterFontSize(QsciScintilla* editor);
void SetGutterFontSize(QsciScintilla* editor, int size);

}  // namespace ulmar
