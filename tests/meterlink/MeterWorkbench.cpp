#include "MeterWorkbench.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>

#include "meterlink/MeterPort.h"
#include "meterlink/MsgErasingMacro.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar::test {

MeterWorkbench::MeterWorkbench(sim::MeterConfig config, const std::string& extraKeyLines)
    : Core(std::move(config)), Bench(CompilerKey(extraKeyLines))
{
    Bench.InstallCompiler();
}

MeterWorkbench::~MeterWorkbench()
{
    // The window's port goes before the meter's line.
    Main.reset();
}

std::string MeterWorkbench::CompilerKey(const std::string& extraKeyLines)
{
    return "\"CodeGen\"=dword:00000003\r\n\"Port\"=\"1001\"\r\n\"Address\"=\"1002\"\r\n\"secureRAM\"=\"1010\"\r\n"
           "\"secureFlash\"=\"199\"\r\n\"VersionMin\"=\"4.00\"\r\n\"VersionMax\"=\"5.00\"\r\n"
           "\"Watchpoint\"=dword:000003f3\r\n\"Breakpoint\"=dword:000003fc\r\n\"BreakpointCount\"=dword:00000004\r\n"
           "\"HelpFile\"=\"\"\r\n\"version\"=dword:000003e8\r\n\"symbols\"=\"symbols.txt\"\r\n\"syntax\"=\"syntax.ini\"\r\n"
           "\"Template\"=\"templates.txt\"\r\n\"parameters\"=\"-x\"\r\n" +
           extraKeyLines;
}

TMain& MeterWorkbench::StartTcp()
{
    if (!Server.Listen(0)) ADD_FAILURE() << Server.ErrorText().toStdString();
    Main = Bench.Start();
    Main->ApdComPort1->SetDeviceLayer(dlWinsock);
    Main->ApdComPort1->SetWsAddress("127.0.0.1");
    Main->ApdComPort1->SetWsPort(IntToStr(Server.Port()));
    Main->TCPIP1->setChecked(true);
    return *Main;
}

TMain& MeterWorkbench::StartSerial()
{
    Pty = std::make_unique<sim::MeterPty>(Core);
    if (!Pty->Open()) ADD_FAILURE() << Pty->ErrorText().toStdString();
    Main = Bench.Start();
    Main->ApdComPort1->SetPortName(Pty->SlavePath());
    return *Main;
}

void MeterWorkbench::OpenPort()
{
    Main->Connect1->trigger();
}

void MeterWorkbench::Download()
{
    Main->DownloadAll1->trigger();
}

void MeterWorkbench::Compile(const std::string& cmp)
{
    Bench.Behave("compile.cmp", cmp);
    Main->Compile2->trigger();
}

QWidget* MeterWorkbench::ProgressWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TMsgErasing*>(window) && window->isVisible()) return window;
    return nullptr;
}

std::vector<std::string> MeterWorkbench::MemoLines() const
{
    std::vector<std::string> lines;
    for (const QString& line : Main->Memo1->toPlainText().split(QLatin1Char('\n'))) lines.push_back(FromQ(line));
    return lines;
}

void MeterWorkbench::ExpectCancelledDownload(const std::string& lastHeard) const
{
    const std::vector<std::string> wire = Wire();
    const std::vector<std::string> memo = MemoLines();
    const std::string finished = "Downloading of Macro finished.";
    ASSERT_FALSE(wire.empty());
    EXPECT_EQ(wire.back(), lastHeard);
    EXPECT_EQ(std::count(wire.begin(), wire.end(), "SW1010,0*"), 0) << "no final control write";
    EXPECT_FALSE(Main->PortOpen());
    EXPECT_FALSE(Main->MacroDownloaded);
    EXPECT_FALSE(Main->Verifying);
    EXPECT_EQ(Main->CommandQueue->Count(), 0);
    EXPECT_EQ(Main->StatusText(1), "Port closed.");
    EXPECT_NE(Main->StatusText(0), finished);
    EXPECT_EQ(std::count(memo.begin(), memo.end(), finished), 0);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(Main->ToolBar1->isVisibleTo(Main.get()));
}

}  // namespace ulmar::test
