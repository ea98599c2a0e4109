/*
 * Filters events for the whole application from construction to destruction, while Pump runs
 * whatever is queued through that filter.
 */
#include "meterlink/UserInputHold.h"

#include <QCoreApplication>
#include <QEvent>

namespace ulmar {

UserInputHold::UserInputHold()
{
    QCoreApplication::instance()->installEventFilter(this);
}

UserInputHold::~UserInputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void UserInputHold::Pump() const
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool UserInputHold::eventFilter(QObject*, QEvent* event)
{
    // Returning true swallows the event, so input and closes are dropped rather than deferred.
    return event->isInputEvent() || event->type() == QEvent::Close;
}

}  // namespace ulmar
