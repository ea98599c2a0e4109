// The syntax-highlighting dialog on a real main window: what OK applies and writes, what Cancel
// leaves, the previews, the size box's typing rules, and the colour and font boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScreen>
#include <QFocusEvent>
#include <QtTest/QTest>

#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Workbench.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/DlgSyntaxHighlighting.h"
#include "workbench/HighlightCombos.h"
#include "workbench/Main.h"
#include "workbench/SyntaxHighlighter.h"

namespace ulmar {
namespace {

// Everything the dialog can change, as the editor and the main window hold it.
struct EditorLook {
    // The editor's background and text colours, the main window's highlight colour (kept by the
    // window, not by the highlighter), the editor font's name, size, bold and italic, and the four
    // attributes the dialog's rows edit.
    TColor Background, FontColor;
    unsigned Highlight;
    std::string FontName;
    int FontSize;
    bool Bold, Italic;
    HighlighterAttribute Comment, Key, Number, String;

    // Compares every field, so one EXPECT_EQ against a whole look catches a change to any one of
    // them, attribute styles included.
    bool operator==(const EditorLook& o) const
    {
        return Background == o.Background && FontColor == o.FontColor && Highlight == o.Highlight &&
               FontName == o.FontName && FontSize == o.FontSize && Bold == o.Bold && Italic == o.Italic &&
               Comment == o.Comment && Key == o.Key && Number == o.Number && String == o.String;
    }
};

EditorLook LookOf(const TMain& window)
{
    // Dereferences Syntax, so the window must already be started. Name, size, bold and italic all
    // come from the one EditorFont, which is where the font box, the size box and the text row's
    // bold and italic buttons meet.
    const SyntaxHighlighter& s = *window.Syntax;
    return {s.EditorColor(),   s.FontColor(),     window.HighlightColor, FromQ(s.EditorFont().family()),
            s.EditorFont().pointSize(), s.EditorFont().bold(), s.EditorFont().italic(),
            s.CommentAttri(),  s.KeyAttri(),      s.NumberAttri(),       s.StringAttri()};
}

// A comment line and a Keywords section the dialog has no row for, plus only some of the keys it
// writes, so a test can tell what OK keeps in place and what it adds. Style=5 is bold with
// underline, as the first test asserts. Every line ends in CR LF.
const char kTypicalSyntaxFile[] =
    "; kept\r\n[Keywords]\r\nA=Dim\r\n[Background]\r\nFontSize=12\r\nBackground=255\r\nFontName=Courier New\r\n"
    "[Comment]\r\nStyle=5\r\n";

class SyntaxDialog : public ::testing::Test {
protected:
    SyntaxDialog()
    {
        // A fixed list of four names, so the font box holds the same entries on any machine.
        // "Courier New" is the file's font and "MS Sans Serif" is the one Default() picks.
        SetFontNameSource([] {
            return std::vector<std::string>{"Courier", "Courier New", "DejaVu Sans Mono", "MS Sans Serif"};
        });
    }
    ~SyntaxDialog() override
    {
        // Each hook is put back, so that no later test calls a lambda of a finished one, which may
        // refer to that test's locals.
        SetModalRunner<TDlgHighlight>(nullptr);
        SetFontNameSource(nullptr);
        SetColorPicker(nullptr);
    }

    std::unique_ptr<TMain> Start(const std::string& syntaxFile)
    {
        // The window reads the syntax file when it starts, so the file is written first. Its path
        // is kept for File() and for the TIniFile checks.
        SyntaxPath = fixture.Install.WriteFile("config/syntax.ini", syntaxFile);
        return fixture.Start();
    }

    // Runs the dialog from the Edit menu; `work` works its controls and gives its modal result.
    void Run(TMain& window, std::function<int(TDlgHighlight&)> work)
    {
        // Replaces the dialog's modal loop: the dialog is shown and `work` gives its result.
        // `work` is held by reference; the tests check the outcome as soon as Run returns, so the
        // dialog has run inside trigger.
        SetModalRunner<TDlgHighlight>([&work](TDlgHighlight& dialog) {
            dialog.show();
            return work(dialog);
        });
        window.Options1->trigger();
    }

    // The raw bytes, so key order, CR LF line ends and untouched lines are compared exactly.
    std::string File() const { return test::ReadFile(SyntaxPath); }

    test::WorkbenchFixture fixture;
    std::string SyntaxPath;
};

int ClickOk(TDlgHighlight& dialog)
{
    // The result is read after the click, so an OK the dialog refuses yields something other than
    // mrOk.
    dialog.Button1->click();
    return dialog.result();
}

void Type(QWidget* box, const char* keys)
{
    // Each character goes to the box itself, not to the focused widget; compare TypeKeys.
    for (const char* key = keys; *key; ++key) QTest::keyClick(box, *key);
}

void Leave(QWidget* box)
{
    // The focus-out event is sent straight to the box, so no other widget has to take the focus.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &leave);
}

void ChooseEntry(QComboBox* box, int index)
{
    // Qt emits activated only for a user's choice and not for setCurrentIndex, so the signal is
    // emitted by hand to make the change count as chosen from the list.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

TEST_F(SyntaxDialog, OkUntouchedKeepsTheLookAndWritesEveryKeyInPlace)
{
    auto window = Start(kTypicalSyntaxFile);
    const EditorLook before = LookOf(*window);
    ASSERT_EQ(before.FontSize, 12);
    ASSERT_EQ(before.Comment.Style, fsBold | fsUnderline);

    Run(*window, ClickOk);

    EditorLook expected = before;
    expected.Comment.Style = fsBold;  // underline and strike-out are not the dialog's to keep
    EXPECT_EQ(LookOf(*window), expected);
    // Boxes collects the texts of shown message boxes; an untouched OK shows none.
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
    // The file's own lines keep their place and order. Keys the dialog writes are added at the end
    // of their section, and the sections the file lacked follow in name order, each with
    // Background, Foreground and Style. 536870911 is what clNone is written as, the number the
    // highlighter tests read for an unset foreground.
    EXPECT_EQ(File(),
              "; kept\r\n[Keywords]\r\nA=Dim\r\n"
              "[Background]\r\nFontSize=12\r\nBackground=255\r\nFontName=Courier New\r\nHighlight=-2147483624\r\n"
              "FontColor=0\r\n"
              "[Comment]\r\nStyle=1\r\nBackground=536870911\r\nForeground=32896\r\n"
              "[Identifier]\r\nBackground=536870911\r\nForeground=536870911\r\nStyle=0\r\n"
              "[Number]\r\nBackground=536870911\r\nForeground=16711680\r\nStyle=0\r\n"
              "[Preprocessor]\r\nBackground=536870911\r\nForeground=536870911\r\nStyle=0\r\n"
              "[Reserved Word]\r\nBackground=536870911\r\nForeground=8388736\r\nStyle=1\r\n"
              "[Space]\r\nBackground=536870911\r\nForeground=536870911\r\nStyle=0\r\n"
              "[String]\r\nBackground=536870911\r\nForeground=255\r\nStyle=0\r\n"
              "[Symbol]\r\nBackground=536870911\r\nForeground=536870911\r\nStyle=0\r\n");

    // A second start reads the written file back: the look survives, and the keyword list, stored
    // as "Dim", still matches "dim".
    auto again = fixture.Start();
    EXPECT_EQ(LookOf(*again), expected);
    EXPECT_TRUE(again->Syntax->KeyWords().Contains("dim"));
}

TEST_F(SyntaxDialog, CancelEscAndCloseLeaveTheEditorAndTheFile)
{
    // Three ways to end the dialog without OK, each run on a fresh window and a fresh file.
    const std::pair<const char*, std::function<void(TDlgHighlight&)>> ways[] = {
        {"Cancel", [](TDlgHighlight& d) { d.Button2->click(); }},
        {"Esc", [](TDlgHighlight& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](TDlgHighlight& d) { d.close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        auto window = Start(kTypicalSyntaxFile);
        const EditorLook before = LookOf(*window);
        // Another font is set first, so the checks below show that the dialog itself gave the
        // trees the editor's font.
        window->TreeView1->setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
        Run(*window, [&close](TDlgHighlight& d) {
            // Several changes are made before closing, so any that leaked out would show in the
            // look or the file.
            d.Default();
            d.Bold1->click();
            d.Color5->SetColorValue(clLime);
            close(d);
            return d.result();
        });
        EXPECT_EQ(LookOf(*window), before);
        EXPECT_EQ(File(), kTypicalSyntaxFile);
        // The trees take the editor's font whatever the dialog's result.
        EXPECT_EQ(window->TreeView1->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(window->TreeView1->font().pointSize(), 12);
        EXPECT_EQ(window->TreeView2->font(), window->TreeView1->font());
    }
}

TEST_F(SyntaxDialog, DefaultThenOkGivesTheDefaultLookAndWritesIt)
{
    auto window = Start(kTypicalSyntaxFile);
    Run(*window, [](TDlgHighlight& d) {
        d.Default();
        return ClickOk(d);
    });

    // The look Default() sets. Its reserved-word colour is blue, unlike the highlighter's own
    // purple start, and its strings are maroon.
    const EditorLook expected{clWhite, clBlack, static_cast<unsigned>(clInfoBk), "MS Sans Serif", 10, false, false,
                              {clNone, clOlive, fsItalic}, {clNone, clBlue, fsBold}, {clNone, clBlue, 0},
                              {clNone, clMaroon, 0}};
    EXPECT_EQ(LookOf(*window), expected);
    // The gutter's font follows the editor's size.
    EXPECT_EQ(GutterFontSize(window->SynEdit), 10);

    const TIniFile ini(SyntaxPath);
    EXPECT_EQ(ini.ReadInteger("Background", "Background", 0), clWhite);
    // The highlight colour clInfoBk is stored as this signed number, the same one the highlighter
    // tests read for clInfoBk.
    EXPECT_EQ(ini.ReadString("Background", "Highlight", ""), "-2147483624");
    EXPECT_EQ(ini.ReadString("Background", "FontName", ""), "MS Sans Serif");
    EXPECT_EQ(ini.ReadInteger("Background", "FontColor", -1), clBlack);
    EXPECT_EQ(ini.ReadInteger("Background", "FontSize", 0), 10);
    EXPECT_EQ(ini.ReadInteger("Comment", "Style", -1), fsItalic);
    EXPECT_EQ(ini.ReadInteger("Reserved Word", "Foreground", -1), clBlue);
    EXPECT_EQ(ini.ReadInteger("String", "Foreground", -1), clMaroon);
    // The Keywords section survives a full rewrite of the look.
    EXPECT_EQ(ini.ReadString("Keywords", "A", ""), "Dim");
}

TEST_F(SyntaxDialog, EachPreviewFollowsOnlyItsOwnRow)
{
    auto window = Start(kTypicalSyntaxFile);
    Run(*window, [](TDlgHighlight& d) {
        // The set-up shows the editor's look.
        EXPECT_EQ(d.Font->font().family(), QStringLiteral("Courier New"));
        EXPECT_EQ(d.Font->font().pointSize(), 12);
        // The file's Style=5 shows as bold, with the underline dropped.
        EXPECT_TRUE(d.Comment->font().bold());
        EXPECT_FALSE(d.Comment->font().underline());
        EXPECT_TRUE(d.Reserved->font().bold());
        // Strings keeps the default red text. Numbers shows the file's Background=255, the editor
        // colour that every label paints behind its text.
        EXPECT_EQ(d.Strings->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(d.Numbers->palette().color(QPalette::Window), QColor(255, 0, 0));

        // Each row pairs a colour box with the label it previews. Color7 is the text row, whose
        // colour becomes the editor's font colour.
        const struct { TColorComboBox* box; QLabel* label; TColor colour; } rows[] = {
            {d.Color7, d.Text, clTeal},      {d.Color1, d.Comment, clNavy}, {d.Color2, d.Reserved, clSilver},
            {d.Color5, d.Numbers, clFuchsia}, {d.Color6, d.Strings, clLime}};
        for (const auto& row : rows) {
            // The labels' colours before this row's change, so that afterwards only the row's own
            // label may differ.
            std::vector<QColor> others;
            for (const auto& other : rows) others.push_back(other.label->palette().color(QPalette::WindowText));
            row.box->SetColorValue(row.colour);
            for (size_t i = 0; i < std::size(rows); ++i) {
                const QColor shown = rows[i].label->palette().color(QPalette::WindowText);
                EXPECT_EQ(shown, rows[i].label == row.label ? ColorToQColor(row.colour) : others[i]);
            }
        }

        // Bold7 makes the editor font bold. The comment row keeps the bold it got from the file,
        // and its italic button changes only its own label.
        d.Bold7->click();
        EXPECT_TRUE(d.Text->font().bold());
        EXPECT_TRUE(d.Bold1->isChecked());
        EXPECT_TRUE(d.Comment->font().bold());
        d.Italic1->click();
        EXPECT_TRUE(d.Comment->font().italic());
        EXPECT_FALSE(d.Text->font().italic());

        const QColor textBefore = d.Text->palette().color(QPalette::Window);
        d.Color3->SetColorValue(clYellow);  // the execution line has no preview
        EXPECT_EQ(d.Text->palette().color(QPalette::Window), textBefore);
        // Color0 is the editor background, which every preview paints behind its text.
        d.Color0->SetColorValue(clYellow);
        for (QLabel* label : {d.Text, d.Comment, d.Reserved, d.Numbers, d.Strings})
            EXPECT_EQ(label->palette().color(QPalette::Window), QColor(255, 255, 0));
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->EditorColor(), clYellow);
    // The execution-line colour set on Color3 becomes the window's highlight colour.
    EXPECT_EQ(window->HighlightColor, static_cast<unsigned>(clYellow));
    EXPECT_TRUE(window->Syntax->EditorFont().bold());
    EXPECT_EQ(window->Syntax->CommentAttri().Style, fsBold | fsItalic);
    EXPECT_EQ(window->Syntax->StringAttri().Foreground, clLime);
    EXPECT_EQ(window->Syntax->FontColor(), clTeal);
}

TEST_F(SyntaxDialog, TheSizeBoxTakesDigitsAndAppliesTypedSizesOnlyOnOk)
{
    // Typed 12 and OK: the preview never changed, the editor takes 12.
    auto window = Start("");
    Run(*window, [](TDlgHighlight& d) {
        EXPECT_EQ(d.FontSizeBox->Text(), "10");
        Type(d.FontSizeBox, "x");
        QTest::keyClick(d.FontSizeBox, Qt::Key_Backspace);
        EXPECT_EQ(d.FontSizeBox->Text(), "10");  // letters and Backspace are swallowed
        // SetText clears the box without the key rules that swallowed Backspace.
        d.FontSizeBox->SetText("");
        Type(d.FontSizeBox, "12");
        Leave(d.FontSizeBox);
        EXPECT_EQ(d.FontSizeBox->Text(), "12");
        EXPECT_EQ(d.Text->font().pointSize(), 10);
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->EditorFont().pointSize(), 12);
    // The gutter takes the typed size as well.
    EXPECT_EQ(GutterFontSize(window->SynEdit), 12);

    // Typed 12, Enter, then left: the list's 10 comes back, in the box and in the preview.
    Run(*window, [](TDlgHighlight& d) {
        // The 12 that the first run gave the editor.
        EXPECT_EQ(d.Font->font().pointSize(), 12);
        d.FontSizeBox->SetText("");
        Type(d.FontSizeBox, "12");
        QTest::keyClick(d.FontSizeBox, Qt::Key_Return);
        Leave(d.FontSizeBox);
        EXPECT_EQ(d.FontSizeBox->Text(), "10");
        // Entry 2 of the list is 10; entry 4, chosen in the last run, is 14.
        EXPECT_EQ(d.FontSizeBox->ItemIndex(), 2);
        for (QLabel* label : {d.Font, d.Text, d.Comment, d.Reserved, d.Numbers, d.Strings})
            EXPECT_EQ(label->font().pointSize(), 10);
        // Cancel, so the 10 shown here never reaches the editor, which stays at 12.
        return static_cast<int>(mrCancel);
    });

    // Chosen from the list: every label at once, then editor and gutter.
    Run(*window, [](TDlgHighlight& d) {
        ChooseEntry(d.FontSizeBox, 4);
        EXPECT_EQ(d.FontSizeBox->Text(), "14");
        for (QLabel* label : {d.Font, d.Text, d.Comment, d.Reserved, d.Numbers, d.Strings})
            EXPECT_EQ(label->font().pointSize(), 14);
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->EditorFont().pointSize(), 14);
    EXPECT_EQ(GutterFontSize(window->SynEdit), 14);
}

// Keys as the user types them: to the widget that holds the keyboard focus.
void TypeKeys(QWidget* box, std::initializer_list<int> keys, Qt::KeyboardModifiers modifiers = {})
{
    // The focus moves to the box first. Each key then goes to whatever holds the focus, as a
    // user's typing would, or to the box if nothing does.
    box->setFocus();
    for (int key : keys) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
}

// The size box's text, and where a click puts the caret in it.
QLineEdit* SizeText(TDlgHighlight& d)
{
    return d.FontSizeBox->lineEdit();
}

// The point of the text where a click puts the caret at `position`.
QPoint PointOf(QLineEdit* edit, int position)
{
    // Scans the edit's columns at half height from the left and takes the first one whose click
    // lands at `position`. If no column does, it returns QPoint(), the top-left corner.
    for (int x = 0; x < edit->width(); ++x)
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == position) return {x, edit->height() / 2};
    return {};
}

void ClickAt(QLineEdit* edit, int position)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, PointOf(edit, position));
}

// The size box takes digits alone (Backspace and letters stay swallowed), but Delete and a
// selection typed over edit it as any text box: "10" becomes "14" without a detour.
TEST_F(SyntaxDialog, DeleteAndASelectionTypedOverEditTheSizeBox)
{
    // An empty file, so the box starts at "10".
    auto window = Start("");
    Run(*window, [](TDlgHighlight& d) {
        // The caret stands between "1" and "0". Backspace is swallowed, "14" goes in at the caret
        // and "A" is swallowed, giving "1140".
        ClickAt(SizeText(d), 1);
        EXPECT_EQ(SizeText(d)->cursorPosition(), 1);
        TypeKeys(d.FontSizeBox, {Qt::Key_Backspace, Qt::Key_1, Qt::Key_4, Qt::Key_A});
        EXPECT_EQ(d.FontSizeBox->Text(), "1140");

        // The caret stands after the typed "14", so Delete takes the "0".
        TypeKeys(d.FontSizeBox, {Qt::Key_Delete});
        EXPECT_EQ(d.FontSizeBox->Text(), "114");
        ClickAt(SizeText(d), 0);
        // At the start, Delete takes the first "1" of "114".
        TypeKeys(d.FontSizeBox, {Qt::Key_Delete});
        EXPECT_EQ(d.FontSizeBox->Text(), "14");

        // A double click selects the whole number, and the typed "16" replaces it.
        QTest::mouseDClick(SizeText(d), Qt::LeftButton, {}, PointOf(SizeText(d), 1));
        EXPECT_EQ(SizeText(d)->selectedText(), QStringLiteral("14"));
        TypeKeys(d.FontSizeBox, {Qt::Key_1, Qt::Key_6});
        EXPECT_EQ(d.FontSizeBox->Text(), "16");

        ClickAt(SizeText(d), 0);
        // Shift+End from the start selects everything, and the typed 8 replaces it.
        TypeKeys(d.FontSizeBox, {Qt::Key_End}, Qt::ShiftModifier);
        TypeKeys(d.FontSizeBox, {Qt::Key_8});
        EXPECT_EQ(d.FontSizeBox->Text(), "8");
        EXPECT_EQ(d.Text->font().pointSize(), 10);  // a typed size never reaches the preview
        return ClickOk(d);
    });
    // The typed size reaches the editor on OK.
    EXPECT_EQ(window->Syntax->EditorFont().pointSize(), 8);
}

// Whether a label shows its whole text: as large as its text needs, inside its window, and
// covered by none of the window's other controls.
void ExpectShownWhole(const QWidget* window, const QLabel* label)
{
    SCOPED_TRACE(label->objectName().toStdString());
    // The label's rectangle in the window's coordinates.
    const QRect place(label->mapTo(window, QPoint(0, 0)), label->size());
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GE(label->height(), label->sizeHint().height());
    EXPECT_TRUE(window->rect().contains(place)) << place.right() << " " << place.bottom();
    for (const QWidget* other : window->findChildren<QWidget*>()) {
        // Hidden widgets are skipped, and so are the label's ancestors and descendants, since a
        // frame that holds the label always overlaps it. Every other widget must not overlap it
        // even by a pixel.
        if (other == label || !other->isVisible() || other->isAncestorOf(label) || label->isAncestorOf(other)) continue;
        const QRect there(other->mapTo(window, QPoint(0, 0)), other->size());
        EXPECT_FALSE(there.intersects(place)) << other->objectName().toStdString();
    }
}

TEST_F(SyntaxDialog, EveryLabelShowsItsWholeTextAtEverySize)
{
    auto window = Start(kTypicalSyntaxFile);
    Run(*window, [](TDlgHighlight& d) {
        // Bold and italic are turned on so the labels are measured with them. Only buttons not yet
        // pressed are clicked, so none is turned off.
        for (QAbstractButton* button : {d.Bold7, d.Italic7, d.Bold2, d.Italic2, d.Bold6})
            if (!button->isChecked()) button->click();
        // Four entries spread across the list, each applied to every label at once.
        for (int entry : {0, 4, 6, 8}) {
            ChooseEntry(d.FontSizeBox, entry);
            SCOPED_TRACE(d.FontSizeBox->Text());
            for (const QLabel* label : d.findChildren<QLabel*>())
                if (label->isVisible()) ExpectShownWhole(&d, label);
        }
        return static_cast<int>(mrCancel);
    });
}

// The mean lightness of a button's face, beside its caption (a band inside its left edge).
double FaceLightness(QWidget* button)
{
    // The button as drawn, so the check sees the style's rendering and not only the checked state.
    const QImage image = button->grab().toImage();
    // The band starts 3 pixels in, past the frame, and is a sixth of the width but at least one
    // column: a 60-pixel button gives columns 3 to 12.
    const int inset = 3, band = std::max(1, image.width() / 6);
    double sum = 0;
    int count = 0;
    for (int y = inset; y < image.height() - inset; ++y)
        for (int x = inset; x < inset + band; ++x, ++count) sum += QColor(image.pixel(x, y)).lightness();
    // Gives 0 for an image too low to hold a row inside the insets.
    return count ? sum / count : 0;
}

// A pressed bold or italic button looks pressed: its face is clearly darker than a released one's,
// and it turns back when released.
TEST_F(SyntaxDialog, PressedStyleButtonsLookPressed)
{
    auto window = Start(kTypicalSyntaxFile);
    Run(*window, [](TDlgHighlight& d) {
        const QList<QToolButton*> buttons = {d.Bold1, d.Italic1, d.Bold2, d.Italic2, d.Bold5,
                                             d.Italic5, d.Bold6, d.Italic6, d.Bold7, d.Italic7};
        // Every button is released first, so Bold7's face gives the released reference.
        for (QToolButton* button : buttons)
            if (button->isChecked()) button->click();
        const double released = FaceLightness(d.Bold7);
        for (QToolButton* button : buttons) {
            SCOPED_TRACE(button->objectName().toStdString());
            // A released face must be within 2 of the reference, and a pressed one at least 40
            // darker. The second click must bring back the released face.
            EXPECT_NEAR(FaceLightness(button), released, 2.0);
            button->click();
            EXPECT_LE(FaceLightness(button), released - 40);
            button->click();
            EXPECT_NEAR(FaceLightness(button), released, 2.0);
        }
        d.Default();  // pressed by code as well
        // Default() presses the comment row's italic and releases its bold, since the default
        // comment style is italic only.
        EXPECT_LE(FaceLightness(d.Italic1), released - 40);
        EXPECT_NEAR(FaceLightness(d.Bold1), released, 2.0);
        return static_cast<int>(mrCancel);
    });
}

// A syntax file may hold any size, any colour and any font name; the dialog shows each and OK
// keeps it.
TEST_F(SyntaxDialog, ValuesTheBoxesDoNotListAreShownAndKept)
{
    // A size, a font name and a colour that none of the boxes list.
    auto window = Start(
        "[Background]\r\nFontSize=11\r\nFontName=Nowhere Mono\r\n[Comment]\r\nForeground=1193046\r\n");
    const EditorLook before = LookOf(*window);
    Run(*window, [](TDlgHighlight& d) {
        EXPECT_EQ(d.FontSizeBox->Text(), "11");
        // -1: no entry is selected for 11.
        EXPECT_EQ(d.FontSizeBox->ItemIndex(), -1);
        EXPECT_EQ(d.FontComboBox1->FontName(), "Nowhere Mono");
        EXPECT_EQ(d.Color1->ColorValue(), 1193046);
        EXPECT_EQ(d.Color1->currentText(), QStringLiteral("Custom"));
        // 1193046 is 0x123456. Red sits in the low byte, as clRed = 255 shows, so the preview
        // shows red 0x56 and blue 0x12.
        EXPECT_EQ(d.Comment->palette().color(QPalette::WindowText), QColor(0x56, 0x34, 0x12));
        // The file gives Comment no Style, so the italic default stays.
        EXPECT_TRUE(d.Comment->font().italic());
        return ClickOk(d);
    });
    // OK writes back exactly what the file gave.
    EXPECT_EQ(LookOf(*window), before);
    EXPECT_TRUE(fixture.Boxes.Texts().empty());
}

// The font size the form gives its labels.
int FormLabelSize()
{
    // The form is set up on a bare dialog, without the dialog's own set-up from the editor's look,
    // so this is the size the form itself gives its labels.
    QDialog bare;
    Ui::TDlgHighlight form;
    form.setupUi(&bare);
    return form.Text->font().pointSize();
}

// Whether a widget lies wholly on the screen the dialog is shown on.
void ExpectOnScreen(const QWidget* widget)
{
    SCOPED_TRACE(widget->objectName().toStdString());
    // availableGeometry leaves out the screen's reserved areas such as panels.
    const QRect screen = widget->screen()->availableGeometry();
    const QRect place(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    EXPECT_TRUE(screen.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x"
                                        << place.height();
}

// A syntax file may hold a size the list lacks, however large: the dialog keeps its own size and
// its buttons on the screen, and a size chosen from the list replaces it.
TEST_F(SyntaxDialog, AHugeSizeInTheFileLeavesTheDialogUsable)
{
    // 1140 is above every list entry, and the editor takes it as it stands.
    auto window = Start("[Background]\r\nFontSize=1140\r\nBackground=255\r\n");
    ASSERT_EQ(window->Syntax->EditorFont().pointSize(), 1140);
    Run(*window, [this](TDlgHighlight& d) {
        // The previews keep the form's own size instead of growing to 1140 points.
        for (QLabel* label : {d.Font, d.Text, d.Comment, d.Reserved, d.Numbers, d.Strings})
            EXPECT_EQ(label->font().pointSize(), FormLabelSize()) << label->objectName().toStdString();
        // The file's Background still reaches the previews.
        EXPECT_EQ(d.Numbers->palette().color(QPalette::Window), QColor(255, 0, 0));
        EXPECT_LE(d.width(), d.screen()->availableGeometry().width());
        for (QWidget* control : {static_cast<QWidget*>(&d), static_cast<QWidget*>(d.Button1),
                                 static_cast<QWidget*>(d.Button2), static_cast<QWidget*>(d.FontSizeBox)})
            ExpectOnScreen(control);

        EXPECT_EQ(d.FontSizeBox->Text(), "1140");
        // Entry 4, which is 14, replaces the file's size on OK, in the editor and in the file.
        ChooseEntry(d.FontSizeBox, 4);
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->EditorFont().pointSize(), 14);
    EXPECT_EQ(TIniFile(SyntaxPath).ReadInteger("Background", "FontSize", 0), 14);
}

// The user's own slip: a click into "10", Backspace (swallowed) and "14" give "1140", which OK
// refuses with a message; nothing reaches the editor or the file, and the dialog stays open.
TEST_F(SyntaxDialog, ATypedSizeAboveTheListIsRefusedAtOk)
{
    auto window = Start(kTypicalSyntaxFile);
    const EditorLook before = LookOf(*window);
    Run(*window, [this](TDlgHighlight& d) {
        // Entry 2 puts "10" in the box, so a click at position 1 lands between its digits.
        ChooseEntry(d.FontSizeBox, 2);
        // A pending colour change, to show that a refused OK applies nothing.
        d.Color1->SetColorValue(clLime);
        ClickAt(SizeText(d), 1);
        TypeKeys(d.FontSizeBox, {Qt::Key_Backspace, Qt::Key_1, Qt::Key_4});
        EXPECT_EQ(d.FontSizeBox->Text(), "1140");
        d.Button1->click();
        // 22 is the list's largest size.
        EXPECT_EQ(fixture.Boxes.Texts(),
                  (std::vector<std::string>{"The font size 1140 is too large.\r\nChoose a size of 22 or less."}));
        EXPECT_TRUE(d.isVisible());
        // The dialog stays open, so it has no OK result.
        EXPECT_NE(d.result(), static_cast<int>(mrOk));

        // A number too large for an int is refused the same way, with a second message and no
        // exception.
        d.FontSizeBox->SetText("99999999999999999999");
        d.Button1->click();
        EXPECT_EQ(fixture.Boxes.Texts().size(), 2u);
        EXPECT_TRUE(d.isVisible());
        // Cancel ends the dialog, so the lime comment colour is dropped too.
        d.Button2->click();
        return d.result();
    });
    EXPECT_EQ(LookOf(*window), before);
    EXPECT_EQ(File(), kTypicalSyntaxFile);

    // The largest size itself is taken.
    Run(*window, [](TDlgHighlight& d) {
        d.FontSizeBox->SetText("22");
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->EditorFont().pointSize(), 22);
    // 22 passes with no new message.
    EXPECT_EQ(fixture.Boxes.Texts().size(), 2u);
}

// A size beyond the list that the syntax file holds is the editor's own: an OK that leaves it
// applies the other changes and keeps it. A larger size typed over it is refused as any other,
// and the editor's own size typed again passes.
TEST_F(SyntaxDialog, TheFilesOwnSizeBeyondTheListPassesAnUntouchedOk)
{
    // Sizes above the list's 22, each in its own file and window.
    for (const char* size : {"24", "28", "36", "1140"}) {
        SCOPED_TRACE(size);
        // The fixture and its message list last across the loop, so each round clears the messages
        // first.
        fixture.Boxes.Clear();
        auto window = Start(std::string("[Background]\r\nFontSize=") + size + "\r\nBackground=255\r\n");
        ASSERT_EQ(window->Syntax->EditorFont().pointSize(), StrToInt(size));

        Run(*window, [](TDlgHighlight& d) {
            // Only a colour changes; the size box keeps what the file gave it.
            d.Color1->SetColorValue(clLime);
            return ClickOk(d);
        });
        EXPECT_EQ(fixture.Boxes.Texts(), std::vector<std::string>{});
        EXPECT_EQ(window->Syntax->CommentAttri().Foreground, clLime);
        EXPECT_EQ(window->Syntax->EditorFont().pointSize(), StrToInt(size));
        EXPECT_EQ(TIniFile(SyntaxPath).ReadInteger("Background", "FontSize", 0), StrToInt(size));
        EXPECT_EQ(TIniFile(SyntaxPath).ReadInteger("Comment", "Foreground", 0), clLime);

        // 1141 is larger than each of the loop's sizes.
        Run(*window, [this, size](TDlgHighlight& d) {
            d.Color1->SetColorValue(clRed);
            d.FontSizeBox->SetText("");
            Type(d.FontSizeBox, "1141");
            d.Button1->click();
            EXPECT_EQ(fixture.Boxes.Texts(),
                      (std::vector<std::string>{"The font size 1141 is too large.\r\nChoose a size of 22 or less."}));
            EXPECT_TRUE(d.isVisible());
            d.FontSizeBox->SetText("");
            // The file's own size, typed by hand, passes just as the untouched one did.
            Type(d.FontSizeBox, size);
            return ClickOk(d);
        });
        // One message in all: the refusal of 1141.
        EXPECT_EQ(fixture.Boxes.Texts().size(), 1u);
        EXPECT_EQ(window->Syntax->CommentAttri().Foreground, clRed);
        EXPECT_EQ(window->Syntax->EditorFont().pointSize(), StrToInt(size));
    }
}

TEST_F(SyntaxDialog, CustomAsksForAColourAndACancelledAskKeepsTheOldOne)
{
    auto window = Start("");
    Run(*window, [](TDlgHighlight& d) {
        // The last entry of the colour box is the one that asks for a colour.
        const int custom = d.Color6->count() - 1;
        EXPECT_EQ(d.Color6->itemText(custom), QStringLiteral("Custom..."));
        const TColor before = d.Color6->ColorValue();

        // A picker that reports a cancelled ask and leaves the colour alone.
        SetColorPicker([](TColor&) { return false; });
        ChooseEntry(d.Color6, custom);
        EXPECT_EQ(d.Color6->ColorValue(), before);

        // A picker that sets red 1, green 2, blue 3 and reports success.
        SetColorPicker([](TColor& color) {
            color = RgbColor(1, 2, 3);
            return true;
        });
        ChooseEntry(d.Color6, d.Color6->count() - 1);
        EXPECT_EQ(d.Color6->ColorValue(), RgbColor(1, 2, 3));
        EXPECT_EQ(d.Strings->palette().color(QPalette::WindowText), QColor(1, 2, 3));
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->StringAttri().Foreground, RgbColor(1, 2, 3));
}

TEST_F(SyntaxDialog, AChosenFontReachesEveryLabelAndTheRecentPart)
{
    auto window = Start("");
    Run(*window, [](TDlgHighlight& d) {
        ChooseEntry(d.FontComboBox1, d.FontComboBox1->findText(QStringLiteral("DejaVu Sans Mono")));
        for (QLabel* label : {d.Font, d.Text, d.Comment, d.Reserved, d.Numbers, d.Strings})
            EXPECT_EQ(label->font().family(), QStringLiteral("DejaVu Sans Mono"));
        // The chosen name moves to the top of the box, which now selects entry 0.
        EXPECT_EQ(d.FontComboBox1->itemText(0), QStringLiteral("DejaVu Sans Mono"));
        EXPECT_EQ(d.FontComboBox1->currentIndex(), 0);
        return ClickOk(d);
    });
    EXPECT_EQ(window->Syntax->EditorFont().family(), QStringLiteral("DejaVu Sans Mono"));
}

// A size that is no number stops OK after the font name; the dialog still ends as OK and the file
// holds the editor's look of that moment.
TEST_F(SyntaxDialog, ASizeThatIsNoNumberAppliesOnlyTheFontName)
{
    auto window = Start(kTypicalSyntaxFile);
    const EditorLook before = LookOf(*window);
    Run(*window, [](TDlgHighlight& d) {
        ChooseEntry(d.FontComboBox1, d.FontComboBox1->findText(QStringLiteral("Courier")));
        d.Color1->SetColorValue(clLime);
        // An empty size, which OK cannot read as a number.
        d.FontSizeBox->SetText("");
        try {
            // The failure leaves the click as an exception. ShowException turns it into the
            // message box a user would see.
            d.Button1->click();
        } catch (const std::exception& e) {
            ShowException(e);
        }
        return d.result();
    });
    EXPECT_EQ(fixture.Boxes.Texts(), (std::vector<std::string>{"'' is not a valid integer value."}));
    EditorLook expected = before;
    expected.FontName = "Courier";
    // Only the font name changed; the lime comment colour never reached the editor.
    EXPECT_EQ(LookOf(*window), expected);
    const TIniFile ini(SyntaxPath);
    EXPECT_EQ(ini.ReadString("Background", "FontName", ""), "Courier");
    // clOlive is the comment's default colour, written because the file lacked it. The lime choice
    // is not written.
    EXPECT_EQ(ini.ReadInteger("Comment", "Foreground", -1), clOlive);
}

TEST_F(SyntaxDialog, AFileThatCannotBeWrittenIsReportedAndLeavesTheTreeFonts)
{
    // A file inside a folder named syntax.ini, so that name is a folder, no syntax file exists and
    // writing it fails.
    fixture.Install.WriteFile("config/syntax.ini/in-the-way", "");
    auto window = fixture.Start();
    const QFont trees = window->TreeView1->font();
    // GUISetup, not the menu, runs the dialog here, so the runner is set directly instead of
    // through Run.
    SetModalRunner<TDlgHighlight>([](TDlgHighlight& d) {
        d.Default();
        return ClickOk(d);
    });
    try {
        window->GUISetup();
        FAIL() << "no failure";
    } catch (const Exception& e) {
        // The message names the file as the system writes paths (the installation folder + "config\").
        EXPECT_EQ(e.Message, "Unable to write to " + fixture.Install.FolderText() + "config\\syntax.ini");
    }
    // The default font reached the editor before the write failed.
    EXPECT_EQ(window->Syntax->EditorFont().family(), QStringLiteral("MS Sans Serif"));
    // The trees keep their font when the write fails.
    EXPECT_EQ(window->TreeView1->font(), trees);
}

// How often the folder's entry of the syntax file was replaced or rewritten, as the kernel tells it.
class FileReplacements {
public:
    // Non-blocking, so Count's reads stop when the queue is empty instead of waiting.
    explicit FileReplacements(const std::string& folder)
        : Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The folder is watched, not the file. A file renamed onto the name raises IN_MOVED_TO,
        // and a file opened for writing and then closed raises IN_CLOSE_WRITE; either one counts
        // once.
        inotify_add_watch(Fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileReplacements() { ::close(Fd); }
    int Count(const std::string& name) const
    {
        // Reads and counts events until none are left, so each call counts only what came since
        // the previous one.
        int count = 0;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = ::read(Fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Events with len 0 concern the watched folder itself and carry no name.
                if (event->len && name == event->name) ++count;
                // Each event record is followed by its name field, len bytes long, padding
                // included.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    int Fd;
};

TEST_F(SyntaxDialog, OkWritesTheSyntaxFileOnceWithEveryKey)
{
    auto window = Start(kTypicalSyntaxFile);
    // Watching starts after Start wrote the file, so only the writes made by OK are counted.
    const FileReplacements replacements(fixture.Install.Folder() + "config");
    Run(*window, [](TDlgHighlight& d) {
        d.Default();
        return ClickOk(d);
    });
    // One replacement or rewrite for the whole file, not one per section or key.
    EXPECT_EQ(replacements.Count("syntax.ini"), 1);
    const TIniFile ini(SyntaxPath);
    // Symbol is a section the file lacked; it gets its keys in the fixed order.
    EXPECT_EQ(ini.ReadSection("Symbol"), (std::vector<std::string>{"Background", "Foreground", "Style"}));
    EXPECT_EQ(ini.ReadInteger("Background", "FontSize", -1), 10);
    EXPECT_EQ(ini.ReadString("Keywords", "A", ""), "Dim");
}

// A syntax file the user may not write is refused with the syntax file's failure and kept.
TEST_F(SyntaxDialog, OkOnAReadOnlySyntaxFileIsRefusedAndLeavesIt)
{
    auto window = Start(kTypicalSyntaxFile);
    // Read-only for everyone, while the folder stays writable.
    ASSERT_EQ(::chmod(SyntaxPath.c_str(), 0444), 0);
    try {
        // The failure of OK propagates out of the menu's trigger, and so out of Run.
        Run(*window, [](TDlgHighlight& d) {
            d.Default();
            return ClickOk(d);
        });
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Unable to write to " + fixture.Install.FolderText() + "config\\syntax.ini");
    }
    // The file is byte for byte as it was.
    EXPECT_EQ(File(), kTypicalSyntaxFile);
}

}  // namespace
}  // namespace ulmar
