#pragma once
// Holds the user's input off while a long piece of work runs on the GUI thread: Pump lets the
// pending events run between its steps (the windows are painted, the link's replies and timers
// are served), but keys, mouse clicks and window closes are dropped instead of being kept for
// later, when they would act on a window that has changed under them.

#include <QObject>

namespace ulmar {

class UserInputHold : public QObject {
public:
    UserInputHold();
    ~UserInputHold() override;

    void Pump() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ulmar
