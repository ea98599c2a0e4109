// Editor commands of the main window: the pressed tool button, the caret moves, the message pane.
#include <QTimer>

#include "platform/Text.h"
#include "workbench/Main.h"

namespace ulmar {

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

// Moves the caret to a line (counted from 1) and scrolls it to the middle of the view.
void TMain::GotoLineAndCenter(int line)
{
    const int index = line - 1;
    SynEdit->setCursorPosition(index, 0);
    const int visible = SynEdit->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN);
    SynEdit->setFirstVisibleLine(std::max(0, index - static_cast<int>(visible) / 2));
}

void TMain::SetMemoLines(const std::vector<std::string>& lines)
{
    Memo1->clear();
    for (const std::string& line : lines) Memo1->appendPlainText(ToQ(line));
}

// The pane's whole text: each line followed by CR LF.
std::string TMain::MemoText() const
{
    const QString text = Memo1->toPlainText();
    if (text.isEmpty()) return std::string();
    std::string out;
    for (const QString& line : text.split(QLatin1Char('\n'))) out += FromQ(line) + "\r\n";
    return out;
}

}  // namespace ulmar
