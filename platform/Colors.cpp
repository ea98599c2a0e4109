#include "platform/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace ulmar {

namespace {

// Where a Windows system colour comes from here: a role of the application's palette, or,
// for the parts of the Windows desktop that have no counterpart in a palette, the colour
// Windows gives them by default.
struct SystemColorSource {
    bool FromPalette;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
    QRgb Fixed;
};

constexpr SystemColorSource Role(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active)
{
    return {true, group, role, 0};
}

constexpr SystemColorSource Fixed(QRgb rgb)
{
    return {false, QPalette::Active, QPalette::NoRole, rgb};
}

const SystemColorSource kSystemColors[] = {
    Fixed(0xC8C8C8),                               // 0 scroll bar
    Fixed(0x000000),                               // 1 desktop
    Role(QPalette::Highlight),                     // 2 active caption
    Fixed(0xBFCDDB),                               // 3 inactive caption
    Role(QPalette::Window),                        // 4 menu
    Role(QPalette::Base),                          // 5 window
    Fixed(0x646464),                               // 6 window frame
    Role(QPalette::WindowText),                    // 7 menu text
    Role(QPalette::Text),                          // 8 window text
    Role(QPalette::HighlightedText),               // 9 caption text
    Fixed(0xB4B4B4),                               // 10 active border
    Fixed(0xF4F7FC),                               // 11 inactive border
    Fixed(0xABABAB),                               // 12 application workspace
    Role(QPalette::Highlight),                     // 13 highlight
    Role(QPalette::HighlightedText),               // 14 highlight text
    Role(QPalette::Button),                        // 15 button face
    Role(QPalette::Dark),                          // 16 button shadow
    Role(QPalette::Text, QPalette::Disabled),      // 17 grey text
    Role(QPalette::ButtonText),                    // 18 button text
    Role(QPalette::WindowText, QPalette::Inactive),// 19 inactive caption text
    Role(QPalette::Light),                         // 20 button highlight
    Role(QPalette::Shadow),                        // 21 3-D dark shadow
    Role(QPalette::Midlight),                      // 22 3-D light
    Role(QPalette::ToolTipText),                   // 23 tool-tip text
    Role(QPalette::ToolTipBase),                   // 24 tool-tip background
    Fixed(0x000000),                               // 25 unused on Windows, which gives black
    Role(QPalette::Link),                          // 26 hot-tracked item
    Fixed(0xB9D1EA),                               // 27 active caption gradient
    Fixed(0xD7E4F2),                               // 28 inactive caption gradient
    Role(QPalette::Highlight),                     // 29 menu highlight
    Role(QPalette::Window),                        // 30 menu bar
};

constexpr int kSystemColorCount = sizeof(kSystemColors) / sizeof(kSystemColors[0]);

QColor SystemColorToQColor(int index)
{
    if (index >= kSystemColorCount)
        return QColor(Qt::black);
    const SystemColorSource& source = kSystemColors[index];
    if (!source.FromPalette)
        return QColor(source.Fixed);
    return QGuiApplication::palette().color(source.Group, source.Role);
}

}  // namespace

QColor ColorToQColor(TColor color)
{
    if (color == clNone)
        return QColor();
    if (IsSystemColor(color))
        return SystemColorToQColor(SystemColorIndex(color));
    return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

TColor QColorToColor(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    return RgbColor(color.red(), color.green(), color.blue());
}

TColor ColorToRGB(TColor color)
{
    return QColorToColor(ColorToQColor(color));
}

}  // namespace ulmar
