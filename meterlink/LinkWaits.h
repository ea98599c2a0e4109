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
// see its replies before it goes on (an erase, a download) does not start inside one: so waits
// nest no deeper than one operation inside another, however fast the keys come. A closing of the
// port does not start inside another closing, which closes the port anyway.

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
    [[nodiscard]] Hold Waiting() { return Hold(Depth); }
    [[nodiscard]] Hold Closing() { return Hold(Closings); }

    // The caller runs inside a wait.
    bool InsideWait() const { return Depth > 0; }
    // The port is being closed.
    bool ClosingPort() const { return Closings > 0; }

private:
    int Depth = 0;
    int Closings = 0;
};

}  // namespace ulmar
