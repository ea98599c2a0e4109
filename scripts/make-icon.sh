#!/bin/sh
# Draws the program's icon (resources/images/ulmar.png: 128 x 128 pixels with transparency) with
# QPainter: a meter with its display. Run it again after changing the drawing below.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/icon.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF body(20, 6, 88, 116);
    QLinearGradient shell(body.topLeft(), body.bottomLeft());
    shell.setColorAt(0, QColor(0xE8, 0xEC, 0xF0));
    shell.setColorAt(1, QColor(0x9A, 0xA4, 0xB0));
    p.setPen(QPen(QColor(0x30, 0x38, 0x44), 4));
    p.setBrush(shell);
    p.drawRoundedRect(body, 12, 12);

    const QRectF display(30, 18, 68, 34);
    p.setPen(QPen(QColor(0x20, 0x28, 0x30), 2));
    p.setBrush(QColor(0x1C, 0x3A, 0x2A));
    p.drawRoundedRect(display, 4, 4);
    p.setPen(QPen(QColor(0x6C, 0xF0, 0x9A), 3));
    p.drawLine(QPointF(36, 44), QPointF(50, 30));
    p.drawLine(QPointF(50, 30), QPointF(62, 40));
    p.drawLine(QPointF(62, 40), QPointF(76, 26));
    p.drawLine(QPointF(76, 26), QPointF(92, 36));

    p.setPen(QPen(QColor(0x30, 0x38, 0x44), 2));
    const QColor keys[] = {QColor(0x20, 0xA0, 0x40), QColor(0xD0, 0x40, 0x30), QColor(0x40, 0x60, 0xC0)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(keys[i]);
        p.drawEllipse(QRectF(32 + i * 24, 66, 16, 16));
    }
    p.setBrush(QColor(0x50, 0x58, 0x64));
    p.drawRoundedRect(QRectF(36, 94, 56, 14), 4, 4);
    p.end();
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
CPP
c++ -std=c++17 -fPIC -o "$work/icon" "$work/icon.cpp" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/icon" "$here/resources/images/ulmar.png"
