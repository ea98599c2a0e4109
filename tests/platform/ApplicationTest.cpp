// The application object's work kept for after an event: it belongs to the GUI thread's event
// being handled, whatever other threads of the process deliver meanwhile.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSemaphore>
#include <QThread>

#include <functional>

#include "platform/Application.h"

using namespace ulmar;

namespace {

const QEvent::Type kProbe = QEvent::User;

// Runs `handler` for each probe event it receives.
class Receiver : public QObject {
public:
    std::function<void()> handler;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != kProbe) return QObject::event(event);
        handler();
        return true;
    }
};

// A helper thread (as Qt keeps them for host lookups and its thread pool) handles an event while
// the GUI thread is two events deep, and stays inside it until the GUI thread has kept its work.
TEST(ApplicationTest, WorkKeptForAnEventRunsAfterItOnTheGuiThreadWhileAnotherThreadHandlesEvents)
{
    QThread helper;
    Receiver onHelper;
    onHelper.moveToThread(&helper);
    QSemaphore helperInside;
    QSemaphore helperMayLeave;
    QSemaphore helperDone;
    int helperEvents = 0;
    onHelper.handler = [&] {
        if (++helperEvents == 1) {
            helperInside.release();
            helperMayLeave.acquire();
            // Kept by the helper's own event: nothing the application runs for the GUI thread.
            UlmarApplication::AfterThisEvent([] {});
        } else {
            helperDone.release();
        }
    };
    helper.start();

    QThread* const gui = QThread::currentThread();
    QThread* ranOn = nullptr;
    int runs = 0;
    bool innerOver = false;
    bool ranAfterInner = false;
    Receiver inner;
    inner.handler = [&] {
        QCoreApplication::postEvent(&onHelper, new QEvent(kProbe));
        helperInside.acquire();
        EXPECT_TRUE(UlmarApplication::AfterThisEvent([&] {
            ++runs;
            ranOn = QThread::currentThread();
            ranAfterInner = innerOver;
        }));
        helperMayLeave.release();
        // The helper's first event is over once its second one is handled.
        QCoreApplication::postEvent(&onHelper, new QEvent(kProbe));
        helperDone.acquire();
        EXPECT_EQ(runs, 0) << "the work ran before the event it was kept for was over";
        innerOver = true;
    };
    Receiver outer;
    outer.handler = [&] {
        QEvent nested(kProbe);
        QCoreApplication::sendEvent(&inner, &nested);
        EXPECT_EQ(runs, 1);
    };
    QEvent event(kProbe);
    QCoreApplication::sendEvent(&outer, &event);

    helper.quit();
    helper.wait();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, gui);
    EXPECT_TRUE(ranAfterInner);
}

}  // namespace
