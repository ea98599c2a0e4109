#pragma once
// A read whose reply the window needs (the control register behind the run/halt caption, the lock
// box and the armed breakpoints; the port and address registers of the opening) answered by a line
// that is no number has most likely been answered by a stray line. Nothing else reads it again
// (no poll runs while the macro is taken for halted), so the read goes out once more when the line
// has fallen quiet. A meter that puts junk before every reply, or answers the read with no number
// at all, is given up on after a few reads in a row, as before.
//
// A healthy meter answers with numbers: the wire stays as it was. Kept per connection.

#include <string>

namespace ulmar {

class ReadsAgain {
public:
    static constexpr int MaxInARow = 8;

    // `queuedCommand` was answered with no number. True when it is to be read again (and no box
    // is shown for the reply).
    bool Again(const std::string& queuedCommand);
    // A read was answered with a number.
    void Answered(const std::string& queuedCommand);

private:
    std::string Command;  // the read answered with no number last
    int Times = 0;        // how often in a row
};

}  // namespace ulmar
