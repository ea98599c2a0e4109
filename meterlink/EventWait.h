#pragma once
// The one way the link waits: window messages are processed until a condition holds, and between
// them the thread sleeps in the event loop. Whatever can end a wait (a reply, a time-out, a key in
// a progress window, a closing) runs as an event handler inside it; the condition is looked at
// after each of them.

#include <functional>

namespace ulmar {

void WaitForEvents(const std::function<bool()>& done);

}  // namespace ulmar
