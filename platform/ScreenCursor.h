#pragma once
// The screen's mouse cursor. The link sets one value, hourglass or default, whatever was set
// before (not a stack of nested waits); a scoped hourglass (a program of the installation runs, a
// file loads) stacks on top of it.

#include <QApplication>

namespace ulmar {

void SetHourglassCursor();
void SetDefaultCursor();
bool HourglassCursorShown();

class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace ulmar
