/*
 * Places a window's centre on its owner frame's centre by subtracting half the window's size.
 */
#include "platform/ModalDialog.h"

#include <QWidget>

namespace ulmar {

void CentreOn(QWidget& window, const QWidget* owner)
{
    if (!owner) return;
    window.move(owner->frameGeometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace ulmar
