#include "platform/WindowTitle.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace ulmar {

int TitleWidth(const QWidget& window)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The icon and the three buttons, each about a square of the title bar's height.
    const int frame = 4 * (metrics.height() + 8);
    return metrics.horizontalAdvance(window.windowTitle()) + frame;
}

void FitTitle(QWidget& window)
{
    const int needed = TitleWidth(window);
    if (window.width() < needed) window.resize(needed, window.height());
}

}  // namespace ulmar
