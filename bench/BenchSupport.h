#pragma once
// What the link benchmarks share: an installation whose compiler key matches the simulated meter,
// a minimal client that makes bare exchanges, a paced line, and the figures of several rounds.
//
// The workbench and the minimal client wait the same way: in this thread's event loop, for the
// port to become readable. Against the simulator on 127.0.0.1, the simulator runs in that same
// loop, so no side waits for another process or thread to wake up and the figures show the work
// each side does per exchange, not how fast the machine wakes a sleeping thread.

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "simulator/MeterCore.h"
#include "support/Fixtures.h"

class QIODevice;

namespace ulmar {
class TMain;
}

namespace ulmar::bench {

// A temporary installation whose compiler key matches the simulated meter, made as the tests
// make theirs, with the program's settings pointing at it; every message box is answered No and
// printed, as a benchmark runs unattended.
std::unique_ptr<test::TempInstallation> PrepareWorkbench();

// The window's port as the TCP/IP item and its dialog leave it for the simulator on 127.0.0.1.
void UseSimulator(TMain& window, quint16 port);

// Handles whatever events are pending. Before a measurement, so that neither side's figure pays for
// the leftovers of what came before it (the repaint after a port was opened); at its end, so that
// the workbench's figure includes showing the outcome.
void Settle();

// The speed of the paced line.
constexpr int PacedBaud = 115200;

// A round on the paced line swings with how the pacing thread is scheduled, by more than the two
// sides differ: its median rests on at least this many rounds.
constexpr int MinPacedRounds = 15;

// Median and spread of one measurement taken in several rounds.
struct Figures {
    double median = 0;
    double low = 0;
    double high = 0;
};
Figures Summarise(std::vector<double> values);
// "median (low-high)" with the given printf format for each value.
std::string Describe(const Figures& figures, const char* format);

// The least a client can do: write a command, flush it, wait in the event loop for the reply
// line. Works on a connected socket or an open serial port.
class MinimalClient {
public:
    explicit MinimalClient(QIODevice& device) : Device(device) {}
    // False when the device fails or closes before the reply line is complete.
    bool Exchange(const std::string& command);

private:
    QIODevice& Device;
    std::string Pending;
};

// Seconds the minimal client takes for the commands, one exchange after the other; -1 when one
// fails. On the simulator's port on 127.0.0.1, or on a serial device at the given baud rate.
double MinimalTcpSeconds(quint16 port, const std::vector<std::string>& commands);
double MinimalSerialSeconds(const std::string& device, int baud, const std::vector<std::string>& commands);

// The simulated meter behind a pseudo-terminal whose line runs at a real baud rate: a command is
// heard once its last byte would have arrived (10 bits a byte), and its reply leaves the line
// once its last byte would have been sent. It runs on a thread of its own so it can keep time
// while the client's thread works.
class PacedLine {
public:
    explicit PacedLine(int baud);
    ~PacedLine();
    PacedLine(const PacedLine&) = delete;
    PacedLine& operator=(const PacedLine&) = delete;

    bool Open();
    const std::string& SlavePath() const { return Path; }
    // The meter itself; to be looked at only while no command is under way.
    sim::MeterCore& Core() { return Meter; }
    const std::string& ErrorText() const { return Error; }

private:
    void Serve();
    void Answer(const std::string& command, std::int64_t heardAt);

    sim::MeterCore Meter;
    sim::CommandFramer Framer;
    std::int64_t ByteNs;
    std::int64_t LineFreeAt = 0;  // when the meter's sending side is free again
    int Master = -1;
    int Slave = -1;
    std::string Path;
    std::string Error;
    std::atomic<bool> Stop{false};
    std::thread Worker;
};

// Opens the line and switches the window to the serial transport at the line's speed. False (the
// failure printed) when the line cannot be opened.
bool UsePacedLine(TMain& window, PacedLine& line);
// Names the line as the window's serial device, before each opening of the port: closing the
// port forgets the device, and the next opening would ask for one.
void ChoosePacedLine(TMain& window, const PacedLine& line);

}  // namespace ulmar::bench
