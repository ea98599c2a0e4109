// The download's rate against the simulated meter on 127.0.0.1: registers written and verified
// per second by the real main window (F9), next to a minimal client that makes the same exchanges
// (a write, then a read of the same register, each waiting for its reply line) on a bare socket.
// The difference is what the workbench adds per register: the queue, the attribution, the
// verification and the window.
//
//   download_bench [registers]     (default 2000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSettings.h"
#include "meterlink/MeterPort.h"
#include "parsers/ParseCompiled.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace {

using namespace ulmar;

constexpr int DefaultRegisters = 2000;
constexpr int FirstRegister = 5000;

std::string RegistryText(const std::string& installFolder)
{
    return bench::SettingsKeyText(installFolder, "Bench") +
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Bench]\r\n"
           "\"CodeGen\"=dword:00000003\r\n\"Port\"=\"1001\"\r\n\"Address\"=\"1002\"\r\n\"secureRAM\"=\"1010\"\r\n"
           "\"secureFlash\"=\"1009\"\r\n\"VersionMin\"=\"4.00\"\r\n\"VersionMax\"=\"5.00\"\r\n"
           "\"Watchpoint\"=dword:000003f3\r\n\"Breakpoint\"=dword:000003fc\r\n\"BreakpointCount\"=dword:00000004\r\n"
           "\"HelpFile\"=\"\"\r\n\"version\"=dword:000003e8\r\n\"symbols\"=\"symbols.txt\"\r\n"
           "\"syntax\"=\"syntax.ini\"\r\n\"Template\"=\"templates.txt\"\r\n\"parameters\"=\"\"\r\n";
}

bool WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

std::string Value(int i)
{
    return std::to_string((i * 7919) % 65536);
}

// Seconds the real window takes for F9 with `registers` registers in the compiled image.
double WorkbenchSeconds(quint16 port, int registers)
{
    TMain main;
    main.ApdComPort1->SetDeviceLayer(dlWinsock);
    main.ApdComPort1->SetWsAddress("127.0.0.1");
    main.ApdComPort1->SetWsPort(std::to_string(port));
    main.OnPortClick();
    if (!main.PortOpen()) return -1;
    std::vector<TCompiledImage::value_type> entries;
    for (int i = 0; i < registers; ++i) entries.emplace_back(std::to_string(FirstRegister + i), Value(i));
    CompiledImage = TCompiledImage(std::move(entries));
    main.Compiled = true;
    QElapsedTimer clock;
    clock.start();
    main.DownloadMacroClick();
    const double seconds = clock.nsecsElapsed() / 1e9;
    main.ClosePort();
    return seconds;
}

// One exchange on a bare socket: the command out, then wait for its reply line.
bool Exchange(QTcpSocket& socket, const std::string& command, QByteArray& pending)
{
    socket.write(command.data(), static_cast<qint64>(command.size()));
    while (pending.indexOf("\r\n") < 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pending += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) return false;
    }
    pending.remove(0, pending.indexOf("\r\n") + 2);
    return true;
}

// Seconds a minimal client takes for the same writes and reads.
double MinimalClientSeconds(quint16 port, int registers)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer wait;
    wait.start();
    while (socket.state() != QAbstractSocket::ConnectedState && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (socket.state() != QAbstractSocket::ConnectedState) return -1;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < registers; ++i) {
        const std::string reg = std::to_string(FirstRegister + i);
        if (!Exchange(socket, "SW" + reg + "," + Value(i) + "*", pending)) return -1;
        if (!Exchange(socket, "SR" + reg + "*", pending)) return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    UlmarApplication app(argc, argv);
    const int registers = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRegisters;

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    const std::string registryPath = (dir.path() + QStringLiteral("/registry.reg")).toStdString();
    qputenv("ULMAR_REGISTRY", registryPath.c_str());
    if (!WriteFile(dir.path() + QStringLiteral("/config/symbols.txt"), "1.0\r\n") ||
        !WriteFile(QString::fromStdString(registryPath), RegistryText(FolderText(dir.path().toStdString())))) {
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
    const double workbench = WorkbenchSeconds(server.Port(), registers);
    const double minimal = MinimalClientSeconds(server.Port(), registers);
    if (workbench <= 0 || minimal <= 0) {
        std::fprintf(stderr, "the exchange with the simulator failed\n");
        return 1;
    }
    std::printf("download of %d registers (a write and a verified read each) against the simulator:\n", registers);
    std::printf("  workbench (F9)  %9.0f registers/s  (%.3f s)\n", registers / workbench, workbench);
    std::printf("  minimal client  %9.0f registers/s  (%.3f s)\n", registers / minimal, minimal);
    std::printf("  ratio           %9.2f\n", workbench / minimal);
    return 0;
}
