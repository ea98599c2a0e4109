// Construction of the main window, application activation and the close sequence.
#include <QActionGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>

#include "meterlink/LinkTexts.h"
#include "meterlink/MeterPort.h"
#include "meterlink/PortPicker.h"
#include "meterlink/ReplyMatcher.h"
#include "meterlink/ReplyTimer.h"
#include "meterlink/WatchColumns.h"
#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseCommands.h"
#include "platform/Application.h"
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "workbench/Main.h"
#include "meterlink/MsgDeviceInfo.h"
#include "workbench/MainGlobals.h"
#include "workbench/StatusDisplay.h"
#include "workbench/MainTexts.h"
#include "workbench/MsgSplashKelmora.h"
#include "workbench/SourceTexts.h"
#include "workbench/SymbolTree.h"

namespace ulmar {

namespace {

// On 64-bit Windows a 32-bit installer's settings live under WOW6432Node: an export of that key
// serves as the settings key when the plain one is absent, and nothing has to be created then.
std::string ChooseSettingsKey(TRegistry& registry)
{
    if (!registry.KeyExists(texts::RegistryKey) && registry.KeyExists(texts::RegistryKeyWow6432))
        return texts::RegistryKeyWow6432;
    return texts::RegistryKey;
}

}  // namespace

TMain::TMain(QWidget* owner) : QMainWindow(owner)
{
    ulmar::Main = this;
    setupUi(this);
    CompleteFormLayout();

    CaptionPrefix = texts::CaptionPrefix;
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) FormActivate();
    });
    // The window keeps its design size whatever the screen density: Qt's device-independent
    // pixels already undo the scaling the original had to reverse by hand.
    setWindowState(Qt::WindowMaximized);

    Registry = std::make_unique<TRegistry>();
    Registry->RootKey = HKEY_LOCAL_MACHINE;
    RegistryKey = ChooseSettingsKey(*Registry);
    Registry->OpenKey(RegistryKey, true);
    ReadSettingsKey();
    AddHelpMenuItem(HelpFile());
    BreakPoints = std::make_unique<TKelBreakPoints>();
    BuildCompilerMenu();
    SetLinkDefaults();

    CommandQueue = std::make_unique<TStringList>();
    CommandParser = std::make_unique<TKelParseCommand>();
    CommandQueue->OnChange = [this] { CommandQueueChange(); };

    LinkBusy = false;
    LinkIdle = true;
    Verifying = false;
    Timer1->SetInterval(5000);
    Status->SetMaximum(100);
    Status->Show();
    SetUpToolBar();
    SetUpWatchGrid();
    OpenDialog1.Filter = texts::OpenFilter;
    OpenDialog1.DefaultExt = texts::DefaultExt;
    SaveDialog1.Filter = texts::SourceFilter;
    SaveDialog1.DefaultExt = texts::DefaultExt;

    SymbolsVersion.clear();
    SourceBaseName = "new";
    Modified = Compiled = HasFileName = MacroLocked = MacroHalted = false;
    FlashButton = ToolButton1;

    LoadCompilerSettings();
    TSplash::KeepPainted();
    LoadSymbols(InstallFile(texts::ConfigFolder + SymbolsFileName));
    TSplash::KeepPainted();
    setVisible(true);
    OpenCommandLineFile();

    if (Splash) Splash->CloseSplash();
    SynEdit->update();
    EnableControls(true);
}

TMain::~TMain()
{
    // The trees' nodes hold shares of the symbol records: release them with the nodes.
    UserSymbolsNode = nullptr;
    ClearTrees({TreeView1, TreeView2});
    if (ulmar::Main == this) ulmar::Main = nullptr;
    // The device-information window goes with this window, as its child.
    if (FrmDeviceInfo && FrmDeviceInfo->parent() == this) FrmDeviceInfo = nullptr;
    // The link state and the compiler's settings go with the window that used them: a later
    // window in the same process (as the tests make them) must not talk to its meter with the
    // node address or the control value of an earlier one.
    InitMainUnitGlobals();
}

void TMain::ReadSettingsKey()
{
    SourceDir = Registry->ReadString(texts::ValuePath);
    InstallDir = Registry->ReadString(texts::ValueInstall);
    InstallationText = Registry->ReadString(texts::ValueInstallation);
    SetHelpFile(Registry->ReadString(texts::ValueHelpFile));
    ShowDeviceInfo = Registry->ReadBool(texts::ValueShowDeviceInfo);
    CompilerName = Registry->ReadString(texts::ValueCompiler);
}

// One radio item per compiler key, in the order the registry lists them; the selected one checked.
void TMain::BuildCompilerMenu()
{
    const std::vector<std::string> names = Registry->GetKeyNames();
    Registry->CloseKey();
    for (const std::string& name : names) {
        auto* item = new QAction(SettingToQ(name), Compile1);
        item->setCheckable(true);
        item->setProperty("HelpContext", Compile1->property("helpContext"));
        CompilerGroup->addAction(item);
        item->setChecked(name == CompilerName);
        connect(item, &QAction::triggered, this, [this, item] { OnClickChangeCompiler(item); });
        Compile1->addAction(item);
    }
}

void TMain::SetLinkDefaults()
{
    // (The port keeps no log of its own to switch off.)
    ApdComPort1->SetBaud(9600);
    ApdComPort1->SetParity(pNone);
    ApdDataPacket1->SetEndString(texts::ReplyEnd);
    SetShowPortsInUse(false);
}

void TMain::SetUpToolBar()
{
    SetImageIndex(ToolButton1, 0);
    SetImageIndex(ToolButton2, 1);
    SetImageIndex(ToolButton3, 2);
    SetImageIndex(ToolButton5, 3);
    SetImageIndex(ToolButton6, 4);
    SetImageIndex(ToolButton7, 5);
    ToolButton7->setText(texts::DownloadButton);
    SetImageIndex(ToolButton12, 8);
    ToolButton12->setText(texts::OpenPortButton);
    SetImageIndex(ToolButton14, 10);
    SetImageIndex(ToolButton10, -1);
    ToolButton10->setEnabled(false);
    const bool compilerPresent = FileExists(InstallFile(texts::CompilerExe));
    ToolButton6->setEnabled(compilerPresent);
    ToolButton6->setText(texts::CompileButton);
    Compile1->setEnabled(compilerPresent);
}

void TMain::SetUpWatchGrid()
{
    for (int column = 0; column < 5; ++column)
        StringGrid1->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::fromLatin1(texts::WatchHeader[column])));
    StartWatchColumns(*StringGrid1);
    WatchCount = 1;
}

// The words of the command line form one file name (a name with blanks arrives as several words).
void TMain::OpenCommandLineFile()
{
    if (ParamCount() == 0) {
        NewFile();
        return;
    }
    std::string name;
    for (int i = 1; i <= ParamCount(); ++i) name += (i > 1 ? " " : "") + ParamStr(i);
    // A relative name means the folder the program was started in, not wherever it is later.
    // The words are the file system's bytes, whatever letters they hold.
    std::string path;
    const QString native = QFileInfo(QFile::decodeName(QByteArray::fromStdString(name))).absoluteFilePath();
    if (TakeNativePath(native, path) && FileExists(path)) {
        SetSourceFileName(path);
        LoadSourceFile(path);
        // Typed keys go into the source, as after a new file (the window shows before this).
        SynEdit->setFocus();
    } else {
        NewFile();
    }
}

void TMain::FormActivate()
{
    FollowClipboard();
}

void TMain::closeEvent(QCloseEvent* event)
{
    // A closing of the port under way clears the breakpoints in the meter and waits for them:
    // the window closes once it has ended, rather than clearing them again in a wait inside it.
    if (Waits.ClosingPort()) {
        event->ignore();
        Waits.WhenClosed([this] {
            QTimer::singleShot(0, this, [this] {
                if (!UlmarApplication::Terminated()) close();
            });
        });
        return;
    }
    // A failure here (a save that could not be written) must keep the window, and its text, open.
    bool close = false;
    try {
        close = OnClose();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    if (close) {
        event->accept();
        // Closing the main window ends the application: windows that wait (the progress window
        // of a transfer) see it and close themselves.
        UlmarApplication::Terminate();
    } else {
        event->ignore();
    }
}

bool TMain::OnClose()
{
    ClosePort();
    if (!CheckSaveAndClearBreakpoints()) return false;
    ClearTrees({TreeView1, TreeView2});
    return true;
}

void TMain::Exit1Click()
{
    close();
}

}  // namespace ulmar
