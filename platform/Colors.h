#pragma once
// The system's 32-bit colour values, as the syntax file stores them and the editor, the syntax
// dialog and the execution line use them:
//   0x00BBGGRR       a colour given by its red, green and blue bytes (0x000000FF is red);
//   0x80000000 + n   the platform's system colour n (0x80000018 is the tool-tip background);
//   0x1FFFFFFF       no colour at all.
// The values are signed 32-bit integers because the syntax file writes them in signed decimal.

#include <QColor>
#include <cstdint>

namespace ulmar {

using TColor = int32_t;

constexpr TColor RgbColor(int red, int green, int blue)
{
    return static_cast<TColor>((static_cast<uint32_t>(blue & 0xFF) << 16) |
                               (static_cast<uint32_t>(green & 0xFF) << 8) |
                               static_cast<uint32_t>(red & 0xFF));
}

constexpr TColor SystemColor(int index)
{
    return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index & 0xFF));
}

constexpr int ColorRed(TColor color) { return static_cast<uint32_t>(color) & 0xFF; }
constexpr int ColorGreen(TColor color) { return (static_cast<uint32_t>(color) >> 8) & 0xFF; }
constexpr int ColorBlue(TColor color) { return (static_cast<uint32_t>(color) >> 16) & 0xFF; }

// A value with the top bit set names a system colour; its low byte is the index.
constexpr bool IsSystemColor(TColor color) { return color < 0; }
constexpr int SystemColorIndex(TColor color) { return static_cast<uint32_t>(color) & 0xFF; }

// No colour: the attribute or control takes its surroundings' colour.
constexpr TColor clNone = 0x1FFFFFFF;

// The named colours, with their Windows values.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// The system colours (Windows indices 0 to 30).
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// The colour a value stands for now: system colours come from the application's palette
// (an index the platform does not know gives black), clNone gives an invalid QColor, and any
// other value its red, green and blue bytes.
QColor ColorToQColor(TColor color);

// A QColor as 0x00BBGGRR (alpha dropped); an invalid QColor gives clNone.
TColor QColorToColor(const QColor& color);

// ColorToQColor, then back: a system colour resolved to its red, green and blue bytes.
TColor ColorToRGB(TColor color);

}  // namespace ulmar
