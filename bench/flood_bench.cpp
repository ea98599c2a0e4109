// Memory of the workbench under a flood: a meter on 127.0.0.1 sends lines nobody asked for as fast
// as the connection takes them, first with no command outstanding, then while the user halts
// the macro (F5). Prints the process's peak resident memory before and after, and the
// most lines that ever waited to be handled.
//
//   flood_bench [--lines N]      (default 20,000,000 lines of "0")
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchSupport.h"
#include "FloodPeer.h"
#include "meterlink/ReplyMatcher.h"
#include "platform/Application.h"
#include "simulator/MeterCore.h"
#include "workbench/Main.h"

namespace {

using namespace ulmar;

double PeakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    long long lines = 20000000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--lines") == 0) lines = std::max(1LL, std::atoll(argv[i + 1]));
    const auto installation = bench::PrepareWorkbench();
    sim::MeterCore core;
    test::FloodPeer peer(core);
    if (!peer.Listen()) {
        std::fprintf(stderr, "the flooding meter cannot listen on 127.0.0.1\n");
        return 1;
    }
    TMain window;
    bench::UseSimulator(window, peer.Port());
    window.OnPortClick();
    if (!window.PortOpen()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    bench::Settle();
    const double before = PeakMb();
    std::size_t mostWaiting = 0;
    peer.OnTurn = [&] { mostWaiting = std::max(mostWaiting, window.ApdDataPacket1->PendingLines()); };
    // Until the workbench has taken in every byte of the flood.
    const std::uint64_t start = window.ApdDataPacket1->BytesArrived();
    auto drain = [&] {
        while (peer.Flooding() || window.ApdDataPacket1->BytesArrived() - start < std::uint64_t(peer.LinesSent()) * 3)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    QElapsedTimer clock;
    clock.start();
    peer.Flood("0", lines / 2);
    drain();
    // The rest while F5 waits for its commands (the line never falls quiet: each goes out after
    // the longest wait for quiet).
    peer.Flood("0", lines - lines / 2);
    window.MacroOnOff1->trigger();
    drain();
    bench::Settle();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("flood of %lld unasked lines (%.1f MB) in %.1f s\n", static_cast<long long>(peer.LinesSent()),
                static_cast<double>(peer.LinesSent()) * 3 / 1e6, seconds);
    std::printf("peak resident memory: %.1f MB before the flood, %.1f MB after it (%.1f MB more)\n", before,
                PeakMb(), PeakMb() - before);
    std::printf("most lines waiting to be handled: %zu (limit %zu)\n", mostWaiting, ReplyMatcher::MaxPendingLines);
    std::printf("commands the meter heard during the flood: %zu\n", core.Log().size());
    window.OnPortClick();
    return 0;
}
