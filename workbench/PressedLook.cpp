/*
 * Keeps a toggle button's face in step with its checked state: a signal hookup for later toggles,
 * and one direct paint for now.
 */
#include "workbench/PressedLook.h"

#include <QAbstractButton>
#include <QPalette>

namespace ulmar {

namespace {

void ShowFace(QAbstractButton& button, bool pressed)
{
    // Colours come from the parent's palette, not the button's own, because this code overwrites
    // the button's own.
    const QPalette usual = button.parentWidget() ? button.parentWidget()->palette() : QPalette();
    QPalette palette = button.palette();
    palette.setColor(QPalette::Button, usual.color(pressed ? QPalette::Mid : QPalette::Button));
    button.setPalette(palette);
}

}  // namespace

void ShowPressedState(QAbstractButton& button)
{
    QObject::connect(&button, &QAbstractButton::toggled, &button,
                     [&button](bool pressed) { ShowFace(button, pressed); });
    ShowFace(button, button.isChecked());
}

}  // namespace ulmar
