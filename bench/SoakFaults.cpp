/*
 * Names the soak's fault kinds and maps them to and from command-line names. FaultInjector arms
 * one fault at a time by setting the MeterCore's switches. Heard, called for each command, sets
 * that reply's delay and counts down or times out the fragment and piecewise stretches. A
 * junk-every stretch ends on a timer, guarded by a stretch counter. Flood puts unasked lines on
 * the line from a zero-interval timer, holding back while the peer's backlog is high, and samples
 * resident memory as it goes.
 */
#include "SoakFaults.h"

#include <algorithm>

#include "SoakProbe.h"

namespace ulmar::bench {

namespace {

// Late draws up to 1.5 s below this time-out; too-late draws from 0.1 to 1.5 s past it.
constexpr int kReplyTimeOutMs = 5000;
// The simulator's socket never holds more than this of the flood.
constexpr qint64 kFloodBacklog = 256 * 1024;
constexpr int kFloodLinesPerTick = 2000;
// A piecewise line: each reply byte by byte, this far apart, for this long.
constexpr int kPiecewisePauseLowMs = 2;
constexpr int kPiecewisePauseHighMs = 5;
constexpr int kPiecewiseLowMs = 5000;
constexpr int kPiecewiseHighMs = 30000;
// A line of junk every N ms, N one of these, for a while.
constexpr int kJunkEveryMs[] = {10, 50, 200, 1000};
constexpr int kJunkEveryLowMs = 3000;
constexpr int kJunkEveryHighMs = 15000;
// The longest reply line of the soak's meter with its CR LF ("SR1000*" answers "4.10", a value
// has at most 5 digits, a junk line 12 characters).
constexpr int kLongestReplyBytes = 14;

}  // namespace

const char* FaultName(Fault fault)
{
    // Indexed by the Fault value, so the order must follow the enum.
    static const char* const names[kFaultKinds] = {"silence",   "late",       "later than the time-out",
                                                    "fragments", "junk line",  "dropped connection",
                                                    "wrong read-back", "unheard command", "piecewise line",
                                                    "junk every N ms"};
    return names[static_cast<int>(fault)];
}

std::string ReplyTime::Describe() const
{
    // With 0 and 1500: "drawn for each stretch between 0 and 1500 ms, each reply three quarters of
    // it to all of it".
    const std::string range = std::to_string(LowMs) + " and " + std::to_string(HighMs) + " ms";
    if (PerReply) return "drawn for each reply between " + range;
    return "drawn for each stretch between " + range + ", each reply three quarters of it to all of it";
}

namespace {
// Same order as Fault; FaultByShortName turns the index back into the enum.
const char* const kShortNames[kFaultKinds] = {"silence", "late",      "too-late", "fragments", "junk",
                                               "drop",    "wrong-read-back", "unheard", "piecewise", "junk-every"};
}

bool FaultByShortName(const std::string& name, Fault& fault)
{
    for (int i = 0; i < kFaultKinds; ++i)
        if (name == kShortNames[i]) {
            // On no match fault is left untouched.
            fault = static_cast<Fault>(i);
            return true;
        }
    return false;
}

std::string FaultShortNames()
{
    std::string text;
    for (const char* name : kShortNames) text += (text.empty() ? "" : ",") + std::string(name);
    return text;
}

FaultInjector::FaultInjector(sim::MeterCore& core, std::mt19937& random, ReplyTime replyTime)
    : Core(core), Random(random), Pace(replyTime)
{
    // All kinds are allowed to start with; NewStretch draws the first pace before any reply needs
    // it.
    for (int i = 0; i < kFaultKinds; ++i) Allowed.push_back(static_cast<Fault>(i));
    NewStretch();
}

void FaultInjector::NewStretch()
{
    // When the time is drawn per reply, StretchPaceMs stays 0 and is never read.
    if (!Pace.PerReply) StretchPaceMs = Between(Pace.LowMs, Pace.HighMs);
}

int FaultInjector::NextReplyMs()
{
    // A stretch pace of 1000 gives a reply time of 750 to 1000 ms (1000 * 3 / 4 = 750, integer
    // division).
    const int ms = Pace.PerReply ? Between(Pace.LowMs, Pace.HighMs) : Between(StretchPaceMs * 3 / 4, StretchPaceMs);
    LongestReplyMs = std::max(LongestReplyMs, ms);
    return ms;
}

int FaultInjector::ReplyMaxMs() const
{
    // Takes at least 20 ms a byte: with a stretch maximum of 1000 ms, 1000 + 14 * 20 = 1280.
    return StretchMaxMs() + kLongestReplyBytes * std::max(kPiecewisePauseHighMs, 20);
}

Fault FaultInjector::Pick()
{
    return Allowed[static_cast<std::size_t>(Between(0, static_cast<int>(Allowed.size()) - 1))];
}

void FaultInjector::Arm(Fault fault)
{
    ++Count[static_cast<int>(fault)];
    LastFault = SoakClock();
    auto between = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); };
    switch (fault) {
    // Silence leaves 2 or 3 commands unanswered; Unheard leaves 1.
    case Fault::Silence: Core.switches.silentCount = between(2, 3); break;
    case Fault::Unheard: Core.switches.silentCount = 1; break;
    // Never sooner than a normal reply of the stretch: with a stretch maximum of 4000, a draw of
    // 2000 becomes 4000.
    case Fault::Late: LateMs = std::max(between(300, kReplyTimeOutMs - 1500), StretchMaxMs()); break;
    case Fault::TooLate: LateMs = between(kReplyTimeOutMs + 100, kReplyTimeOutMs + 1500); break;
    case Fault::JunkEvery: {
        const int every = kJunkEveryMs[between(0, int(std::size(kJunkEveryMs)) - 1)];
        ++JunkEvery[every];
        Core.switches.junkEveryMs = every;
        // Only the newest stretch's timer ends junk: if stretch 2 is armed before stretch 1's
        // timer fires, that timer finds JunkStretch at 2 and leaves junk on. Timers tied to
        // Context go with the injector.
        const unsigned stretch = ++JunkStretch;
        QTimer::singleShot(between(kJunkEveryLowMs, kJunkEveryHighMs), &Context, [this, stretch] { EndJunkEvery(stretch); });
        break;
    }
    case Fault::Fragments:
        // Fragments and Piecewise replace each other: Fragments ends after 10 to 80 commands,
        // Piecewise at a soak time.
        PiecewiseUntil = 0;
        FragmentCommands = between(10, 80);
        Core.switches.fragmentBytes = between(1, 3);
        Core.switches.fragmentPauseMs = between(1, 20);
        break;
    case Fault::Junk: Core.switches.garbageCount = between(1, 2); break;
    case Fault::Piecewise:
        FragmentCommands = 0;
        PiecewiseUntil = SoakClock() + between(kPiecewiseLowMs, kPiecewiseHighMs);
        Core.switches.fragmentBytes = 1;
        Core.switches.fragmentPauseMs = between(kPiecewisePauseLowMs, kPiecewisePauseHighMs);
        break;
    // Drops after the next command on this connection; Connected resets the count.
    case Fault::Drop: Core.switches.dropAfter = ConnectionCommands + 1; break;
    case Fault::WrongReadBack:
        WrongCount = between(1, 8);
        // With no watches the fault waits for the next write in Heard, taking its register and up
        // to 8 wrong answers; a watch gets at most 3.
        if (ReadBackTargets.empty()) {
            WrongArmed = true;
        } else {
            Core.switches.wrongRegister =
                ReadBackTargets[static_cast<std::size_t>(between(0, int(ReadBackTargets.size()) - 1))];
            Core.switches.wrongCount = std::min(WrongCount, 3);
        }
        break;
    }
}

void FaultInjector::Stop()
{
    // Default switches, and the bump of JunkStretch stops a pending junk timer from acting.
    Core.switches = sim::Switches();
    LateMs = 0;
    FragmentCommands = 0;
    PiecewiseUntil = 0;
    WrongArmed = false;
    ++JunkStretch;
}

void FaultInjector::EndJunkEvery(unsigned stretch)
{
    if (stretch == JunkStretch) Core.switches.junkEveryMs = 0;
}

void FaultInjector::EndFragments()
{
    Core.switches.fragmentBytes = 0;
    FragmentCommands = 0;
    PiecewiseUntil = 0;
}

void FaultInjector::Heard(const std::string& command, const sim::Reply& reply)
{
    ++ConnectionCommands;
    // Once the meter hangs up, the armed drop is cleared.
    if (reply.hangUp) Core.switches.dropAfter = 0;
    // This reply's time; replies keep their order, so one late reply holds up those behind it.
    Core.switches.delayMs = std::max(NextReplyMs(), LateMs);
    // A late reply is armed for one command only.
    LateMs = 0;
    // Counts down only while positive: at 1 it reaches 0 and the fragments end.
    if (FragmentCommands > 0 && --FragmentCommands == 0) EndFragments();
    if (PiecewiseUntil > 0) {
        // Piecewise ends at the first command past its time; until then each reply with lines
        // counts as one sent byte by byte.
        if (SoakClock() >= PiecewiseUntil) EndFragments();
        else if (!reply.lines.empty()) ++PiecewiseReplies;
    }
    std::string reg, value;
    if (WrongArmed && ParseWrite(command, reg, value)) {
        Core.switches.wrongRegister = reg;
        Core.switches.wrongCount = WrongCount;
        WrongArmed = false;
    }
}

std::string FaultInjector::Summary() const
{
    std::string text;
    for (int i = 0; i < kFaultKinds; ++i) {
        if (!text.empty()) text += ", ";
        // Gives "silence 2, late 0, ..." in Fault order, then "(junk every 10 ms 2, 200 ms 1)"
        // when any junk stretch ran.
        text += std::string(FaultName(static_cast<Fault>(i))) + " " + std::to_string(Count[static_cast<std::size_t>(i)]);
    }
    std::string every;
    for (const auto& [ms, count] : JunkEvery)
        every += (every.empty() ? "" : ", ") + std::to_string(ms) + " ms " + std::to_string(count);
    if (!every.empty()) text += " (junk every " + every + ")";
    return text;
}

// ---------------------------------------------------------------- flood

Flood::Flood(Sender send) : Send(std::move(send))
{
    // An interval of 0 fires each time the event loop has nothing else pending.
    Ticker.setInterval(0);
    connect(&Ticker, &QTimer::timeout, this, [this] { Tick(); });
}

void Flood::Start(int milliseconds)
{
    // The baseline is read once, before the first flood; a later Start moves only the end time.
    if (BeforeRssKb < 0) BeforeRssKb = ReadMemory().RssKb;
    ++Floods;
    EndAt = SoakClock() + milliseconds;
    Ticker.start();
}

void Flood::Tick()
{
    // Sampled on every tick, the last included.
    MaxRssKb = std::max(MaxRssKb, ReadMemory().RssKb);
    if (SoakClock() >= EndAt) {
        Ticker.stop();
        return;
    }
    // An empty send only asks for the backlog: with no line, or more than 256 KiB waiting, this
    // tick sends nothing.
    const qint64 waiting = Send(QByteArray());
    if (waiting < 0 || waiting > kFloodBacklog) return;
    QByteArray bytes;
    // Serial keeps rising across floods, so no two lines are alike.
    for (int i = 0; i < kFloodLinesPerTick; ++i) bytes += "PRINT " + QByteArray::number(qlonglong(++Serial)) + "\r\n";
    Send(bytes);
    Lines += kFloodLinesPerTick;
}

}  // namespace ulmar::bench
