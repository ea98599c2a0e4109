#pragma once
// The splash window: a bare picture on screen while the main window is built, gone when it is
// ready.

#include <QWidget>

#include "ui_MsgSplashKelmora.h"

namespace ulmar {

class TSplash : public QWidget, public Ui::TSplash {
    Q_OBJECT
public:
    // No border and no title bar; the client area (800 x 568) is centred on the screen.
    explicit TSplash(QWidget* owner = nullptr);

    // Closes the window, which then frees itself.
    void CloseSplash();
};

}  // namespace ulmar
