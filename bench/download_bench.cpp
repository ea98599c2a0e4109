// The download's rate: registers written and verified per second by the real main window (F9),
// next to a minimal client that makes the same exchanges: it sends the commands the meter heard
// from the window during that download (identification, halt, erase, a write and a read-back
// per register, the final control write), each waiting for its reply line. The difference is
// what the workbench adds per exchange: the queue, the attribution, the verification and the
// window.
//
// First against the simulator on 127.0.0.1, served in the same event loop as both clients, for
// each image size given; then on a pseudo-terminal paced like a serial line at 115200 baud, where
// the line should be the limit. Each measurement is taken in several rounds, the workbench and
// the minimal client in turn; the figures are the median and the spread (lowest - highest).
//
//   download_bench [--rounds N] [--paced REGISTERS] [REGISTERS ...]
//   (defaults: 5 rounds, 300 registers on the paced line, images of 2000 and 64000 registers)
// A small image on 127.0.0.1 takes a few hundredths of a second, where a moment's load on the
// machine weighs heavily: it gets more rounds, up to 25, so that its median rests on about as
// many registers as the large image's.
#include <QApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "meterlink/MeterPort.h"
#include "meterlink/ReplyTimer.h"
#include "parsers/ParseCompiled.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace {

using namespace ulmar;

constexpr int FirstRegister = 5000;
constexpr int PacedBaud = 115200;
constexpr int MaxRounds = 25;
constexpr int RegistersPerMedian = 50000;

struct Options {
    int rounds = 5;
    int paced = 300;
    std::vector<int> sizes;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--paced") == 0 && i + 1 < argc) options.paced = std::max(0, std::atoi(argv[++i]));
        else options.sizes.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (options.sizes.empty()) options.sizes = {2000, 64000};
    return options;
}

std::string Value(int i)
{
    return std::to_string((i * 7919) % 65536);
}

void FillImage(int registers)
{
    std::vector<TCompiledImage::value_type> entries;
    entries.reserve(static_cast<std::size_t>(registers));
    for (int i = 0; i < registers; ++i) entries.emplace_back(std::to_string(FirstRegister + i), Value(i));
    CompiledImage = TCompiledImage(std::move(entries));
}

// Seconds F9 takes in the real window, the port opened before and closed after; `heard` gets
// the commands the meter heard during the download.
double WorkbenchSeconds(TMain& main, sim::MeterCore& core, std::vector<std::string>& heard)
{
    main.OnPortClick();
    if (!main.PortOpen()) return -1;
    main.Compiled = true;
    core.ClearLog();
    QElapsedTimer clock;
    clock.start();
    main.DownloadMacroClick();
    const double seconds = clock.nsecsElapsed() / 1e9;
    heard = core.Log();
    const bool finished = main.StatusText(0) == "Downloading of Macro finished.";
    main.OnPortClick();
    return finished ? seconds : -1;
}

struct Comparison {
    bench::Figures workbench;  // registers/s
    bench::Figures minimal;    // registers/s
    bench::Figures ratio;      // workbench rate / minimal rate, round by round
};

// Rounds of the workbench and the minimal client in turn; false when an exchange failed.
bool Compare(int registers, int rounds, const std::function<double()>& workbench,
             const std::function<double()>& minimal, Comparison& result)
{
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double a = workbench();
        const double b = minimal();
        if (a <= 0 || b <= 0) return false;
        ours.push_back(registers / a);
        theirs.push_back(registers / b);
        ratios.push_back(b / a);
    }
    result = {bench::Summarise(ours), bench::Summarise(theirs), bench::Summarise(ratios)};
    return true;
}

void Print(const Comparison& c)
{
    std::printf("  workbench (F9)   %s registers/s\n", bench::Describe(c.workbench, "%.0f").c_str());
    std::printf("  minimal client   %s registers/s\n", bench::Describe(c.minimal, "%.0f").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    const Options options = ParseOptions(argc, argv);

    QTemporaryDir dir;
    if (!bench::WriteInstallation(dir)) {
        std::fprintf(stderr, "cannot write the installation in %s\n", dir.path().toLocal8Bit().constData());
        return 1;
    }
    SetMessageAnswerer([](const MessageRecord& box) {
        std::fprintf(stderr, "box: %s\n", box.Text.c_str());
        return static_cast<int>(mrNo);
    });
    SetCommandLine({});

    sim::MeterCore core;
    sim::MeterTcpServer server(core);
    if (!server.Listen(0)) {
        std::fprintf(stderr, "no simulator: %s\n", server.ErrorText().toLocal8Bit().constData());
        return 1;
    }
    TMain main;
    main.ApdComPort1->SetDeviceLayer(dlWinsock);
    main.Timer1->SetOnTimer([&main] { main.TcpTimeOut(); });
    main.ApdComPort1->SetWsAddress("127.0.0.1");
    main.ApdComPort1->SetWsPort(std::to_string(server.Port()));

    std::printf("download (a write and a verified read per register), at least %d rounds each; "
                "median (lowest - highest)\n", options.rounds);
    std::vector<double> rates;
    for (const int registers : options.sizes) {
        FillImage(registers);
        std::vector<std::string> heard;
        Comparison c;
        const int rounds = std::max(options.rounds, std::min(MaxRounds, RegistersPerMedian / registers));
        const bool ok = Compare(
            registers, rounds,
            [&] {
                core.Reset();
                return WorkbenchSeconds(main, core, heard);
            },
            [&] {
                core.Reset();
                return bench::MinimalTcpSeconds(server.Port(), heard);
            },
            c);
        if (!ok) {
            std::fprintf(stderr, "the exchange with the simulator failed\n");
            return 1;
        }
        std::printf("%d registers, simulator on 127.0.0.1, %d rounds:\n", registers, rounds);
        Print(c);
        std::printf("  workbench / minimal client: %s (goal: 0.67 or more)\n",
                    bench::Describe(c.ratio, "%.2f").c_str());
        rates.push_back(c.workbench.median);
    }
    if (rates.size() > 1) {
        std::printf("workbench rate, %d registers / %d registers: %.2f (goal: 0.80 to 1.20)\n",
                    options.sizes.back(), options.sizes.front(), rates.back() / rates.front());
    }

    if (options.paced > 0) {
        bench::PacedLine line(PacedBaud);
        if (!line.Open()) {
            std::fprintf(stderr, "no paced line: %s\n", line.ErrorText().c_str());
            return 1;
        }
        main.OnClickSerial();
        main.ApdComPort1->SetBaud(PacedBaud);
        FillImage(options.paced);
        std::vector<std::string> heard;
        Comparison c;
        const bool ok = Compare(
            options.paced, options.rounds, 
            [&] {
                // Closing the port forgets the device: the next opening would ask for one.
                main.ApdComPort1->SetPortName(line.SlavePath());
                return WorkbenchSeconds(main, line.Core(), heard);
            },
            [&] { return bench::MinimalSerialSeconds(line.SlavePath(), PacedBaud, heard); }, c);
        if (!ok) {
            std::fprintf(stderr, "the exchange on the paced line failed\n");
            return 1;
        }
        std::printf("%d registers, pseudo-terminal paced at %d baud:\n", options.paced, PacedBaud);
        Print(c);
        std::printf("  workbench / minimal client: %s (goal: 0.95 or more)\n",
                    bench::Describe(c.ratio, "%.2f").c_str());
    }
    return 0;
}
