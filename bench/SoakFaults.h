#pragma once
// The faults of the link soak, put on the simulated meter: those its switches show (silence,
// late, fragmented and junk-led replies, a dropped connection, wrong read-backs, an unheard
// command), and a flood of lines nobody asked for over TCP/IP for a short while.

#include <QObject>
#include <QTimer>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"

namespace ulmar::bench {

enum class Fault { Silence, Late, TooLate, Fragments, Junk, Drop, WrongReadBack, Unheard };
constexpr int kFaultKinds = 8;
const char* FaultName(Fault fault);

class FaultInjector {
public:
    FaultInjector(sim::MeterCore& core, std::mt19937& random);

    Fault Pick();
    // Takes effect from the next command the meter hears.
    void Arm(Fault fault);
    // Every switch off and nothing armed: the meter behaves from its next command on.
    void Stop();
    // The meter's observer calls this for every command, before its reply goes out.
    void Heard(const std::string& command, const sim::Reply& reply);
    void Connected() { ConnectionCommands = 0; }

    // Wrong read-backs hit these registers when given (the watches), else the register of the
    // next write the meter hears.
    std::vector<std::string> ReadBackTargets;
    std::array<int, kFaultKinds> Count{};
    qint64 LastFault = 0;  // soak time of the last fault armed
    std::string Summary() const;

private:
    sim::MeterCore& Core;
    std::mt19937& Random;
    int ConnectionCommands = 0;
    int LateMs = 0;         // armed: the next reply comes this late
    bool LateActive = false;
    int FragmentCommands = 0;
    bool WrongArmed = false;
    int WrongCount = 0;
};

// Lines nobody asked for, as fast as the line takes them, for a while; the bytes waiting in the
// simulator's socket stay below a bound, so what grows is the workbench's, not the peer's.
class Flood : public QObject {
public:
    explicit Flood(sim::MeterTcpServer& server);
    void Start(int milliseconds);
    bool Active() const { return Ticker.isActive(); }

    long Lines = 0;
    int Floods = 0;
    long MaxRssKb = 0;
    long BeforeRssKb = -1;  // before the first flood

private:
    void Tick();
    sim::MeterTcpServer& Server;
    QTimer Ticker;
    qint64 EndAt = 0;
    long Serial = 0;
};

}  // namespace ulmar::bench
