// The gutter's line numbers on the real main window: every digit of the last line's number is
// shown, whatever the font size, after a load, a change of the font through the syntax dialog and
// an edit that changes the number of digits.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "Workbench.h"
#include "platform/ModalDialog.h"
#include "workbench/DlgSyntaxHighlighting.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

long Send(QsciScintilla* editor, unsigned int message, unsigned long w = 0, long l = 0)
{
    return editor->SendScintilla(message, w, l);
}

// The width the gutter's font gives a text, in pixels.
int NumberFontWidth(QsciScintilla* editor, const std::string& text)
{
    return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                  static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER),
                                                  text.c_str()));
}

int NumberColumnWidth(QsciScintilla* editor)
{
    return static_cast<int>(Send(editor, QsciScintillaBase::SCI_GETMARGINWIDTHN, 0));
}

std::string Source(int lines)
{
    std::string text;
    text.reserve(static_cast<size_t>(lines) * 8);
    for (int i = 1; i < lines; ++i) text += "x = 1\r\n";
    return text + "end";
}

// The ink of the last line's number as painted: its leftmost column and its span, within the
// number column.
struct NumberInk {
    int left = -1;
    int span = 0;
};

NumberInk LastNumberInk(TMain& window)
{
    QsciScintilla* editor = window.SynEdit;
    const int last = editor->lines();
    editor->setCursorPosition(last - 1, 0);
    editor->ensureLineVisible(last - 1);
    const long position = Send(editor, QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(last - 1));
    const int top = static_cast<int>(Send(editor, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, position));
    const int height = static_cast<int>(Send(editor, QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(last - 1)));
    const QImage image = editor->viewport()->grab(QRect(0, top, NumberColumnWidth(editor), height)).toImage();
    // The column's own colour is the one most of its pixels have.
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QColor ground(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first);
    NumberInk ink;
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                                 std::abs(c.blue() - ground.blue());
            if (distance < 120) continue;
            if (ink.left < 0) ink.left = x;
            right = x;
        }
    if (ink.left >= 0) ink.span = right - ink.left + 1;
    return ink;
}

// Every digit of the last line's number fits the column and is painted whole; the column is
// never narrower than five digits.
void ExpectWholeLastNumber(TMain& window, const char* when)
{
    SCOPED_TRACE(when);
    QsciScintilla* editor = window.SynEdit;
    const std::string number = std::to_string(editor->lines());
    const int numberWidth = NumberFontWidth(editor, number);
    const int digitWidth = NumberFontWidth(editor, "0");
    EXPECT_GE(NumberColumnWidth(editor), NumberFontWidth(editor, "00000")) << "five digits at least";
    EXPECT_GT(NumberColumnWidth(editor), numberWidth) << number;
    const NumberInk ink = LastNumberInk(window);
    EXPECT_GE(ink.left, 1) << number << ": the leading digit reaches the column's edge";
    EXPECT_GE(ink.span, numberWidth - digitWidth * 7 / 10) << number << ": a digit is missing";
}

struct NumbersCase {
    const char* name;
    int size;   // chosen in the syntax dialog; 0 = the start-up font
    int lines;  // of the source loaded
};

class LineNumbersTest : public ::testing::TestWithParam<NumbersCase> {
protected:
    ~LineNumbersTest() override { SetModalRunner<TDlgHighlight>(nullptr); }

    void ChooseSize(TMain& window, int size)
    {
        SetModalRunner<TDlgHighlight>([size](TDlgHighlight& dialog) {
            dialog.show();
            const int entry = dialog.FontSizeBox->findText(QString::number(size), Qt::MatchExactly);
            EXPECT_GE(entry, 0);
            dialog.FontSizeBox->setCurrentIndex(entry);
            emit dialog.FontSizeBox->activated(entry);
            dialog.Button1->click();
            return dialog.result();
        });
        window.Options1->trigger();
        ASSERT_EQ(window.SynEdit->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZE,
                                                static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER)),
                  size);
    }

    test::WorkbenchFixture fixture;
};

TEST_P(LineNumbersTest, TheLastLinesNumberIsShownWholeAfterEveryLoadAndFontChange)
{
    const NumbersCase c = GetParam();
    const std::string path = fixture.Install.WriteFile("work/long.bas", Source(c.lines));
    auto window = fixture.Start();
    ASSERT_NO_FATAL_FAILURE(ExpectWholeLastNumber(*window, "at start-up"));

    window->LoadSourceFile(path);
    ASSERT_EQ(window->SynEdit->lines(), c.lines);
    ExpectWholeLastNumber(*window, "after the load");
    if (c.size == 0) return;

    ChooseSize(*window, c.size);
    ExpectWholeLastNumber(*window, "after the syntax dialog");
    window->LoadSourceFile(path);
    ExpectWholeLastNumber(*window, "after a load in that size");
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndLengths, LineNumbersTest,
    ::testing::Values(NumbersCase{"Default150", 0, 150}, NumbersCase{"Size18Lines150", 18, 150},
                      NumbersCase{"Size20Lines150", 20, 150}, NumbersCase{"Size22Lines150", 22, 150},
                      NumbersCase{"Default238239", 0, 238239}, NumbersCase{"Size18Lines238239", 18, 238239},
                      NumbersCase{"Size20Lines238239", 20, 238239}, NumbersCase{"Size22Lines238239", 22, 238239}),
    [](const ::testing::TestParamInfo<NumbersCase>& info) { return std::string(info.param.name); });

// An edit that adds the hundred-thousandth line widens the column for its sixth digit; its undo
// narrows it again, never below five digits.
TEST(LineNumbersEditTest, TheColumnFollowsAnEditThatChangesTheNumberOfDigits)
{
    test::WorkbenchFixture fixture;
    const std::string path = fixture.Install.WriteFile("work/long.bas", Source(99999));
    auto window = fixture.Start();
    window->LoadSourceFile(path);
    QsciScintilla* editor = window->SynEdit;
    ASSERT_EQ(editor->lines(), 99999);
    ExpectWholeLastNumber(*window, "99,999 lines");
    const int fiveDigits = NumberColumnWidth(editor);

    editor->setFocus();
    editor->setCursorPosition(99998, 3);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(editor->lines(), 100000);
    ExpectWholeLastNumber(*window, "100,000 lines");

    window->Undo1Click();
    ASSERT_EQ(editor->lines(), 99999);
    ExpectWholeLastNumber(*window, "99,999 lines again");
    EXPECT_EQ(NumberColumnWidth(editor), fiveDigits);
}

struct ZoomCase {
    const char* name;
    std::function<void(QsciScintilla*)> zoomIn;  // one step, as the user zooms
};

// Zooming the editor in enlarges the gutter's font as well: the column widens with it.
TEST(LineNumbersZoomTest, TheColumnFollowsTheEditorsZoom)
{
    const ZoomCase cases[] = {
        {"Ctrl+wheel", [](QsciScintilla* editor) {
             const QPoint at(editor->viewport()->width() / 2, editor->viewport()->height() / 2);
             QWheelEvent wheel(at, editor->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::ControlModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(editor->viewport(), &wheel);
         }},
        {"Ctrl+keypad plus", [](QsciScintilla* editor) {
             QTest::keyClick(editor, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
         }},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::WorkbenchFixture fixture;
        const std::string path = fixture.Install.WriteFile("work/long.bas", Source(123456));
        auto window = fixture.Start();
        window->LoadSourceFile(path);
        QsciScintilla* editor = window->SynEdit;
        editor->setFocus();
        const int before = NumberColumnWidth(editor);
        for (int step = 0; step < 8; ++step) c.zoomIn(editor);
        ASSERT_GT(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0L) << "zoomed in";
        EXPECT_GT(NumberColumnWidth(editor), before);
        ExpectWholeLastNumber(*window, "zoomed in");
    }
}

}  // namespace
}  // namespace ulmar
