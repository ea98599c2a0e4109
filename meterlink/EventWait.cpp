#include "meterlink/EventWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

namespace ulmar {

// processEvents with a time limit never sleeps (the limit overrides WaitForMoreEvents), so the
// wait asks for no limit. A dispatcher may go to sleep right after the handlers of posted events
// have run, although one of them has just ended the wait: the last look before sleeping wakes it
// again. Only once per pass, as that look also runs before every sleep of a loop nested inside
// (a message box), which must be left to sleep.
void WaitForEvents(const std::function<bool()>& done)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    bool woken = false;
    const QMetaObject::Connection lastLook =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [&] {
            if (woken || !done()) return;
            woken = true;
            dispatcher->wakeUp();
        });
    struct Disconnect {
        const QMetaObject::Connection& connection;
        ~Disconnect() { QObject::disconnect(connection); }
    } guard{lastLook};
    while (!done()) {
        woken = false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace ulmar
