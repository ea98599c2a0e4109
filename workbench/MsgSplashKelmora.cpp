#include "workbench/MsgSplashKelmora.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace ulmar {

namespace {

// The splash window on screen, if any.
QPointer<TSplash>& OnScreen()
{
    static QPointer<TSplash> splash;
    return splash;
}

// How long the start-up waits for the window system to put the splash on screen before it goes on
// without: a window system that never shows it (no display that can) must not hold the start-up.
constexpr int MapCeilingMs = 2000;

// Ends a wait once the watched window is mapped.
class MapWatch : public QObject {
public:
    MapWatch(QWidget* widget, QEventLoop& wait) : Widget(widget), Wait(wait) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent*) override
    {
        if (Widget->testAttribute(Qt::WA_Mapped)) Wait.quit();
        return false;
    }

private:
    QWidget* Widget;
    QEventLoop& Wait;
};

}  // namespace

TSplash::TSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setupUi(this);
    // A closed splash window frees itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(800, 568);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash::ShowAndPaint()
{
    show();
    OnScreen() = this;
    if (!testAttribute(Qt::WA_Mapped)) {
        QEventLoop wait;
        MapWatch watch(this, wait);
        QTimer::singleShot(MapCeilingMs, &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    repaint();
}

void TSplash::CloseSplash()
{
    if (OnScreen() == this) OnScreen() = nullptr;
    close();
}

void TSplash::KeepPainted()
{
    if (OnScreen() && OnScreen()->isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ulmar
