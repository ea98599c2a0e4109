#pragma once
// What the link soak watches while it runs: how deeply the event loops nest, the process's memory,
// the boxes the workbench shows (answered as a user would answer them), and every write the
// simulated meter hears to the control register, held against what the user's actions meant.

#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Application.h"

namespace ulmar::bench {

// The application with a count of the events being handled. An event loop that goes to sleep
// while N handlers are under way runs N deep: a wait inside the handler of a user action is 1, a
// box or a second action's wait inside that wait is 2, and so on.
class SoakApplication : public UlmarApplication {
public:
    SoakApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    int MaxSleepingDepth() const { return MaxDepth; }
    std::function<void(int)> Deeper;  // told of each new deepest nesting

private:
    int Depth = 0;
    int MaxDepth = 0;
};

// VmRSS and VmHWM of this process, in kB (0 when /proc cannot tell).
struct Memory {
    long RssKb = 0;
    long PeakKb = 0;
};
Memory ReadMemory();

// Milliseconds since the soak began.
qint64 SoakClock();

// Answers every box as a user who reads it for a moment (the event loop runs meanwhile, so a
// reply or another box may come inside it): Retry for a meter that does not answer, Yes to compile
// again or to erase a locked macro, No to locking, OK otherwise. Boxes nested deeper than a bound,
// or coming thick and fast, are answered at once, so that no nesting grows without end here.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::mt19937& random);
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    int Shown = 0;
    int MaxNesting = 0;
    int AnsweredAtOnce = 0;
    int LockQuestions = 0;  // "Are you sure you want to Lock Macro?" without the user clicking Lock
    int LockedFound = 0;    // "Macro is Locked. Existing macro must be erased."
    std::map<std::string, int> Texts;  // numbers shown as "#"
    std::function<void(const std::string&)> Trace;  // told of every box's text
    bool AnyOpen() const { return Open > 0; }
    qint64 LastClosed() const { return LastClosedMs; }
    // The most frequent texts, one line each, shortened.
    std::vector<std::string> Summary(std::size_t lines) const;

private:
    int Answer(const std::string& text, int buttons);
    void CountText(const std::string& text);
    std::mt19937& Random;
    int Open = 0;
    qint64 LastClosedMs = 0;
    std::deque<qint64> Recent;  // when the last few boxes came
};

// Control-register bits as the meter keeps them.
enum SoakControlBits : int { kLock = 0x02, kStep = 0x04, kArmed = 0x08, kHalt = 0x10, kKnownBits = 0x1E };

// Every write to the control register the meter acted on must be one a user action means whose
// commands were still queued a minute before (or of the operation still under way): the bits the workbench does not know as the meter held them, the lock bit never
// set (the soak never asks to lock), the bits the action concerns as it means them, every other bit as the
// meter held it or as the window believed it when the user acted. Writes to the watched registers
// are never the user's; a breakpoint register takes 0 or an address of the macro.
class ControlAudit {
public:
    ControlAudit(std::string controlRegister, std::vector<std::string> watched, std::vector<std::string> breakpoints,
                 std::vector<std::string> addresses);

    // A user action: the bits of `mask` are to become `value`; `belief` is the window's control
    // value at that moment. It excuses writes for a minute, or for `lastsMs` when the operation
    // may take longer (a download of a slow meter).
    void Expect(const std::string& action, int mask, int value, int belief, qint64 lastsMs = 0);
    // The workbench's command queue is empty, or holds only the command on the wire: what the user
    // asked for so far has gone out.
    void QueueEmpty();
    // A command the meter heard; `before` is its control value before it, `actedOn` whether it
    // answered (an unheard command has no effect).
    void Heard(const std::string& command, bool actedOn, int before);

    int ControlWrites = 0;
    int Uncaused = 0;
    int OtherUncaused = 0;
    std::vector<std::string> Examples;  // the first few, with their time

private:
    struct Intent {
        std::string Action;
        int Mask;
        int Value;
        int Belief;
        qint64 At;
        qint64 Lasts;
        qint64 EmptiedAt;  // when the workbench's queue was first seen empty after the action; 0 = not yet
    };
    static bool Expired(const Intent& intent, qint64 now);
    bool Caused(int value, int before) const;
    void Report(const std::string& what);
    std::string RecentIntents() const;
    std::string Control;
    std::vector<std::string> Watched, Breakpoints, Addresses;
    std::vector<Intent> Intents;
};

// The register and value of a write command ("S" [address] "W" register "," value "*"); false for
// anything else.
bool ParseWrite(const std::string& command, std::string& reg, std::string& value);

}  // namespace ulmar::bench
