// Speed of the command link: 5,000 reads through the real link engine of the main window to the
// simulated meter on 127.0.0.1, against the same 5,000 exchanges made by a minimal blocking socket
// client. The meter runs on a thread of its own, so both clients meet the same server.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "meterlink/MeterPort.h"
#include "meterlink/ReplyTimer.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/runtime/SysUtils.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"

namespace {

constexpr int kReads = 5000;
const char kCommand[] = "SR1000*";

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// An installation whose one compiler key matches the simulator's registers.
void WriteInstallation(const QTemporaryDir& dir)
{
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    WriteFile(dir.path() + "/config/symbols.txt", "1.0\r\n");
    std::string install;  // as the settings file writes a folder: every backslash doubled
    for (char c : ulmar::FolderText(dir.path().toStdString()))
        install += c == '\\' ? std::string("\\\\") : std::string(1, c);
    WriteFile(dir.path() + "/registry.reg",
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n"
              "\"Install\"=\"" + install + "\"\r\n\"path\"=\"" + install +
                  "\"\r\n\"Show Device Info\"=dword:00000000\r\n\"Compiler\"=\"Bench\"\r\n\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Bench]\r\n"
                  "\"CodeGen\"=dword:00000003\r\n\"Port\"=\"1001\"\r\n\"Address\"=\"1002\"\r\n\"secureRAM\"=\"1010\"\r\n"
                  "\"secureFlash\"=\"1009\"\r\n\"VersionMin\"=\"4.00\"\r\n\"VersionMax\"=\"5.00\"\r\n"
                  "\"Watchpoint\"=dword:000003f3\r\n\"Breakpoint\"=dword:000003fc\r\n\"BreakpointCount\"=dword:00000004\r\n"
                  "\"HelpFile\"=\"\"\r\n\"version\"=dword:000003e8\r\n\"symbols\"=\"symbols.txt\"\r\n"
                  "\"syntax\"=\"syntax.ini\"\r\n\"Template\"=\"templates.txt\"\r\n\"parameters\"=\"\"\r\n\r\n");
    qputenv("ULMAR_REGISTRY", (dir.path() + "/registry.reg").toLocal8Bit());
}

// The simulated meter, served from its own thread.
class MeterThread {
public:
    MeterThread()
    {
        thread.start();
        server = new ulmar::sim::MeterTcpServer(core);
        server->moveToThread(&thread);
        QMetaObject::invokeMethod(server, [this] { listening = server->Listen(0); }, Qt::BlockingQueuedConnection);
    }
    ~MeterThread()
    {
        QMetaObject::invokeMethod(server, [this] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    quint16 Port() const { return server->Port(); }

    ulmar::sim::MeterCore core;
    ulmar::sim::MeterTcpServer* server = nullptr;
    QThread thread;
    bool listening = false;
};

double EngineSeconds(ulmar::TMain& window, quint16 port)
{
    window.ApdComPort1->SetDeviceLayer(ulmar::dlWinsock);
    window.ApdComPort1->SetWsAddress("127.0.0.1");
    window.ApdComPort1->SetWsPort(ulmar::IntToStr(port));
    window.Timer1->SetOnTimer([&window] { window.TcpTimeOut(); });
    window.OnPortClick();
    if (!window.PortOpen()) return -1;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kReads; ++i) window.CommandQueue->Add(kCommand);
    window.WaitForQueue();
    const double seconds = clock.nsecsElapsed() / 1e9;
    window.OnPortClick();
    return seconds;
}

// One blocking round trip after the other: write the command, read up to CR LF.
double MinimalClientSeconds(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    std::string pending;
    char buffer[256];
    for (int i = 0; i < kReads; ++i) {
        if (::write(fd, kCommand, sizeof kCommand - 1) != static_cast<ssize_t>(sizeof kCommand - 1)) break;
        std::size_t end;
        while ((end = pending.find("\r\n")) == std::string::npos) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd);
                return -1;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
        }
        pending.erase(0, end + 2);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    ::close(fd);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ulmar::UlmarApplication app(argc, argv);
    ulmar::SetMessageAnswerer([](const ulmar::MessageRecord& box) {
        std::fprintf(stderr, "box: %s\n", box.Text.c_str());
        return static_cast<int>(ulmar::mrOk);
    });
    QTemporaryDir dir;
    WriteInstallation(dir);
    MeterThread meter;
    if (!meter.listening) {
        std::fprintf(stderr, "the simulated meter cannot listen on 127.0.0.1\n");
        return 1;
    }
    double engine = 0;
    {
        ulmar::TMain window;
        engine = EngineSeconds(window, meter.Port());
    }
    const double minimal = MinimalClientSeconds(meter.Port());
    if (engine <= 0 || minimal <= 0) {
        std::fprintf(stderr, "an exchange failed (engine %.3f s, minimal client %.3f s)\n", engine, minimal);
        return 1;
    }
    std::printf("%d reads of %s from the simulated meter on 127.0.0.1\n", kReads, kCommand);
    std::printf("  link engine     %8.3f s  %9.0f reads/s\n", engine, kReads / engine);
    std::printf("  minimal client  %8.3f s  %9.0f reads/s\n", minimal, kReads / minimal);
    std::printf("  engine time / minimal client time: %.2f (goal: 1.50 or less)\n", engine / minimal);
    return 0;
}
