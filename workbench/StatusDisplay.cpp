#include "workbench/StatusDisplay.h"

#include <QLabel>
#include <QProgressBar>

#include "platform/Text.h"

namespace ulmar {

StatusDisplay::StatusDisplay(QLabel* panel0, QLabel* panel1, QProgressBar* bar, QObject* parent)
    : QObject(parent), Panels{panel0, panel1}, Bar(bar), Max(bar->maximum()), Position(bar->value())
{
    for (int i = 0; i < 2; ++i) Texts[i] = Shown[i] = Panels[i]->text();
    Tick.setSingleShot(true);
    Tick.setInterval(TickMs);
    connect(&Tick, &QTimer::timeout, this, &StatusDisplay::Show);
}

void StatusDisplay::SetText(int panel, const std::string& text)
{
    Texts[panel] = ToQ(text);
}

// The bar's own rules, so that the value read back is the one the bar will show: a new range
// that leaves the value outside resets it to one below the minimum, and a value outside the range
// is ignored.
void StatusDisplay::SetMaximum(int maximum)
{
    Max = maximum;
    if (Position > Max) Position = -1;
}

void StatusDisplay::SetValue(int value)
{
    if ((value > Max || value < 0) && Max != 0) return;
    Position = value;
}

// Only what differs from what is shown touches a widget: an unchanged text or value costs
// neither a relayout nor a repaint.
void StatusDisplay::Show()
{
    Tick.stop();
    ShowAfterReply = false;
    for (int i = 0; i < 2; ++i) {
        if (Texts[i] == Shown[i]) continue;
        Shown[i] = Texts[i];
        Panels[i]->setText(Shown[i]);
    }
    if (Bar->maximum() == Max && Bar->value() == Position) return;
    // The bar repaints itself at once when its value or range changes; with its updates off
    // for the change, it is painted with the rest of the window instead, once whatever was
    // shown meanwhile, and the command that was just sent is not held up by a painting.
    Bar->setUpdatesEnabled(false);
    if (Bar->maximum() != Max) Bar->setMaximum(Max);
    if (Bar->value() != Position) Bar->setValue(Position);
    Bar->setUpdatesEnabled(true);
}

void StatusDisplay::ShowSoon()
{
    ShowAfterReply = false;
    if (!Tick.isActive()) Tick.start();
}

void StatusDisplay::ShowWhenReplyDone()
{
    if (Replies == 0) Show();
    else ShowAfterReply = true;
}

void StatusDisplay::ReplyDone()
{
    if (--Replies == 0 && ShowAfterReply) Show();
}

}  // namespace ulmar
