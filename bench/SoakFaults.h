#pragma once
// The faults of the link soak, put on the simulated meter: those its switches show (silence,
// late, fragmented and junk-led replies, a line that delivers replies byte by byte, a line of junk
// every few ms for a while (a macro left printing), a dropped connection, wrong read-backs, an
// unheard command), and a flood of lines nobody asked for for a
// short while. The meter's own reply time is no fault: it is drawn for each stretch of the soak
// (or for each reply) and holds while the faults come and after they stop.

#include <QObject>
#include <QTimer>

#include <array>
#include <map>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"

namespace ulmar::bench {

enum class Fault { Silence, Late, TooLate, Fragments, Junk, Drop, WrongReadBack, Unheard, Piecewise, JunkEvery };
constexpr int kFaultKinds = 10;
const char* FaultName(Fault fault);
// The short names of the command line ("silence", "late", ..., "junk-every"); false for another.
bool FaultByShortName(const std::string& name, Fault& fault);
std::string FaultShortNames();

// How long the meter takes to answer: a time drawn between LowMs and HighMs for each stretch of
// the soak, each reply then taking between three quarters of it and all of it (a slow meter is
// slow alike from reply to reply), or drawn afresh for every reply.
struct ReplyTime {
    int LowMs = 0;
    int HighMs = 1500;
    bool PerReply = false;
    std::string Describe() const;
};

class FaultInjector {
public:
    FaultInjector(sim::MeterCore& core, std::mt19937& random, ReplyTime replyTime);

    // A fault among those allowed (all unless Allow narrows them).
    Fault Pick();
    void Allow(const std::vector<Fault>& faults) { Allowed = faults; }
    // Takes effect from the next command the meter hears.
    void Arm(Fault fault);
    // Every switch off and nothing armed: the meter behaves from its next command on.
    void Stop();
    // The meter's observer calls this for every command, before its reply goes out.
    void Heard(const std::string& command, const sim::Reply& reply);
    void Connected() { ConnectionCommands = 0; }
    // A new stretch: the meter's reply time for it is drawn (a no-op when drawn per reply).
    void NewStretch();
    // The longest a reply of this stretch takes, faults aside.
    int StretchMaxMs() const { return Pace.PerReply ? Pace.HighMs : StretchPaceMs; }
    // What one reply of this meter and line takes at most, faults aside: the reply time and, on a
    // piecewise line, its bytes one after the other.
    int ReplyMaxMs() const;

    // Wrong read-backs hit these registers when given (the watches), else the register of the
    // next write the meter hears.
    std::vector<std::string> ReadBackTargets;
    std::array<int, kFaultKinds> Count{};
    qint64 LastFault = 0;  // soak time of the last fault armed
    long PiecewiseReplies = 0;
    std::map<int, int> JunkEvery;  // stretches of a line of junk every N ms, by N
    int LongestReplyMs = 0;  // the longest reply time drawn, faults aside
    std::string Summary() const;

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); }
    int NextReplyMs();
    void EndFragments();
    void EndJunkEvery(unsigned stretch);
    sim::MeterCore& Core;
    std::mt19937& Random;
    const ReplyTime Pace;
    std::vector<Fault> Allowed;
    int StretchPaceMs = 0;
    int ConnectionCommands = 0;
    int LateMs = 0;         // armed: the next reply comes this late
    int FragmentCommands = 0;
    qint64 PiecewiseUntil = 0;  // soak time until which the line delivers byte by byte
    unsigned JunkStretch = 0;   // counts the stretches of junk every N ms; a later one outlives an earlier one's end
    QObject Context;
    bool WrongArmed = false;
    int WrongCount = 0;
};

// Lines nobody asked for, as fast as the line takes them, for a while; the bytes waiting in the
// simulator's socket or terminal stay below a bound, so what grows is the workbench's, not the
// peer's.
class Flood : public QObject {
public:
    // Puts bytes on the line and gives how many still wait to go out (-1: no line now).
    using Sender = std::function<qint64(const QByteArray&)>;
    explicit Flood(Sender send);
    void Start(int milliseconds);
    bool Active() const { return Ticker.isActive(); }

    long Lines = 0;
    int Floods = 0;
    long MaxRssKb = 0;
    long BeforeRssKb = -1;  // before the first flood

private:
    void Tick();
    Sender Send;
    QTimer Ticker;
    qint64 EndAt = 0;
    long Serial = 0;
};

}  // namespace ulmar::bench
