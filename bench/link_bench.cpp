// Speed of the command link: reads through the real link engine of the main window, against the
// same reads made by a minimal client, each waiting for its reply line.
//
// First against the simulator on 127.0.0.1, served in the same event loop as both clients; then
// on a pseudo-terminal paced like a serial line at 115200 baud. Each measurement is taken in
// several rounds, the engine and the minimal client in turn; the figures are the median and the
// spread (lowest - highest) of the time per exchange.
//
//   link_bench [--rounds N] [--reads N] [--paced N]
//   (defaults: 5 rounds, at least 15 on the paced line; 5000 reads, 500 on the paced line)
#include <QApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/Application.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"

namespace {

using namespace ulmar;

const char kCommand[] = "SR1000*";

struct Options {
    int rounds = 5;
    int reads = 5000;
    int paced = 500;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const int value = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--rounds") == 0) options.rounds = std::max(1, value);
        else if (std::strcmp(argv[i], "--reads") == 0) options.reads = std::max(1, value);
        else if (std::strcmp(argv[i], "--paced") == 0) options.paced = value;
    }
    return options;
}

// Seconds the engine takes for `reads` queued reads, the port opened before and closed after.
double EngineSeconds(TMain& window, int reads)
{
    window.OnPortClick();
    if (!window.PortOpen()) return -1;
    bench::Settle();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < reads; ++i) window.CommandQueue->Add(kCommand);
    window.WaitForQueue();
    bench::Settle();  // until the window shows the end of the run
    const double seconds = clock.nsecsElapsed() / 1e9;
    window.OnPortClick();
    return seconds;
}

// Rounds of both in turn; prints microseconds per exchange and the ratio, of the times or (on a
// line that should be the limit) of the rates. False on a failure.
enum class Ratio { Time, Rate };

bool Compare(const char* title, int reads, int rounds, const std::function<double()>& engine,
             const std::function<double()>& minimal, Ratio kind, const char* goal)
{
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round < rounds; ++round) {
        const double a = engine();
        const double b = minimal();
        if (a <= 0 || b <= 0) return false;
        ours.push_back(a / reads * 1e6);
        theirs.push_back(b / reads * 1e6);
        ratios.push_back(kind == Ratio::Time ? a / b : b / a);
    }
    std::printf("%d reads of %s, %s, %d rounds:\n", reads, kCommand, title, rounds);
    std::printf("  link engine      %s us per exchange\n", bench::Describe(bench::Summarise(ours), "%.1f").c_str());
    std::printf("  minimal client   %s us per exchange\n", bench::Describe(bench::Summarise(theirs), "%.1f").c_str());
    std::printf("  %s: %s (goal: %s)\n",
                kind == Ratio::Time ? "engine time / minimal client time" : "engine rate / minimal client rate",
                bench::Describe(bench::Summarise(ratios), "%.2f").c_str(), goal);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    const Options options = ParseOptions(argc, argv);
    const auto installation = bench::PrepareWorkbench();
    sim::MeterCore core;
    sim::MeterTcpServer server(core);
    if (!server.Listen(0)) {
        std::fprintf(stderr, "the simulated meter cannot listen on 127.0.0.1\n");
        return 1;
    }
    TMain window;
    bench::UseSimulator(window, server.Port());
    std::printf("median (lowest - highest) of the rounds\n");
    if (!Compare(
            "simulator on 127.0.0.1", options.reads, options.rounds,
            [&] { return EngineSeconds(window, options.reads); },
            [&] { return bench::MinimalTcpSeconds(server.Port(), std::vector<std::string>(options.reads, kCommand)); },
            Ratio::Time,
            "1.50 or less")) {
        std::fprintf(stderr, "an exchange with the simulator failed\n");
        return 1;
    }
    if (options.paced == 0) return 0;

    bench::PacedLine line(bench::PacedBaud);
    if (!bench::UsePacedLine(window, line)) return 1;
    const std::string title = "pseudo-terminal paced at " + std::to_string(bench::PacedBaud) + " baud";
    if (!Compare(
            title.c_str(), options.paced, std::max(options.rounds, bench::MinPacedRounds),
            [&] {
                bench::ChoosePacedLine(window, line);
                return EngineSeconds(window, options.paced);
            },
            [&] {
                return bench::MinimalSerialSeconds(line.SlavePath(), bench::PacedBaud,
                                                   std::vector<std::string>(options.paced, kCommand));
            }, Ratio::Rate,
            "0.95 or more")) {
        std::fprintf(stderr, "an exchange on the paced line failed\n");
        return 1;
    }
    return 0;
}
