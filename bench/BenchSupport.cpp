/*
 * Helpers for the link benchmarks. PrepareWorkbench gives a temporary installation and a message
 * answerer, and UseSimulator, UsePacedLine and ChoosePacedLine aim the window's port at a peer.
 * MinimalClient times bare exchanges, and Summarise with Describe turns several rounds into a
 * median and a range. Open on a PacedLine makes a pseudo-terminal and starts Worker on Serve.
 * Serve reads the master end, cuts the bytes into commands with Framer, and Answer holds each
 * reply back until the modelled line would have finished sending it.
 */
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTcpSocket>
#include <QSerialPort>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Fixtures.h"
#include "MeterWorkbench.h"
#include "meterlink/MeterPort.h"
#include "platform/Dialogs.h"
#include "workbench/Main.h"

namespace ulmar::bench {

namespace {

std::int64_t NowNs()
{
    // steady_clock, so a change of the wall clock cannot bend a measured span.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sleeps most of the way and spins the rest: a sleep alone overshoots by more than a byte's time.
void WaitUntil(std::int64_t dueNs)
{
    // The 200 µs margin is spun: a due time 1 ms away sleeps 0.8 ms, then spins. A due time
    // already past skips the sleep, and the loop ends at once.
    constexpr std::int64_t spinNs = 200'000;
    const std::int64_t sleepNs = dueNs - NowNs() - spinNs;
    if (sleepNs > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(sleepNs));
    while (NowNs() < dueNs) {
    }
}

}  // namespace

std::unique_ptr<test::TempInstallation> PrepareWorkbench()
{
    auto install = std::make_unique<test::TempInstallation>();
    install->WriteFile("config/symbols.txt", "1.0\r\n");
    // The "Test" compiler section goes after the default settings, with its values from
    // test::CompilerKey given no arguments.
    install->WriteSettings(install->DefaultSettings("Test"),
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test]\r\n" + test::CompilerKey({}));
    SetMessageAnswerer([](const MessageRecord& box) {
        std::fprintf(stderr, "box: %s\n", box.Text.c_str());
        return static_cast<int>(mrNo);
    });
    return install;
}

void UseSimulator(TMain& window, quint16 port)
{
    window.ApdComPort1->SetDeviceLayer(dlWinsock);
    window.ApdComPort1->SetWsAddress("127.0.0.1");
    window.ApdComPort1->SetWsPort(std::to_string(port));
}

// Takes the values by value because it sorts them in place. {3,1,2,4} sorts to {1,2,3,4}; n is
// even, so the median is (2+3)/2 = 2.5, low 1, high 4. An empty list gives all zeros.
Figures Summarise(std::vector<double> values)
{
    Figures figures;
    if (values.empty()) return figures;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    figures.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    figures.low = values.front();
    figures.high = values.back();
    return figures;
}

std::string Describe(const Figures& figures, const char* format)
{
    // snprintf cuts off any text longer than 63 characters.
    char median[64], low[64], high[64];
    std::snprintf(median, sizeof median, format, figures.median);
    std::snprintf(low, sizeof low, format, figures.low);
    std::snprintf(high, sizeof high, format, figures.high);
    return std::string(median) + " (" + low + " - " + high + ")";
}

void Settle()
{
    // Events handled in one pass can post more, which the next pass picks up.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// ---------------------------------------------------------------- minimal client

bool MinimalClient::Exchange(const std::string& command)
{
    // A partial write counts as a failed exchange.
    if (Device.write(command.data(), static_cast<qint64>(command.size())) != static_cast<qint64>(command.size()))
        return false;
    // Pushes the command out to the system now instead of on a later turn of the event loop.
    if (auto* socket = qobject_cast<QTcpSocket*>(&Device)) socket->flush();
    else if (auto* serial = qobject_cast<QSerialPort*>(&Device)) serial->flush();
    const auto* socket = qobject_cast<QAbstractSocket*>(&Device);
    std::size_t end;
    // A reply ends at CR LF, and bytes beyond it stay for the next exchange. With Pending
    // "4.10\r\n1", end is 4, six bytes go, and "1" is left.
    while ((end = Pending.find("\r\n")) == std::string::npos) {
        // A socket whose peer has gone stays open as a device, but no more reply will come.
        if (!Device.isOpen() || (socket && socket->state() != QAbstractSocket::ConnectedState)) return false;
        // Blocks until an event arrives, the same way the workbench waits for its port.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QByteArray data = Device.readAll();
        Pending.append(data.constData(), static_cast<std::size_t>(data.size()));
    }
    Pending.erase(0, end + 2);
    return true;
}

namespace {

// Settle runs before the clock starts, so events left over from earlier are not timed. Returns -1
// as soon as one exchange fails.
double MinimalSeconds(QIODevice& device, const std::vector<std::string>& commands)
{
    MinimalClient client(device);
    Settle();
    QElapsedTimer clock;
    clock.start();
    for (const std::string& command : commands)
        if (!client.Exchange(command)) return -1;
    Settle();  // as the workbench's figure ends
    return clock.nsecsElapsed() / 1e9;
}

}  // namespace

double MinimalTcpSeconds(quint16 port, const std::vector<std::string>& commands)
{
    QTcpSocket socket;
    // Turns off Nagle's delay, so each short command goes out at once.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer wait;
    wait.start();
    // Waits up to 5 s for the connection, handling events in 10 ms slices.
    while (socket.state() != QAbstractSocket::ConnectedState && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (socket.state() != QAbstractSocket::ConnectedState) return -1;
    return MinimalSeconds(socket, commands);
}

double MinimalSerialSeconds(const std::string& device, int baud, const std::vector<std::string>& commands)
{
    QSerialPort serial(QString::fromStdString(device));
    serial.setBaudRate(baud);
    // Only the baud rate is set; every other line setting is QSerialPort's default.
    if (!serial.open(QIODevice::ReadWrite)) return -1;
    return MinimalSeconds(serial, commands);
}

// ---------------------------------------------------------------- paced line

PacedLine::PacedLine(int baud) : ByteNs(10'000'000'000LL / baud) {}

PacedLine::~PacedLine()
{
    // Stop is set before the join so Serve's loop ends, and the thread is joined before the
    // descriptors it reads close.
    Stop = true;
    if (Worker.joinable()) Worker.join();
    if (Slave >= 0) ::close(Slave);
    if (Master >= 0) ::close(Master);
}

bool PacedLine::Open()
{
    // posix_openpt, grantpt and unlockpt in that order make the slave end usable.
    Master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0) {
        Error = "no pseudo-terminal";
        return false;
    }
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    Path = ::ptsname(Master);
    // Kept open here, so the line stays up between the client's sessions; raw, so nothing is
    // echoed or translated.
    Slave = ::open(Path.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    if (Slave < 0 || ::tcgetattr(Slave, &raw) != 0) {
        Error = "cannot open " + Path;
        return false;
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(Slave, TCSANOW, &raw);
    // The thread starts only after both ends are set up, as Serve reads Master from its first
    // pass.
    Worker = std::thread([this] { Serve(); });
    return true;
}

void PacedLine::Serve()
{
    std::int64_t heardUpTo = 0;  // when the meter's receiving side has taken in all it was sent
    char buffer[4096];
    // The line never sleeps: it looks for bytes over and over, so the moment a command is heard
    // does not depend on how soon the machine wakes a sleeping thread, which would swing each
    // round by more than the two clients differ.
    while (!Stop) {
        // Master is non-blocking, so a read with no data returns at once and the loop goes round
        // again.
        const ssize_t n = ::read(Master, buffer, sizeof buffer);
        if (n <= 0) continue;
        // An idle line counts from now, a busy one from when the earlier bytes end. At 115200 baud
        // ByteNs is 86805, so a 6-byte command read at t is heard at t + 520830 ns.
        heardUpTo = std::max(heardUpTo, NowNs()) + n * ByteNs;
        // A read can hold part of a command or several; each complete one is answered with the
        // same heard time.
        for (const std::string& command : Framer.Feed(std::string(buffer, static_cast<std::size_t>(n))))
            Answer(command, heardUpTo);
    }
}

void PacedLine::Answer(const std::string& command, std::int64_t heardAt)
{
    std::string bytes;
    // An empty reply sends nothing and leaves LineFreeAt as it was.
    for (const std::string& line : Meter.Handle(command).lines) bytes += line + "\r\n";
    if (bytes.empty()) return;
    // A reply starts once its command is heard and the earlier reply has left, then takes ByteNs
    // for each of its bytes.
    LineFreeAt = std::max(LineFreeAt, heardAt) + static_cast<std::int64_t>(bytes.size()) * ByteNs;
    // The whole reply is written at the moment its last byte would have left, so it reaches the
    // client complete.
    WaitUntil(LineFreeAt);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(Master, bytes.data() + done, bytes.size() - done);
        // On a failed write the rest of the reply is not sent.
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

bool UsePacedLine(TMain& window, PacedLine& line)
{
    if (!line.Open()) {
        std::fprintf(stderr, "no paced line: %s\n", line.ErrorText().c_str());
        return false;
    }
    // Switches to the serial transport first, then sets the speed.
    window.OnClickSerial();
    window.ApdComPort1->SetBaud(PacedBaud);
    return true;
}

void ChoosePacedLine(TMain& window, const PacedLine& line)
{
    window.ApdComPort1->SetPortName(line.SlavePath());
}

}  // namespace ulmar::bench
