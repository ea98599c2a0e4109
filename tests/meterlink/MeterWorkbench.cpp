/*
 * Drives the main window against a simulated meter reached either over TCP or through a
 * pseudo-terminal. Prepare writes the compiler's registry text, installs it and builds the meter
 * core; StartWindow then starts the window and puts SettledTimeOuts on its reply timer, and the
 * Start, Open and Ready helpers chain these steps with compiling and opening the port. Teardown
 * releases the filter, then the window, then the picker, so the window's port always goes before
 * the meter's line. The remaining helpers queue commands and wait for the queue to empty, answer
 * message boxes from a script, and build register images to check against the core.
 */
#include "MeterWorkbench.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <iterator>

#include "meterlink/MeterPort.h"
#include "meterlink/MsgErasingMacro.h"
#include "meterlink/PortPicker.h"
#include "parsers/MapClasses.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/MainGlobals.h"
#include "workbench/SymbolTree.h"

namespace ulmar::test {

std::string CompilerKey(const KeyOptions& key)
{
    // CRLF-separated registry values: fixed entries, with the key's port and address registers,
    // version bounds and extraLines spliced in.
    std::string lines = "\"CodeGen\"=dword:00000003\r\n\"Port\"=\"" + key.portRegister + "\"\r\n\"Address\"=\"" +
                        key.addressRegister + "\"\r\n\"secureRAM\"=\"1010\"\r\n\"secureFlash\"=\"1009\"\r\n" +
                        "\"VersionMin\"=\"" + key.versionMin + "\"\r\n\"VersionMax\"=\"" + key.versionMax + "\"\r\n" +
                        "\"Watchpoint\"=" + Dword(1011) + "\r\n\"Breakpoint\"=" + Dword(1020) +
                        "\r\n\"BreakpointCount\"=" + Dword(4) + "\r\n\"HelpFile\"=\"\"\r\n\"version\"=" + Dword(1000) +
                        "\r\n\"symbols\"=\"symbols.txt\"\r\n\"syntax\"=\"syntax.ini\"\r\n"
                        "\"Template\"=\"templates.txt\"\r\n\"parameters\"=\"-x\"\r\n" +
                        key.extraLines;
    // The Device Info section is appended only when deviceInfo has entries, one dword value for
    // each.
    if (key.deviceInfo.empty()) return lines;
    lines += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler\\Test\\Device Info]\r\n";
    for (const auto& [name, reg] : key.deviceInfo) lines += "\"" + name + "\"=" + Dword(reg) + "\r\n";
    return lines;
}

MeterWorkbench::MeterWorkbench(sim::MeterConfig config, const KeyOptions& key)
{
    Prepare(std::move(config), key);
}

// Tick is the reply timer's QTimer child; if there is none, the filter lets every event through.
SettledTimeOuts::SettledTimeOuts(ReplyTimer& timer) : Tick(timer.findChild<QTimer*>())
{
    QCoreApplication::instance()->installEventFilter(this);
}

SettledTimeOuts::~SettledTimeOuts() { QCoreApplication::instance()->removeEventFilter(this); }

bool SettledTimeOuts::eventFilter(QObject* object, QEvent* event)
{
    // Only timer events of Tick are handled; everything else passes unchanged.
    if (!Tick || object != Tick || event->type() != QEvent::Timer) return false;
    if (Settling) return true;  // the tick being settled is handled after the settling
    const int id = static_cast<QTimerEvent*>(event)->timerId();
    Settling = true;
    // Pumps other pending events while Tick still runs under the same id, stopping early once a
    // pass processes nothing; the 1000 turns bound the loop.
    for (int turn = 0; turn < 1000 && Tick && Tick->timerId() == id; ++turn)
        if (!QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents)) break;
    Settling = false;
    // If the pumped events stopped or restarted the timer, or it is gone, the tick is stale and is
    // swallowed. Otherwise it is delivered.
    return !Tick || Tick->timerId() != id;
}

MeterWorkbench::~MeterWorkbench()
{
    // The window's port goes before the meter's line.
    timeOuts.reset();
    window.reset();
    // Clears any picker set by ChooseSerial so a later test does not receive this pty's path.
    SetPortPicker(nullptr);
}

void MeterWorkbench::Prepare(sim::MeterConfig config, const KeyOptions& key)
{
    // One installation at a time: a fixture's end restores the settings file of the one before.
    timeOuts.reset();
    // The filter holds the window's timer, so it goes first; the window's port goes before the pty
    // and the server.
    window.reset();
    pty.reset();
    server.reset();
    core.reset();
    fixture.reset();
    // The previous fixture is already destroyed, so its restore of the settings file happens
    // before this installation.
    fixture = std::make_unique<WorkbenchFixture>(CompilerKey(key));
    fixture->InstallCompiler();
    core = std::make_unique<sim::MeterCore>(std::move(config));
}

void MeterWorkbench::StartWindow()
{
    window = fixture->Start();
    timeOuts = std::make_unique<SettledTimeOuts>(*window->Timer1);
}

void MeterWorkbench::Start(sim::MeterConfig config, const KeyOptions& key)
{
    Prepare(std::move(config), key);
    StartWindow();
    // Messages shown during start-up are cleared so tests count only their own.
    fixture->Boxes.Clear();
}

void MeterWorkbench::PointAtServer()
{
    server = std::make_unique<sim::MeterTcpServer>(*core);
    // A failure to listen is recorded, but setup carries on.
    if (!server->Listen(0)) ADD_FAILURE() << server->ErrorText().toStdString();
    window->ApdComPort1->SetDeviceLayer(dlWinsock);
    window->ApdComPort1->SetWsAddress("127.0.0.1");
    window->ApdComPort1->SetWsPort(IntToStr(server->Port()));
}

TMain& MeterWorkbench::StartTcp()
{
    StartWindow();
    ChooseTcp();
    return *window;
}

TMain& MeterWorkbench::StartSerial()
{
    pty = std::make_unique<sim::MeterPty>(*core);
    if (!pty->Open()) ADD_FAILURE() << pty->ErrorText().toStdString();
    StartWindow();
    // The path is set directly, so the first opening does not ask for a port.
    window->ApdComPort1->SetPortName(pty->SlavePath());
    return *window;
}

// The opening of the port sets the reply time-out's handler for the transport.
void MeterWorkbench::ChooseTcp()
{
    PointAtServer();
    window->TCPIP1->setChecked(true);
}

void MeterWorkbench::ChooseSerial()
{
    pty = std::make_unique<sim::MeterPty>(*core);
    ASSERT_TRUE(pty->Open()) << pty->ErrorText().toStdString();
    const std::string path = pty->SlavePath();
    // The picker returns the same path on every call. If the pty fails, the ASSERT returns early
    // and leaves the picker unchanged.
    SetPortPicker([path] { return std::optional<std::string>(path); });
}

void MeterWorkbench::OpenTcp()
{
    ChooseTcp();
    window->OnPortClick();
    // The log is cleared so it starts after the opening's own traffic.
    core->ClearLog();
}

void MeterWorkbench::OpenSerial()
{
    ChooseSerial();
    window->OnPortClick();
    core->ClearLog();
}

void MeterWorkbench::OpenPort()
{
    window->Connect1->trigger();
}

void MeterWorkbench::Download()
{
    window->DownloadAll1->trigger();
}

void MeterWorkbench::Compile(const std::string& cmp)
{
    fixture->Behave("compile.cmp", cmp);
    window->Compile2->trigger();
}

void MeterWorkbench::Ready(const std::string& cmp, Line line, bool open)
{
    if (line == Line::Serial) StartSerial();
    else StartTcp();
    if (!cmp.empty()) Compile(cmp);
    if (open) {
        OpenPort();
        // A port that fails to open ends the helper here, skipping the Clear and Mark below.
        ASSERT_TRUE(window->PortOpen());
    }
    fixture->Boxes.Clear();
    Mark();
}

void MeterWorkbench::Exchange(const Lines& commands)
{
    for (const std::string& command : commands) window->CommandQueue->Add(command);
    EXPECT_TRUE(Settle());
}

bool MeterWorkbench::Settle(int milliseconds)
{
    // Succeeds once the command queue is empty, and fails after the given time.
    return WaitUntil([this] { return window->CommandQueue->Count() == 0; }, milliseconds);
}

QWidget* MeterWorkbench::ProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TMsgErasing*>(widget) && widget->isVisible()) return widget;
    return nullptr;
}

const Lines MeterWorkbench::DebugMacroSource = {"start:", "a = 1", "b = 2", "c = 3", "d = 4", "e = 5", "", "end"};
const std::string MeterWorkbench::DebugMacroInfo = "BREAKPOINTS\r\n2 100\r\n3 104\r\n4 108\r\n5 112\r\n6 116\r\n";

void MeterWorkbench::DownloadDebugMacro()
{
    window->SetSourceLines(DebugMacroSource);
    fixture->Behave("debug.txt", DebugMacroInfo);
    Compile("100: 1\r\n");
    OpenPort();
    Download();
}

void MeterWorkbench::WatchRegisters(const Lines& registers)
{
    for (const std::string& reg : registers) {
        // Each register becomes a tree node that is selected and then dropped on the watch as if
        // dragged; AllOn1 switches the watches on afterwards.
        QTreeWidgetItem* node = AddNode(window->TreeView1, nullptr, reg,
                                        new TKelNodeData(reg, "Decimal", "", reg, "", 0, "", 0));
        window->TreeView1->setCurrentItem(node);
        window->WatchDropLabel(window->TreeView1);
    }
    window->AllOn1->trigger();
}

std::vector<std::string> MeterWorkbench::MemoLines() const
{
    std::vector<std::string> lines;
    // Splitting on '\n' leaves an empty last element when the memo ends with a newline.
    for (const QString& line : window->Memo1->toPlainText().split(QLatin1Char('\n'))) lines.push_back(FromQ(line));
    return lines;
}

void MeterWorkbench::SendUnasked(const std::string& bytes)
{
    const QByteArray data = QByteArray::fromStdString(bytes);
    // The pty is used when it is open, otherwise the server; with neither, nothing is sent.
    if (pty && pty->IsOpen()) pty->SendUnasked(data);
    else if (server) server->SendUnasked(data);
}

void MeterWorkbench::TimeOutSoon()
{
    TMain* main = window.get();
    // The interval changes on the next pass of the event loop, that is, inside whatever wait the
    // test enters next.
    QTimer::singleShot(0, main, [main] { main->Timer1->SetInterval(50); });
}

void MeterWorkbench::ExpectCancelledDownload(const std::string& lastHeard) const
{
    const std::vector<std::string> wire = Wire();
    const std::vector<std::string> memo = MemoLines();
    const std::string finished = "Downloading of Macro finished.";
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back(), lastHeard);
    // A cancelled download must not have sent the final control write.
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "SW1010,0*"), 0) << "no final control write";
    EXPECT_FALSE(window->PortOpen());
    EXPECT_FALSE(window->MacroDownloaded);
    EXPECT_FALSE(window->Verifying);
    EXPECT_EQ(window->CommandQueue->Count(), 0);
    EXPECT_EQ(window->StatusText(1), "Port closed.");
    EXPECT_NE(window->StatusText(0), finished);
    EXPECT_EQ(std::count(memo.begin(), memo.end(), finished), 0);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(window->ToolBar1->isVisibleTo(window.get()));
}

Rescue::Rescue(std::function<void()> act, int milliseconds)
{
    timer.setSingleShot(true);
    // fired is set before act runs, so it stays true even if act throws or blocks.
    QObject::connect(&timer, &QTimer::timeout, [this, act] {
        fired = true;
        act();
    });
    timer.start(milliseconds);
}

PatientAnswerer::PatientAnswerer(int pumpMilliseconds) : Pump(pumpMilliseconds)
{
    // Records each message and calls OnShown, then pumps events for Pump ms before answering with
    // the next scripted value, or with mrOk once the script is empty.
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

PatientAnswerer::~PatientAnswerer()
{
    SetMessageAnswerer(nullptr);
}

Image::Image(int count)
{
    // Register 2000+i holds 58167-7i; for count 3 that is 2000:58167, 2001:58160 and 2002:58153.
    for (int i = 0; i < count; ++i) values.emplace_back(std::to_string(2000 + i), std::to_string(58167 - 7 * i));
}

std::string Image::Cmp() const
{
    std::string text;
    for (const auto& [reg, value] : values) text += reg + ": " + value + "\r\n";
    return text;
}

std::string Image::Command(int n) const
{
    // An even n writes register n/2 and an odd n reads it back; for example, n=3 gives "SR2001*".
    const auto& [reg, value] = values[static_cast<std::size_t>(n / 2)];
    return n % 2 == 0 ? "SW" + reg + "," + value + "*" : "SR" + reg + "*";
}

Lines Differences(const sim::MeterCore& core, const Image& image)
{
    Lines wrong;
    // Lists each register whose value in the core differs from the image, as "reg=actual".
    for (const auto& [reg, value] : image.values)
        if (core.Read(reg) != value) wrong.push_back(reg + "=" + core.Read(reg));
    return wrong;
}

Lines Warnings(const Lines& memo)
{
    Lines warnings;
    // Keeps the lines that begin with "Warning".
    std::copy_if(memo.begin(), memo.end(), std::back_inserter(warnings),
                 [](const std::string& line) { return line.rfind("Warning", 0) == 0; });
    return warnings;
}

}  // namespace ulmar::test
