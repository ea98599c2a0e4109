/*
 * Checks the conversions between the Windows-style colour value and QColor. It covers the byte
 * order of RGB values, the named constants, the clNone marker that maps to an invalid QColor, and
 * system colours whose low byte picks a role of the application palette. Each RGB case goes
 * through ColorToQColor, QColorToColor and RgbColor, so every round trip must give back the value
 * it started from.
 */
#include "platform/Colors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

namespace ulmar {
namespace {

// The colour value keeps red in its low byte and blue in its third byte.
TEST(Colors, ByteOrderOfRgbValues)
{
    // One colour value with the channel bytes it must split into; the same triple must also build
    // the value back.
    struct Case {
        TColor value;
        int red, green, blue;
    };
    // 0x00123456 traces the order: its low byte 0x56 is red, 0x34 is green and 0x12 is blue.
    const Case cases[] = {
        {0x000000FF, 255, 0, 0},   {0x0000FF00, 0, 255, 0},    {0x00FF0000, 0, 0, 255},
        {0x00123456, 0x56, 0x34, 0x12}, {clOlive, 128, 128, 0}, {clPurple, 128, 0, 128},
        {clMaroon, 128, 0, 0},     {clNavy, 0, 0, 128},         {clWhite, 255, 255, 255},
        {clBlack, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QColor color = ColorToQColor(c.value);
        EXPECT_EQ(color.red(), c.red);
        EXPECT_EQ(color.green(), c.green);
        EXPECT_EQ(color.blue(), c.blue);
        EXPECT_EQ(RgbColor(c.red, c.green, c.blue), c.value);
        EXPECT_EQ(QColorToColor(color), c.value);
    }
}

// Red sits in the low byte, so clRed is 0x0000FF and clBlue is 0xFF0000; clInfoBk has its top bit
// set, as a system colour here does.
TEST(Colors, NamedColoursHaveTheirWindowsValues)
{
    EXPECT_EQ(clRed, 0x0000FF);
    EXPECT_EQ(clBlue, 0xFF0000);
    EXPECT_EQ(clOlive, 0x008080);
    EXPECT_EQ(clPurple, 0x800080);
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    EXPECT_EQ(clInfoBk, static_cast<TColor>(0x80000018u));
    // The syntax file writes colours as signed decimal.
    EXPECT_EQ(clInfoBk, -2147483624);
}

TEST(Colors, QColorGoesBackAsRgbBytesWithoutAlpha)
{
    EXPECT_EQ(QColorToColor(QColor(255, 0, 0)), 0x0000FF);
    // The alpha of 17 is dropped, and the channels 1, 2 and 3 land as 0x03, 0x02 and 0x01 from the
    // high byte to the low.
    EXPECT_EQ(QColorToColor(QColor(1, 2, 3, 17)), 0x030201);
    EXPECT_EQ(QColorToColor(QColor(Qt::blue)), clBlue);
}

TEST(Colors, NoColourIsAnInvalidQColorBothWays)
{
    EXPECT_FALSE(ColorToQColor(clNone).isValid());
    EXPECT_EQ(QColorToColor(QColor()), clNone);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
}

TEST(Colors, SystemColoursComeFromThePalette)
{
    // The palette is read once; each system colour must equal its role's colour in the Active
    // group, both as a QColor and as an RGB value through ColorToRGB.
    const QPalette palette = QGuiApplication::palette();
    struct Case {
        TColor value;
        QPalette::ColorRole role;
    };
    const Case cases[] = {
        {clInfoBk, QPalette::ToolTipBase}, {clInfoText, QPalette::ToolTipText}, {clWindow, QPalette::Base},
        {clWindowText, QPalette::Text},    {clHighlight, QPalette::Highlight},  {clBtnFace, QPalette::Button},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_TRUE(IsSystemColor(c.value));
        EXPECT_EQ(ColorToQColor(c.value), palette.color(QPalette::Active, c.role));
        EXPECT_EQ(ColorToRGB(c.value), QColorToColor(palette.color(QPalette::Active, c.role)));
    }
}

TEST(Colors, EverySystemIndexGivesAColour)
{
    // Every low-byte index from 0 to 255 must give a valid colour, and every index above 30 must
    // fall back to black.
    for (int n = 0; n <= 255; ++n) {
        SCOPED_TRACE(n);
        const QColor color = ColorToQColor(SystemColor(n));
        EXPECT_TRUE(color.isValid());
        if (n > 30) {
            EXPECT_EQ(color, QColor(Qt::black));
        }
    }
    // As on Windows, only the low byte of a system colour counts.
    EXPECT_EQ(ColorToQColor(static_cast<TColor>(0xFF000018u)), ColorToQColor(clInfoBk));
}

TEST(Colors, HighBytesOfAnRgbValueAreIgnored)
{
    // The 0x02 in the top byte is neither a system flag nor part of the colour, so only the low
    // three bytes count and red is 255.
    EXPECT_EQ(ColorToQColor(0x020000FF), QColor(255, 0, 0));
    EXPECT_FALSE(IsSystemColor(0x020000FF));
}

}  // namespace
}  // namespace ulmar
