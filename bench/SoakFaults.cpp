#include "SoakFaults.h"

#include "SoakProbe.h"

namespace ulmar::bench {

namespace {

constexpr int kReplyTimeOutMs = 5000;
// The simulator's socket never holds more than this of the flood.
constexpr qint64 kFloodBacklog = 256 * 1024;
constexpr int kFloodLinesPerTick = 2000;

}  // namespace

const char* FaultName(Fault fault)
{
    static const char* const names[kFaultKinds] = {"silence",   "late",       "later than the time-out",
                                                    "fragments", "junk line",  "dropped connection",
                                                    "wrong read-back", "unheard command"};
    return names[static_cast<int>(fault)];
}

FaultInjector::FaultInjector(sim::MeterCore& core, std::mt19937& random) : Core(core), Random(random) {}

Fault FaultInjector::Pick()
{
    return static_cast<Fault>(std::uniform_int_distribution<int>(0, kFaultKinds - 1)(Random));
}

void FaultInjector::Arm(Fault fault)
{
    ++Count[static_cast<int>(fault)];
    LastFault = SoakClock();
    auto between = [this](int low, int high) { return std::uniform_int_distribution<int>(low, high)(Random); };
    switch (fault) {
    case Fault::Silence: Core.switches.silentCount = between(2, 3); break;
    case Fault::Unheard: Core.switches.silentCount = 1; break;
    case Fault::Late: LateMs = between(300, kReplyTimeOutMs - 1500); break;
    case Fault::TooLate: LateMs = between(kReplyTimeOutMs + 100, kReplyTimeOutMs + 1500); break;
    case Fault::Fragments:
        FragmentCommands = between(10, 80);
        Core.switches.fragmentBytes = between(1, 3);
        Core.switches.fragmentPauseMs = between(1, 20);
        break;
    case Fault::Junk: Core.switches.garbageCount = between(1, 2); break;
    case Fault::Drop: Core.switches.dropAfter = ConnectionCommands + 1; break;
    case Fault::WrongReadBack:
        WrongCount = between(1, 8);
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
    Core.switches = sim::Switches();
    LateMs = 0;
    LateActive = false;
    FragmentCommands = 0;
    WrongArmed = false;
}

void FaultInjector::Heard(const std::string& command, const sim::Reply& reply)
{
    ++ConnectionCommands;
    if (reply.hangUp) Core.switches.dropAfter = 0;
    // Replies keep their order: the one late reply holds up those behind it.
    if (LateActive) {
        Core.switches.delayMs = 0;
        LateActive = false;
    }
    if (LateMs > 0) {
        Core.switches.delayMs = LateMs;
        LateActive = true;
        LateMs = 0;
    }
    if (FragmentCommands > 0 && --FragmentCommands == 0) Core.switches.fragmentBytes = 0;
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
        text += std::string(FaultName(static_cast<Fault>(i))) + " " + std::to_string(Count[static_cast<std::size_t>(i)]);
    }
    return text;
}

// ---------------------------------------------------------------- flood

Flood::Flood(sim::MeterTcpServer& server) : Server(server)
{
    Ticker.setInterval(0);
    connect(&Ticker, &QTimer::timeout, this, [this] { Tick(); });
}

void Flood::Start(int milliseconds)
{
    if (BeforeRssKb < 0) BeforeRssKb = ReadMemory().RssKb;
    ++Floods;
    EndAt = SoakClock() + milliseconds;
    Ticker.start();
}

void Flood::Tick()
{
    MaxRssKb = std::max(MaxRssKb, ReadMemory().RssKb);
    if (SoakClock() >= EndAt) {
        Ticker.stop();
        return;
    }
    const qint64 waiting = Server.SendUnasked(QByteArray());
    if (waiting < 0 || waiting > kFloodBacklog) return;
    QByteArray bytes;
    for (int i = 0; i < kFloodLinesPerTick; ++i) bytes += "PRINT " + QByteArray::number(qlonglong(++Serial)) + "\r\n";
    Server.SendUnasked(bytes);
    Lines += kFloodLinesPerTick;
}

}  // namespace ulmar::bench
