#include "workbench/MsgSplashKelmora.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "workbench/MainTexts.h"

namespace ulmar {

TSplash::TSplash(QWidget* owner) : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash"));
    setWindowTitle(QStringLiteral("SplashScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(800, 568);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplash::CloseSplash()
{
    close();
}

void TSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x20, 0x40, 0x70));
    background.setColorAt(1, QColor(0x08, 0x10, 0x20));
    painter.fillRect(rect(), background);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QString::fromLatin1(texts::ApplicationTitle));
}

}  // namespace ulmar
