// The download's rate: registers written and verified per second by the real main window (F9),
// next to a minimal client that makes the same exchanges: it sends the commands the meter heard
// from the window during that download (identification, halt, erase, a write and a read-back
// per register, the final control write), each waiting for its reply line. The difference is
// what the workbench adds per exchange: the queue, the attribution, the verification and the
// window.
//
// First against the simulator on 127.0.0.1, served in the same event loop as both clients, for
// each image size given; then on a pseudo-terminal paced like a serial line at 115200 baud, where
// the line should be the limit. Each round runs the workbench and the minimal client in turn; the
// figures are the median and the spread (lowest - highest) of the rounds.
//
//   download_bench [--rounds N] [--paced REGISTERS] [REGISTERS ...]
//   (defaults: 5 blocks of rounds, 300 registers on the paced line, images of 2000 and 64000
//   registers)
// On 127.0.0.1 the image sizes take turns in N blocks; the ratio of the rates of the largest and
// the smallest image is taken block by block. On the paced line N is the number of rounds (at
// least 15).
#include <QApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "parsers/ParseCompiled.h"
#include "platform/Application.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace {

using namespace ulmar;

constexpr int FirstRegister = 5000;
constexpr int MaxRoundsPerBlock = 5;
constexpr int RegistersPerBlock = 10000;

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

// A small image takes a few hundredths of a second, where a moment's load on the machine weighs
// heavily: it gets more rounds per block, up to 5, so that its median rests on about as many
// registers as a large image's.
int RoundsPerBlock(int registers)
{
    return std::max(1, std::min(MaxRoundsPerBlock, RegistersPerBlock / registers));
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
    bench::Settle();
    QElapsedTimer clock;
    clock.start();
    main.DownloadMacroClick();
    bench::Settle();  // until the window shows how the download ended
    const double seconds = clock.nsecsElapsed() / 1e9;
    heard = core.Log();
    const bool finished = main.StatusText(0) == "Downloading of Macro finished.";
    main.OnPortClick();
    return finished ? seconds : -1;
}

// The rounds of one image size: the rates of both sides, and their ratio round by round.
struct Rounds {
    std::vector<double> workbench;  // registers/s
    std::vector<double> minimal;    // registers/s
    std::vector<double> ratio;      // workbench rate / minimal rate
};

// One round of the workbench and the minimal client in turn; false when an exchange failed.
bool Round(int registers, const std::function<double()>& workbench, const std::function<double()>& minimal,
           Rounds& rounds)
{
    const double a = workbench();
    const double b = minimal();
    if (a <= 0 || b <= 0) return false;
    rounds.workbench.push_back(registers / a);
    rounds.minimal.push_back(registers / b);
    rounds.ratio.push_back(b / a);
    return true;
}

void Print(const Rounds& r, const char* goal)
{
    std::printf("  workbench (F9)   %s registers/s\n", bench::Describe(bench::Summarise(r.workbench), "%.0f").c_str());
    std::printf("  minimal client   %s registers/s\n", bench::Describe(bench::Summarise(r.minimal), "%.0f").c_str());
    std::printf("  workbench / minimal client: %s (goal: %s)\n", bench::Describe(bench::Summarise(r.ratio), "%.2f").c_str(),
                goal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    const Options options = ParseOptions(argc, argv);

    const auto installation = bench::PrepareWorkbench();
    SetCommandLine({});

    sim::MeterCore core;
    sim::MeterTcpServer server(core);
    if (!server.Listen(0)) {
        std::fprintf(stderr, "no simulator: %s\n", server.ErrorText().toLocal8Bit().constData());
        return 1;
    }
    TMain main;
    bench::UseSimulator(main, server.Port());

    std::printf("download (a write and a verified read per register), %d blocks; "
                "median (lowest - highest)\n", options.rounds);
    // The sizes take turns, block by block, so that the ratio of their rates compares downloads
    // made at nearly the same moment and a change in the machine's load weighs on both alike.
    std::vector<Rounds> results(options.sizes.size());
    std::vector<double> sizeRatios;
    for (int block = 0; block < options.rounds; ++block) {
        std::vector<double> blockRates;
        for (std::size_t i = 0; i < options.sizes.size(); ++i) {
            const int registers = options.sizes[i];
            FillImage(registers);
            std::vector<std::string> heard;
            const std::size_t before = results[i].workbench.size();
            for (int round = 0; round < RoundsPerBlock(registers); ++round) {
                const bool ok = Round(
                    registers,
                    [&] {
                        core.Reset();
                        return WorkbenchSeconds(main, core, heard);
                    },
                    [&] {
                        core.Reset();
                        return bench::MinimalTcpSeconds(server.Port(), heard);
                    },
                    results[i]);
                if (!ok) {
                    std::fprintf(stderr, "the exchange with the simulator failed\n");
                    return 1;
                }
            }
            blockRates.push_back(bench::Summarise({results[i].workbench.begin() + static_cast<long>(before),
                                                   results[i].workbench.end()}).median);
        }
        sizeRatios.push_back(blockRates.back() / blockRates.front());
    }
    for (std::size_t i = 0; i < options.sizes.size(); ++i) {
        std::printf("%d registers, simulator on 127.0.0.1, %zu rounds:\n", options.sizes[i],
                    results[i].workbench.size());
        Print(results[i], "0.67 or more");
    }
    if (options.sizes.size() > 1) {
        std::printf("workbench rate, %d registers / %d registers, block by block: %s (goal: 0.80 to 1.20)\n",
                    options.sizes.back(), options.sizes.front(),
                    bench::Describe(bench::Summarise(sizeRatios), "%.2f").c_str());
    }

    if (options.paced > 0) {
        bench::PacedLine line(bench::PacedBaud);
        if (!bench::UsePacedLine(main, line)) return 1;
        FillImage(options.paced);
        std::vector<std::string> heard;
        Rounds r;
        const int rounds = std::max(options.rounds, bench::MinPacedRounds);
        for (int round = 0; round < rounds; ++round) {
            const bool ok = Round(
                options.paced,
                [&] {
                    bench::ChoosePacedLine(main, line);
                    return WorkbenchSeconds(main, line.Core(), heard);
                },
                [&] { return bench::MinimalSerialSeconds(line.SlavePath(), bench::PacedBaud, heard); }, r);
            if (!ok) {
                std::fprintf(stderr, "the exchange on the paced line failed\n");
                return 1;
            }
        }
        std::printf("%d registers, pseudo-terminal paced at %d baud, %d rounds:\n", options.paced, bench::PacedBaud,
                    rounds);
        Print(r, "0.95 or more");
    }
    return 0;
}
