#pragma once
// The status bar's two panels and the progress bar, as the command link drives them.
//
// Every command sent and every reply changes them. Shown at that rate they would cost more than
// the exchanges themselves: a panel whose text changes lays the status bar out again, and the bar
// repaints at once. So this keeps what they are to show, and the widgets follow when told:
// - Show: at once (a run of commands starts, a text is set by any other part of the window);
// - ShowSoon: at the next tick of a timer, a few dozen times a second, as fast as a person can
//   read them (every change in the middle of a run);
// - ShowWhenReplyDone: at once, or when the handling of the current reply is over, so that a run
//   that ends is never left waiting for a tick, while a reply whose own work queues the next
//   command does not show the short gap between the two.
// What the widgets show is always a state the link really was in, never a mix of two.

#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class QLabel;
class QProgressBar;

namespace ulmar {

class StatusDisplay : public QObject {
public:
    // Milliseconds between two updates of the widgets in the middle of a run (25 a second).
    static constexpr int TickMs = 40;

    StatusDisplay(QLabel* panel0, QLabel* panel1, QProgressBar* bar, QObject* parent = nullptr);

    // What the panels and the bar are to show; the widgets may still show an older state.
    QString Text(int panel) const { return Texts[panel]; }
    int Maximum() const { return Max; }
    int Value() const { return Position; }

    // A text of the system (Windows-1252), or one already in the widget's letters (a native path).
    void SetText(int panel, const std::string& text);
    void SetNativeText(int panel, const QString& text) { Texts[panel] = text; }
    void SetMaximum(int maximum);
    void SetValue(int value);

    void Show();
    void ShowSoon();
    void ShowWhenReplyDone();
    bool HandlingReply() const { return Replies > 0; }

    // Marks the handling of one reply, for ShowWhenReplyDone; replies may nest.
    class ReplyHandling {
    public:
        explicit ReplyHandling(StatusDisplay& display) : Display(display) { ++Display.Replies; }
        ~ReplyHandling() { Display.ReplyDone(); }
        ReplyHandling(const ReplyHandling&) = delete;
        ReplyHandling& operator=(const ReplyHandling&) = delete;

    private:
        StatusDisplay& Display;
    };

private:
    void ReplyDone();

    QLabel* Panels[2];
    QProgressBar* Bar;
    QString Texts[2];
    QString Shown[2];
    int Max;
    int Position;
    int Replies = 0;
    bool ShowAfterReply = false;
    QTimer Tick;
};

}  // namespace ulmar
