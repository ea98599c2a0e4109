#pragma once
// The waits of the link's multi-command operations.
//
// An operation queues its commands and waits until they have been answered: its own commands,
// not the whole queue, which never runs empty while a watch polls (every reply to a watch that is
// on queues its next read) or while the execution line is followed. A ticket names every command
// queued so far; the queue is added to at its end and answered from its head, so they have all
// been answered (or dropped) once as many commands have left it.
//
// A wait lets the user's commands run inside it. A command that only needs its commands sent
// (run and halt, single step, lock) does not wait again inside another wait, and one that must
// see its replies before it goes on (an erase, a download, an opening, a New or Open that clears
// breakpoints in the meter) does not start inside one, nor inside a closing: the user is told
// that the meter is busy. A closing of the port does not start inside another closing, which
// closes the port anyway. So waits nest no deeper than a closing inside one other operation,
// however fast the keys come, and a key pressed again while its own operation waits adds nothing.

#include <functional>
#include <utility>

#include "platform/StringList.h"

namespace ulmar {

class LinkWaits {
public:
    using Ticket = unsigned long long;

    // Every command in `queue` now.
    static Ticket TicketFor(const TStringList& queue) { return queue.Entered(); }
    // Those commands have all left the queue.
    static bool Answered(const TStringList& queue, Ticket ticket) { return queue.Left() >= ticket; }

    // Counts one wait, or one closing of the port, for as long as it lives.
    class Hold {
    public:
        explicit Hold(int& count) : Count(count) { ++Count; }
        ~Hold() { --Count; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        int& Count;
    };
    // Counts one closing of the port; what was put off until the closing ends runs when the
    // last closing does.
    class ClosingHold {
    public:
        explicit ClosingHold(LinkWaits& waits) : Waits(waits) { ++Waits.Closings; }
        ~ClosingHold()
        {
            if (--Waits.Closings == 0 && Waits.AfterClosing) std::exchange(Waits.AfterClosing, nullptr)();
        }
        ClosingHold(const ClosingHold&) = delete;
        ClosingHold& operator=(const ClosingHold&) = delete;

    private:
        LinkWaits& Waits;
    };
    [[nodiscard]] Hold Waiting() { return Hold(Depth); }
    [[nodiscard]] ClosingHold Closing() { return ClosingHold(*this); }
    // `act` runs once the closing under way has ended (the last one asked for counts).
    void WhenClosed(std::function<void()> act) { AfterClosing = std::move(act); }

    // The caller runs inside a wait.
    bool InsideWait() const { return Depth > 0; }
    // How many waits run, one inside the other.
    int Nesting() const { return Depth; }
    // The port is being closed.
    bool ClosingPort() const { return Closings > 0; }
    // An operation that waits for its replies may start now: no other one waits, none closes.
    bool MayStart() const { return Depth == 0 && Closings == 0; }

private:
    int Depth = 0;
    int Closings = 0;
    std::function<void()> AfterClosing;
};

}  // namespace ulmar
