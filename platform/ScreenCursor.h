#pragma once
// The hourglass while the GUI thread is busy (a program of the installation runs, a file loads).

#include <QApplication>

namespace ulmar {

class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

}  // namespace ulmar
