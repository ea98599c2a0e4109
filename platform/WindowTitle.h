#pragma once
// A window's title as the window manager shows it: in a bold face, beside the window's icon and
// its three buttons. A window narrower than that shows its title cut.

class QWidget;

namespace ulmar {

// The width a window needs to show its whole title in its frame.
int TitleWidth(const QWidget& window);

// Widens the window to TitleWidth when it is narrower; its height stays.
void FitTitle(QWidget& window);

}  // namespace ulmar
