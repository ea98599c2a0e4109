// meter-sim: a simulated meter to point the workbench at, over TCP/IP on 127.0.0.1 or over a
// pseudo-terminal opened as a serial port.

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "MeterCore.h"
#include "MeterOptions.h"
#include "MeterTransport.h"

using namespace ulmar::sim;

namespace {

void Say(const std::string& text)
{
    std::printf("meter-sim: %s\n", text.c_str());
    // Flushed at once, so a process reading this output through a pipe sees each line, such as the
    // terminal path, as soon as it is printed.
    std::fflush(stdout);
}

// What the workbench's compiler key must name to find this meter's registers.
void DescribeLayout(const MeterCore& core)
{
    const MeterConfig& c = core.Config();
    // The version and node-address values go through Printable; the port and control values are
    // printed raw.
    Say("version register " + c.versionRegister + " = " + Printable(core.Read(c.versionRegister)));
    if (!c.portRegister.empty()) Say("port register " + c.portRegister + " = " + core.Read(c.portRegister));
    Say("address register " + c.addressRegister + ", node address in " + core.NodeAddressRegister() + " = " +
        Printable(core.Read(core.NodeAddressRegister())));
    Say("control register " + c.controlRegister + " = " + core.Read(c.controlRegister));
    Say("watchpoint register " + c.watchpointRegister + ", breakpoint registers from " + c.breakpointBase +
        ", count " + std::to_string(c.breakpointCount));
}

void EchoWire(MeterCore& core)
{
    // Replaces any observer the core had. Each command is logged with one "->" line per reply
    // line, or "(no reply)", plus a note when the reply hangs up.
    core.observer = [](const std::string& command, const Reply& reply) {
        std::string text = "<- " + Printable(command);
        for (const std::string& line : reply.lines) text += "\n            -> " + Printable(line);
        if (reply.lines.empty()) text += "   (no reply)";
        if (reply.hangUp) text += "\n            connection dropped";
        Say(text);
    };
}

bool StartPty(MeterPty& pty)
{
    // On failure, only the message is printed; the caller decides whether to exit.
    if (!pty.Open()) {
        Say("no pseudo-terminal: " + pty.ErrorText().toStdString());
        return false;
    }
    Say("serial port on " + pty.SlavePath());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    SimOptions options;
    std::string error;
    // Bad arguments exit with 2 and the usage text on stderr. --help exits with 0, and a transport
    // that cannot start exits with 1.
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "meter-sim: %s\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", UsageText().c_str());
        return 0;
    }
    MeterCore core(options.config);
    // The fault switches are copied onto the core after construction; only the config goes to the
    // constructor.
    core.switches = options.switches;
    if (!options.quiet) EchoWire(core);
    DescribeLayout(core);

    // Constructed even without --tcp, so it lives in main's frame until app.exec returns.
    MeterTcpServer server(core);
    if (options.tcpPort >= 0) {
        if (!server.Listen(quint16(options.tcpPort))) {
            Say("cannot listen on 127.0.0.1:" + std::to_string(options.tcpPort) + ": " +
                server.ErrorText().toStdString());
            return 1;
        }
        // Prints the port actually bound, which differs from the option when --tcp 0 picked a free
        // one.
        Say("TCP/IP on 127.0.0.1:" + std::to_string(server.Port()));
    }
    MeterPty pty(core);
    if (options.pty) {
        if (!StartPty(pty)) return 1;
        // A dropped serial line comes back as a new terminal.
        QObject::connect(&pty, &MeterPty::HungUp, &pty, [&pty]() { StartPty(pty); });
    }
    return app.exec();
}
