#pragma once
// The real main window linked to the simulated meter: over TCP/IP on 127.0.0.1, or over a
// pseudo-terminal as its serial port. The meter answers inside the window's own waits, on the
// same thread.

#include <memory>
#include <string>
#include <vector>

#include "Workbench.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"

namespace ulmar::test {

class MeterWorkbench {
public:
    // `extraKeyLines`: further values of the compiler key (registry text lines, CR LF ended).
    explicit MeterWorkbench(sim::MeterConfig config = sim::MeterConfig(), const std::string& extraKeyLines = "");
    ~MeterWorkbench();

    // The compiler key that names the simulated meter's registers.
    static std::string CompilerKey(const std::string& extraKeyLines);

    // Starts the main window with its port set to the meter, not yet open.
    TMain& StartTcp();
    TMain& StartSerial();

    // F8 (the port opens and the meter is identified); F9; F7 with the stand-in compiler leaving
    // `cmp` as its compiled code.
    void OpenPort();
    void Download();
    void Compile(const std::string& cmp);

    // The commands the meter heard since the last Mark, as they came over the line.
    std::vector<std::string> Wire() const { return Core.Log(); }
    void Mark() { Core.ClearLog(); }

    // The visible progress window, if any.
    static QWidget* ProgressWindow();

    std::vector<std::string> MemoLines() const;

    // What a download that ended as cancelled leaves: `lastHeard` was the last command the meter
    // heard and no final control write followed, the port is closed, the queue empty, nothing is
    // said to be finished and the controls are back.
    void ExpectCancelledDownload(const std::string& lastHeard) const;

    sim::MeterCore Core;
    sim::MeterTcpServer Server{Core};
    std::unique_ptr<sim::MeterPty> Pty;
    WorkbenchFixture Bench;
    std::unique_ptr<TMain> Main;
};

}  // namespace ulmar::test
