#include "workbench/MsgSplashKelmora.h"

#include <QGuiApplication>
#include <QScreen>

namespace ulmar {

TSplash::TSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setupUi(this);
    // A closed splash window frees itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(800, 568);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash::CloseSplash()
{
    close();
}

}  // namespace ulmar
