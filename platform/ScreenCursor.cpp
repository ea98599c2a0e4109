#include "platform/ScreenCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ulmar {

namespace {
bool hourglass = false;  // this module has one override cursor of its own in place
}

void SetHourglassCursor()
{
    if (hourglass) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    hourglass = true;
}

void SetDefaultCursor()
{
    if (!hourglass) return;
    QGuiApplication::restoreOverrideCursor();
    hourglass = false;
}

bool HourglassCursorShown()
{
    return hourglass;
}

}  // namespace ulmar
