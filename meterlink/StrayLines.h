#pragma once
// A meter that keeps sending lines nobody asked for (a macro left printing). A stray line now and
// then is the link's to keep in step with; a meter that keeps at it - for PrintingMilliseconds the
// line has not fallen quiet, or no command has been answered without a stray line around it - is
// told to the user once per connection, and what runs then gives way: a download ends, the watches
// wait until the line falls quiet.
//
// The answers a meter still owes to the copies of a command sent again are no stray lines: the
// caller asks ReplyPace about them and never hands them here.
//
// Times are milliseconds of a steady clock, given by the caller.

#include <cstdint>

namespace ulmar {

class StrayLines {
public:
    static constexpr int PrintingMilliseconds = 5000;
    // A line that comes this soon after a reply still stands around it.
    static constexpr int AroundMilliseconds = 300;

    // A command went out.
    void Sent() { StrayInExchange = false; }
    // A line was taken as the reply to the command outstanding.
    void Answered(std::int64_t now);
    // A line was dropped, or showed that the link is out of step. True once per connection: the
    // moment the meter counts as printing.
    bool Stray(std::int64_t now);

    // The wait for the line to fall quiet was given up on after PrintingMilliseconds, lines still
    // coming: the meter counts as printing. True when the user is to be told (once per connection).
    bool NeverFellQuiet();
    // A read was given up on, answered again and again by lines that were no answer to it: the
    // meter counts as printing. True when the user is to be told (once per connection).
    bool AnswersOnlyStrays() { return Counts(); }

    // The meter prints: from the moment it counted as such until a command is answered cleanly.
    bool Printing() const { return FPrinting; }
    // Stray lines came since the last clean reply: what is taken for a reply now may be one.
    bool Noisy() const { return NoisySince >= 0; }
    // The line has been quiet since `now` - `quiet` at least.
    bool QuietFor(std::int64_t now, std::int64_t quiet) const { return LastStray < 0 || now - LastStray >= quiet; }

    // A new connection: nothing of the old one counts.
    void Reset() { *this = StrayLines(); }

private:
    void Clean();
    bool Counts();

    std::int64_t NoisySince = -1;  // the first stray line since the last clean reply
    std::int64_t CleanAt = -1;     // a reply with no stray line around it so far
    std::int64_t LastStray = -1;
    bool StrayInExchange = false;  // since the last command went out
    bool FPrinting = false;
    bool Told = false;
};

}  // namespace ulmar
