#include "workbench/LineNumberColumn.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <memory>
#include <string>

namespace ulmar {

namespace {

constexpr int kLineNumberMargin = 0;
constexpr int kFewestDigits = 5;
// The editor draws a number this many pixels left of its column's right edge; a little room on
// the left keeps the leading digit clear of the gutter's edge.
constexpr int kRightRoom = 3;
constexpr int kLeftRoom = 4;

int GutterTextWidth(QsciScintilla* editor, const std::string& text)
{
    return static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                  static_cast<unsigned long>(QsciScintillaBase::STYLE_LINENUMBER),
                                                  text.c_str()));
}

// The digit that takes the most room in the gutter's font: a row of it is as wide as any number
// of that many digits.
char WidestDigit(QsciScintilla* editor)
{
    char widest = '0';
    int width = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const int own = GutterTextWidth(editor, std::string(1, digit));
        if (own > width) {
            width = own;
            widest = digit;
        }
    }
    return widest;
}

}  // namespace

int LineNumberDigits(int lines)
{
    int digits = 1;
    for (int rest = std::max(lines, 1); rest >= 10; rest /= 10) ++digits;
    return std::max(digits, kFewestDigits);
}

void FitLineNumberColumn(QsciScintilla* editor)
{
    const std::string widest(static_cast<size_t>(LineNumberDigits(editor->lines())), WidestDigit(editor));
    const int width = kLeftRoom + GutterTextWidth(editor, widest) + kRightRoom;
    if (editor->marginWidth(kLineNumberMargin) != width) editor->setMarginWidth(kLineNumberMargin, width);
}

void KeepLineNumberColumnFitted(QsciScintilla* editor)
{
    // An edit measures again only when the number of digits changes: a Replace All or its Undo
    // may change the number of lines once per match.
    auto fittedDigits = std::make_shared<int>(LineNumberDigits(editor->lines()));
    QObject::connect(editor, &QsciScintilla::linesChanged, editor, [editor, fittedDigits] {
        const int digits = LineNumberDigits(editor->lines());
        if (digits == *fittedDigits) return;
        *fittedDigits = digits;
        FitLineNumberColumn(editor);
    });
    // Zooming (Ctrl with the wheel or the keypad's plus and minus) sizes the gutter's font too.
    QObject::connect(editor, &QsciScintillaBase::SCN_ZOOM, editor, [editor] { FitLineNumberColumn(editor); });
    FitLineNumberColumn(editor);
}

}  // namespace ulmar
