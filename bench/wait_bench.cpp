// What the link's waits cost while the meter keeps the user waiting: the real main window against
// the simulated meter (in this process, on 127.0.0.1 and on a pseudo-terminal), and for each wait
// the time it lasted next to the processor time the whole process used meanwhile. A wait that
// sleeps in the event loop uses a few percent of one core at the most; one that polls uses all of
// it.
#include <QApplication>

#include <time.h>

#include <cstdio>
#include <functional>
#include <string>

#include "MeterWorkbench.h"
#include "meterlink/DlgEraseMacro.h"
#include "platform/Dialogs.h"
#include "workbench/Main.h"

using namespace ulmar;
using namespace ulmar::test;

namespace {

double Seconds(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs one user action that waits for the meter and prints what the wait cost.
void Measure(const char* what, const std::function<void()>& action)
{
    const double wall = Seconds(CLOCK_MONOTONIC);
    const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    action();
    const double waited = Seconds(CLOCK_MONOTONIC) - wall;
    const double used = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
    std::printf("%-58s %6.2f s waited %7.3f s CPU %5.1f %% of one core\n", what, waited, used,
                waited > 0 ? 100.0 * used / waited : 0.0);
    std::fflush(stdout);
}

// The meter answers the command that `late` names 3 s late, every other one at once.
void AnswerLate(MeterWorkbench& bench, const std::string& late)
{
    bench.core->observer = [&bench, late](const std::string& command, const sim::Reply&) {
        bench.core->switches.delayMs = command == late ? 3000 : 0;
    };
}

const std::string kImage = "100: 1,2\r\n20: 7\r\n";

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("Each line: one wait of the workbench on a meter that is slow or silent.\n");
    {
        MeterWorkbench bench;
        TMain& main = bench.StartTcp();
        bench.Compile(kImage);
        bench.OpenPort();
        AnswerLate(bench, "SW1010,16*");
        Measure("F5, the meter answers the halt 3 s late (TCP/IP)", [&] { main.MacroOnOff1->trigger(); });
        AnswerLate(bench, "SW1999 ERASE MACRO*");
        SetModalRunner<TDlgEraseWarning>([](TDlgEraseWarning&) { return static_cast<int>(mrEraseMacro); });
        Measure("Erase Macro, the meter erases for 3 s", [&] { main.ToolButton14->click(); });
        SetModalRunner<TDlgEraseWarning>(nullptr);
        AnswerLate(bench, "SR100*");
        Measure("F9, one read-back comes 3 s late (plus the rest)", [&] { bench.Download(); });
        bench.core->observer = nullptr;
        bench.core->switches.silentCount = -1;
        bench.fixture->Boxes.Answer(mrNo);
        Measure("F5, the meter is silent: the 5 s time-out, then No", [&] { main.MacroOnOff1->trigger(); });
    }
    {
        MeterWorkbench bench;
        bench.StartSerial();
        bench.core->switches.silentCount = -1;
        bench.fixture->Boxes.Answer(mrNo);
        Measure("F8 on a silent serial line: the whole hunt, then No", [&] { bench.OpenPort(); });
    }
    return 0;
}
