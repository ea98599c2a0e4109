#pragma once
// The real main window against the simulated meter, in this process: over TCP/IP on 127.0.0.1 or
// over a pseudo-terminal as the serial port. The simulator lives on this thread, so every wait of
// the link (and every WaitUntil here) lets it answer.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QTimerEvent>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Workbench.h"
#include "meterlink/MeterPort.h"
#include "meterlink/PortPicker.h"
#include "meterlink/ReplyMatcher.h"
#include "meterlink/ReplyTimer.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"
#include "simulator/MeterCore.h"
#include "simulator/MeterTransport.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar::test {

using Lines = std::vector<std::string>;

// The compiler key the link reads, matching the simulator's registers.
struct KeyOptions {
    std::string portRegister = "1001";
    std::string addressRegister = "1002";
    std::string versionMin = "4.00";
    std::string versionMax = "5.00";
    // "Device Info" values: name -> register.
    std::vector<std::pair<std::string, int>> deviceInfo;
};

inline std::string Dword(int value)
{
    char text[20];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(value));
    return text;
}

inline std::string CompilerKey(const KeyOptions& key)
{
    std::string lines = "\"CodeGen\"=dword:00000003\r\n\"Port\"=\"" + key.portRegister + "\"\r\n\"Address\"=\"" +
                        key.addressRegister + "\"\r\n\"secureRAM\"=\"1010\"\r\n\"secureFlash\"=\"1009\"\r\n" +
                        "\"VersionMin\"=\"" + key.versionMin + "\"\r\n\"VersionMax\"=\"" + key.versionMax + "\"\r\n" +
                        "\"Watchpoint\"=" + Dword(1011) + "\r\n\"Breakpoint\"=" + Dword(1020) +
                        "\r\n\"BreakpointCount\"=" + Dword(4) + "\r\n\"HelpFile\"=\"\"\r\n\"version\"=" + Dword(1000) +
                        "\r\n\"symbols\"=\"symbols.txt\"\r\n\"syntax\"=\"syntax.ini\"\r\n"
                        "\"Template\"=\"templates.txt\"\r\n\"parameters\"=\"\"\r\n";
    if (key.deviceInfo.empty()) return lines;
    lines += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test\\Device Info]\r\n";
    for (const auto& [name, reg] : key.deviceInfo) lines += "\"" + name + "\"=" + Dword(reg) + "\r\n";
    return lines;
}

// Lets a reply time-out end only once the simulated meter has had its turn. The meter lives on
// this thread, so a loaded machine could let the 100 ms serial time-out fall due before the meter
// read the command, or before the link read the reply. Before a tick is handled, everything
// ready to run does; a reply handled meanwhile spends the tick. Replies the meter holds back on
// purpose are timers not yet due, so their time-outs still come first.
class SettledTimeOuts : public QObject {
public:
    explicit SettledTimeOuts(ReplyTimer& timer) : Tick(timer.findChild<QTimer*>())
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~SettledTimeOuts() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!Tick || object != Tick || event->type() != QEvent::Timer) return false;
        if (Settling) return true;  // the tick being settled is handled after the settling
        const int id = static_cast<QTimerEvent*>(event)->timerId();
        Settling = true;
        for (int turn = 0; turn < 1000 && Tick && Tick->timerId() == id; ++turn)
            if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) break;
        Settling = false;
        return !Tick || Tick->timerId() != id;
    }

private:
    QPointer<QTimer> Tick;
    bool Settling = false;
};

class LinkTest : public ::testing::Test {
protected:
    ~LinkTest() override
    {
        timeOuts.reset();
        window.reset();
        SetPortPicker(nullptr);
    }

    // The main window on a fresh installation, and a meter with the given registers.
    void Start(sim::MeterConfig config = sim::MeterConfig(), const KeyOptions& key = KeyOptions())
    {
        // One installation at a time: a fixture's end restores the settings file of the one before.
        timeOuts.reset();
        window.reset();
        pty.reset();
        server.reset();
        fixture.reset();
        fixture = std::make_unique<WorkbenchFixture>(CompilerKey(key));
        core = std::make_unique<sim::MeterCore>(std::move(config));
        window = fixture->Start();
        timeOuts = std::make_unique<SettledTimeOuts>(*window->Timer1);
        fixture->Boxes.Clear();
    }

    // The TCP/IP transport chosen with the simulator as the peer (as the TCP/IP item and its
    // dialog leave it), the port not yet open.
    void ChooseTcp()
    {
        server = std::make_unique<sim::MeterTcpServer>(*core);
        ASSERT_TRUE(server->Listen(0));
        window->ApdComPort1->SetDeviceLayer(dlWinsock);
        window->ApdComPort1->SetWsAddress("127.0.0.1");
        window->ApdComPort1->SetWsPort(IntToStr(server->Port()));
        window->Timer1->SetOnTimer([this] { window->TcpTimeOut(); });
    }

    // The serial transport on the simulator's pseudo-terminal, picked when the port asks.
    void ChooseSerial()
    {
        pty = std::make_unique<sim::MeterPty>(*core);
        ASSERT_TRUE(pty->Open()) << pty->ErrorText().toStdString();
        const std::string path = pty->SlavePath();
        SetPortPicker([path] { return std::optional<std::string>(path); });
    }

    void OpenTcp()
    {
        ChooseTcp();
        window->OnPortClick();
        core->ClearLog();
    }

    void OpenSerial()
    {
        ChooseSerial();
        window->OnPortClick();
        core->ClearLog();
    }

    // Adds commands and waits until the queue is empty again.
    void Exchange(const Lines& commands)
    {
        for (const std::string& command : commands) window->CommandQueue->Add(command);
        window->WaitForQueue();
    }

    Lines Wire() const { return core->Log(); }
    Lines Queue() const { return window->CommandQueue->Strings(); }
    std::vector<std::string> BoxTexts() const { return fixture->Boxes.Texts(); }

    std::unique_ptr<WorkbenchFixture> fixture;
    std::unique_ptr<sim::MeterCore> core;
    std::unique_ptr<sim::MeterTcpServer> server;
    std::unique_ptr<sim::MeterPty> pty;
    std::unique_ptr<TMain> window;
    std::unique_ptr<SettledTimeOuts> timeOuts;
};

// Answers the boxes from a script after letting the event loop run for a while, as a user who
// reads the question first: replies that arrive meanwhile are handled inside the box.
class PatientAnswerer {
public:
    explicit PatientAnswerer(int pumpMilliseconds) : Pump(pumpMilliseconds)
    {
        SetMessageAnswerer([this](const MessageRecord& record) {
            Shown.push_back(record);
            if (OnShown) OnShown(record);
            PumpEvents(Pump);
            if (Script.empty()) return static_cast<int>(mrOk);
            const int answer = Script.front();
            Script.erase(Script.begin());
            return answer;
        });
    }
    ~PatientAnswerer() { SetMessageAnswerer(nullptr); }

    int Pump;
    std::vector<int> Script;
    std::vector<MessageRecord> Shown;
    std::function<void(const MessageRecord&)> OnShown;
};

}  // namespace ulmar::test
