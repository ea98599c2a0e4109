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

    // Shows the window and paints it once the window system has put it on screen: a window
    // painted before that (an X server maps it some time after it is asked to) stays black until
    // it is painted again. Until then only the window system's own events are handled, not the
    // user's input.
    void ShowAndPaint();

    // Closes the window, which then frees itself.
    void CloseSplash();

    // While a splash window is on screen, handles the events that are waiting except the user's
    // input: the window system's requests to paint the splash again (another window moved off
    // it) are met while the main window is still being built. The long loading steps call this
    // as they go; without a splash on screen it does nothing.
    static void KeepPainted();
};

}  // namespace ulmar
