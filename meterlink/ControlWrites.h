#pragma once
// The control register as the meter will hold it once the control writes queued so far have gone
// out. Every control write sets or clears bits of the value the meter holds. While a write waits
// in the queue, or has gone out but no read of the register sent after it has been answered, the
// value read last is older than what the meter is about to hold: a write built from it would undo
// the writes before it (a breakpoint set while the halt waits for a slow meter would start the
// macro again). So the next write builds on the last write queued, until a read sent after it
// tells what the meter holds.
//
// A command is known by its place in the queue: the queue adds at its end and answers from its
// head, so the n-th command to enter it is the n-th to leave it (TStringList counts both).
//
// One connection's: Reset forgets it.

namespace ulmar {

class ControlWrites {
public:
    using Place = unsigned long long;

    // The value the next control write is built from: the last write queued while no read has
    // been answered since it went out, else the value read last.
    int Base(int valueRead) const { return Pending ? Written : valueRead; }
    // A control write of `value` entered the queue as its `place`-th command.
    void Queued(int value, Place place);
    // A read of the control register, the `place`-th command, was answered with a number: the
    // writes before it are known to the window now.
    void ReadAnswered(Place place);

    // The control write at `place` has no read of the register behind it (the one queued stood
    // before it): one is owed once the write is answered.
    void OweRead(Place place) { ReadOwedAt = place; }
    // The `place`-th command was answered: true once, when the owed read is to be queued now.
    bool ReadDue(Place place);

    void Reset() { *this = ControlWrites(); }

private:
    bool Pending = false;
    int Written = 0;
    Place WrittenAt = 0;
    Place ReadOwedAt = 0;  // 0: none owed
};

}  // namespace ulmar
