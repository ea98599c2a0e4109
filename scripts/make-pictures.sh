#!/bin/sh
# Draws the splash picture (resources/images/splash.jpg: a baseline JFIF image of 800 x 567 pixels,
# three 8-bit colour components) and the program's icon (resources/images/ulmar.png: 128 x 128
# pixels with transparency) with QPainter. Run it again after changing the drawings below.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/splash.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

// The meter's case and its dark display.
static void DrawShell(QPainter& p, const QRectF& body, double edge, double corner, const QRectF& display)
{
    QLinearGradient shell(body.topLeft(), body.bottomLeft());
    shell.setColorAt(0, QColor(0xE8, 0xEC, 0xF0));
    shell.setColorAt(1, QColor(0x9A, 0xA4, 0xB0));
    p.setPen(QPen(QColor(0x30, 0x38, 0x44), edge));
    p.setBrush(shell);
    p.drawRoundedRect(body, corner, corner);
    p.setPen(QPen(QColor(0x20, 0x28, 0x30), 2));
    p.setBrush(QColor(0x1C, 0x3A, 0x2A));
    p.drawRoundedRect(display, corner / 2.75, corner / 2.75);
}

static void DrawMeter(QPainter& p, const QRectF& body)
{
    const QRectF display(body.left() + 24, body.top() + 28, body.width() - 48, 92);
    DrawShell(p, body, 3, 22, display);
    QFont digits(QStringLiteral("DejaVu Sans Mono"));
    digits.setPixelSize(58);
    digits.setBold(true);
    p.setFont(digits);
    p.setPen(QColor(0x7C, 0xF5, 0xA8));
    p.drawText(display.adjusted(0, 0, -14, 0), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("12.47"));

    const QPointF centre(body.center().x(), body.top() + 205);
    const double radius = 62;
    QRadialGradient knob(centre, radius);
    knob.setColorAt(0, QColor(0xFA, 0xFA, 0xFA));
    knob.setColorAt(1, QColor(0x70, 0x7A, 0x86));
    p.setPen(QPen(QColor(0x30, 0x38, 0x44), 3));
    p.setBrush(knob);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(QColor(0x30, 0x38, 0x44), 2));
    for (int i = 0; i <= 10; ++i) {
        const double a = (225.0 - i * 27.0) * M_PI / 180.0;
        const QPointF dir(std::cos(a), -std::sin(a));
        p.drawLine(centre + dir * (radius - 14), centre + dir * (radius - 4));
    }
    const double needle = 70.0 * M_PI / 180.0;
    p.setPen(QPen(QColor(0xD0, 0x30, 0x20), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, centre + QPointF(std::cos(needle), -std::sin(needle)) * (radius - 18));

    for (int i = 0; i < 3; ++i) {
        const QRectF key(body.left() + 30 + i * ((body.width() - 60) / 3), body.bottom() - 62,
                         (body.width() - 60) / 3 - 12, 34);
        p.setPen(QPen(QColor(0x30, 0x38, 0x44), 2));
        p.setBrush(QColor(0x3A, 0x5F, 0x9A));
        p.drawRoundedRect(key, 6, 6);
    }
}

static void DrawCode(QPainter& p, const QRectF& sheet)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF, 0x22));
    p.drawRoundedRect(sheet, 12, 12);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(17);
    p.setFont(mono);
    const struct { const char* text; QColor color; } lines[] = {
        {"' read the sensor, scale it", QColor(0xA8, 0xB0, 0x60)},
        {"DIM reading", QColor(0xE0, 0x90, 0xE8)},
        {"reading = SR(2001) * 4", QColor(0xE8, 0xEC, 0xF0)},
        {"IF reading > 1000 THEN", QColor(0xE0, 0x90, 0xE8)},
        {"   SW(2050, 1)", QColor(0xE8, 0xEC, 0xF0)},
        {"END IF", QColor(0xE0, 0x90, 0xE8)},
    };
    double y = sheet.top() + 34;
    for (const auto& line : lines) {
        p.setPen(line.color);
        p.drawText(QPointF(sheet.left() + 22, y), QString::fromLatin1(line.text));
        y += 28;
    }
}

// A meter with a trace on its display and three keys.
static bool DrawIcon(const QString& path)
{
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawShell(p, QRectF(20, 6, 88, 116), 4, 11, QRectF(30, 18, 68, 34));
    p.setPen(QPen(QColor(0x6C, 0xF0, 0x9A), 3));
    const QPointF trace[] = {{36, 44}, {50, 30}, {62, 40}, {76, 26}, {92, 36}};
    p.drawPolyline(trace, 5);
    p.setPen(QPen(QColor(0x30, 0x38, 0x44), 2));
    const QColor keys[] = {QColor(0x20, 0xA0, 0x40), QColor(0xD0, 0x40, 0x30), QColor(0x40, 0x60, 0xC0)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(keys[i]);
        p.drawEllipse(QRectF(32 + i * 24, 66, 16, 16));
    }
    p.setBrush(QColor(0x50, 0x58, 0x64));
    p.drawRoundedRect(QRectF(36, 94, 56, 14), 4, 4);
    p.end();
    return image.save(path, "PNG");
}

static bool DrawSplash(const QString& path)
{
    QImage image(800, 567, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 800, 567);
    sky.setColorAt(0, QColor(0x16, 0x2C, 0x52));
    sky.setColorAt(1, QColor(0x06, 0x0E, 0x1C));
    p.fillRect(image.rect(), sky);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 0x10), 1));
    for (int x = 0; x < 800; x += 32) p.drawLine(x, 0, x, 567);
    for (int y = 0; y < 567; y += 32) p.drawLine(0, y, 800, y);

    DrawCode(p, QRectF(60, 150, 380, 200));
    DrawMeter(p, QRectF(500, 70, 240, 360));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0xF4, 0xF6, 0xFA));
    p.drawText(QRectF(0, 440, 800, 60), Qt::AlignCenter, QStringLiteral("Ulmar Development System"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(20);
    p.setFont(sub);
    p.setPen(QColor(0x9C, 0xB4, 0xD8));
    p.drawText(QRectF(0, 500, 800, 30), Qt::AlignCenter, QStringLiteral("write \u2022 compile \u2022 download \u2022 debug"));
    p.end();

    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false);
    return writer.write(image);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return DrawSplash(QString::fromLocal8Bit(argv[1])) && DrawIcon(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
CPP
c++ -std=c++17 -fPIC -o "$work/splash" "$work/splash.cpp" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/splash" "$here/resources/images/splash.jpg" "$here/resources/images/ulmar.png"
