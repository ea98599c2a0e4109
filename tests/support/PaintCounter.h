#pragma once
// Counts the paint events one widget receives, from construction on.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace ulmar::test {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++Count;
        return false;
    }
};

}  // namespace ulmar::test
