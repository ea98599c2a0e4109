#pragma once
// The main window. One class, whose operations live in one source file per concern:
//   workbench/MainStartup.cpp     construction, activation, close
//   workbench/MainForm.cpp        the parts of the form built in code, event bindings, tool bar helpers
//   workbench/MainSettings.cpp    compiler selection and per-compiler settings
//   workbench/MainCompile.cpp     the compile pipeline
//   workbench/MainSourceFiles.cpp new, open, save and the editor state
//   workbench/MainHelp.cpp        help-menu items
//   workbench/MainSymbols.cpp     symbol trees and templates
//   meterlink/MainLink.cpp        the command queue and reply handling
//   meterlink/MainConnection.cpp  opening and closing the port, enabling of the controls

#include <QMainWindow>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "meterlink/LinkWaits.h"
#include "platform/FileDialogs.h"
#include "platform/FileVersion.h"
#include "platform/StringList.h"
#include "ui_Main.h"

class QActionGroup;
class QTimer;
class QToolButton;
class QAbstractButton;
class QLabel;

namespace ulmar {

class ChildIndex;
class TRegistry;
class MeterPort;
class ReplyMatcher;
class StepKeeper;
class ReplyTimer;
class SyntaxHighlighter;
class TKelParseTreeNodes;
class TFindDialog;
struct ProcessOutcome;
class StatusDisplay;
class DownloadImage;

class TMain : public QMainWindow, public Ui::TMain {
    Q_OBJECT
public:
    explicit TMain(QWidget* owner = nullptr);
    ~TMain() override;

    // --- Start-up and close ---
    void FormActivate();
    void FollowClipboard();
    // The close sequence; false when the window must stay open (a wanted save did not happen).
    bool OnClose();
    void Exit1Click();

    // --- Compiler selection and per-compiler settings ---
    void LoadCompilerSettings();
    // Opens the settings key afresh from the root, without creating it.
    bool OpenSettingsKey();
    void WriteCompilerOption(const char* name, bool value);
    void OnClickChangeCompiler(QAction* sender);

    // --- Source files and editor state ---
    void SourceChange();
    void NewFile();
    void Open1Click();
    void SaveAsClick();
    void SaveClick();
    void SetSourceFileName(const std::string& path);
    void LoadSourceFile(const std::string& path);
    bool CheckSaveAndClearBreakpoints();
    bool ClearingRefused();
    bool AcceptLostCharacters();
    void ShowCaption(const std::string& fileName);
    void ShowStatusPath(const char* label, const std::string& path);
    std::vector<std::string> SourceLines() const;
    QString EditorText() const;
    void SetSourceLines(const std::vector<std::string>& lines);
    void SetEditorText(const std::string& utf8);

    // --- Compile pipeline ---
    void Compile1Click();
    ProcessOutcome RunCompiler(const std::string& parameters);
    ProcessOutcome RunBin2Hex(const std::string& parameters);
    void ClearCompiledData();

    // --- Editor commands (MainEditor.cpp) ---
    enum TSearchOption : unsigned {
        ssoMatchCase = 0x01, ssoWholeWord = 0x02, ssoBackwards = 0x04, ssoReplace = 0x20, ssoReplaceAll = 0x40
    };
    void Undo1Click();
    void Cut1Click();
    void Copy1Click();
    void MemoPaste();
    void OnClickInsertTemplate(QAction* item);
    void TreeView1DblClick(QTreeWidget* tree);
    void Find1Click();
    void FindDialog1Find();
    void Replace1Click();
    void ReplaceDialog1Find();
    void ReplaceDialog1Replace();
    int SearchReplace(const std::string& search, const std::string& replacement, unsigned options);
    void DoubleClickErrorLine();
    void Print();
    void PrintSetup();
    void OnResize();
    int CaretLine() const;
    int CaretColumn() const;
    void SetCaret(int line, int column);
    void ButtonDown(QToolButton* button);
    void HideHint();
    void GotoLineAndCenter(int line);
    void SetMemoLines(const std::vector<std::string>& lines);

    // --- Symbol trees, templates and help ---
    void LoadSymbols(const std::string& path);
    QTreeWidgetItem* FindChildNode(ChildIndex& children, QTreeWidgetItem* node, const std::string& text);
    void LoadDebugInfo(const std::string& path);
    void LoadTemplates(const std::string& path);
    void RemoveUserSymbols();
    void AddUserSymbol(const std::string& line);
    void AddHelpMenuItem(const std::string& file);
    void RemoveHelpMenuItem(const std::string& file);
    void OnClickHelp(QAction* sender);
    void ShowHelp(const std::string& file, unsigned command, const std::string& key);
    void WhatsThis1Click();
    void TreeView1ContextPopup(QTreeWidget* tree, const QPoint& position);

    // --- Meter link: command queue, replies, time-outs (meterlink/MainLink.cpp), connection and
    // enabling (meterlink/MainConnection.cpp) ---
    void CommandQueueChange();
    // Waits until the commands queued so far have been answered.
    void WaitForQueue();
    // The same, unless this runs inside another wait, which keeps the link going anyway.
    void WaitUnlessInsideWait();
    // An operation that waits for its replies cannot start now: the user is told so. False when
    // it may start.
    bool RefusedWhileWaiting();
    LinkWaits Waits;
    bool PortOpen() const;
    void BindLinkEvents();
    // The port, its reply matcher and the reply time-out, made with the form.
    void BuildLinkComponents();
    // The matcher's reply events: identification until a version is accepted, then dispatch.
    void IDMeter(const std::string& reply);
    void AckWritten(const std::string& reply);
    // Timer1's events: the serial hunt, or the TCP/IP question.
    void SerialTimeOut();
    void TcpTimeOut();
    void OnPortClick();
    void OpenPort();
    void OnClickSerial();
    void OnClickTCP();
    void SetupTcpIp();
    void DeviceInfoClick();
    // Hand-offs of the reply dispatch: the watch grid (MainWatch.cpp) and the execution line
    // (MainBreakpoints.cpp).
    int FindWatchRow(const std::string& reg);
    void UpdateWatchRow(int row, const std::string& reply);
    void WatchWaits(int row);
    bool ExecutionAddressReply(const std::string& reply);
    // The link's own steps.
    void SendHead();
    void SendFailed();
    bool ResendOutstanding(unsigned sent);
    void BeginReply();
    bool DispatchNumericRead(const std::string& reg, const std::string& reply);
    void DecodeControlReply(int value);
    void AcceptVersion(const std::string& version);
    void RefuseVersion();
    void VersionReadAgain(const std::string& read);
    void EndIdentification(const std::string& message);
    void GiveUpLink();
    bool Reconnected();
    void SerialLineLost();
    // Closed by ClosePort (or a failed opening) and not opened since: nothing queued is sent.
    bool LinkClosed() const;
    void AbandonStalledCommand();
    void AbandonOutstanding();
    void KeepWhatClosingSends(const std::set<std::string>& polls);
    bool ClosingGivesUp();
    void ClearBreakpointRegisters();
    bool ReinitOutstanding() const;
    void ReadDeviceInformation();
    void RollBackOpening();
    void SetConnectCaption(const char* caption, int image);
    // Keeping the replies in step with the commands (meterlink/MainLinkStep.cpp).
    void ListenWith(void (TMain::*handler)(const std::string&));
    bool LineInStep(const std::string& line);
    void SettleLine();
    void SendWriteAgain();
    void LineFellQuiet();
    void NoteStrayLine();
    void MeterKeepsPrinting();
    void ReportLinkError(const std::string& message);
    MeterPort* ApdComPort1 = nullptr;
    ReplyMatcher* ApdDataPacket1 = nullptr;
    StepKeeper* Step = nullptr;
    // A version was accepted on this connection: the reply event is AckWritten.
    bool LinkConnected = false;
    // Moves on with every command sent from the head of the queue and with every closing of the
    // port (a re-send keeps it), so a time-out handler can tell whether the command it timed out
    // is still the one outstanding.
    unsigned SendSerial = 0;

    // --- Download and verify (meterlink/MainDownload.cpp), macro control
    // (meterlink/MainMacroControl.cpp) ---
    void BindMacroEvents();
    void DownloadMacroClick();
    // One read-back of the transfer (the register as the command named it, the reply line).
    void VerifyDownload(const std::string& reg, const std::string& reply);
    // The tolerant comparison of a read-back with the value written.
    static bool DataMatches(const std::string& expected, const std::string& received);
    void ToggleMacro();
    void SingleStepClick();
    void LockMacroClick();
    void EraseMacroSpace();
    void SendEraseCommand(const std::string& command);
    void HandleLockedMacro();
    void OnClickOEMMode();
    void AlwaysLockMacro1Click();
    // Queues a write of the control register and its read-back.
    // The control value a control write sets or clears bits of: what the meter will hold once the
    // control writes queued so far have gone out.
    int ControlBase() const;
    void QueueControlWrite(int value);
    // Processes window messages until the queue is empty or `progress` is no longer visible.
    void WaitForQueueOrClose(const QWidget* progress);
    // The image of the download under way (none outside a download): what it writes and verifies.
    DownloadImage* Downloading = nullptr;

    // --- Watch window (meterlink/MainWatch.cpp) ---
    void SetAllWatches(bool on);
    // The read commands of the polled registers: the watch rows', the control register's and the
    // execution address's.
    std::set<std::string> PollCommands();
    void EnableControls(bool enable);
    void ClosePort();

    // --- Breakpoints and the execution line (meterlink/MainBreakpoints.cpp), watch window
    // (meterlink/MainWatch.cpp) ---
    // The gutter, the editor's paint and the watch grid's events; called from BindLinkEvents.
    void BindDebugEvents();
    void BindWatchEvents();
    // A click in the gutter on a source line (counted from 1).
    void SynMemo1GutterClick(int line);
    void SynEditPaint();
    // The execution line's source line: 0 when ExecMark is none or a mark on no line.
    int ExecMarkLine() const;
    // The background of the caret's line; clNone gives it no colour of its own.
    void SetActiveLineColor(int color);
    int ActiveLineColor = 0x1FFFFFFF;
    // The watch grid in the rows of the system: row 0 is the header, rows 1 to 31 hold watches.
    // Table row 0 stands hidden for the header row, whose cells read as the header's texts.
    std::string WatchCell(int column, int row) const;
    void SetWatchCell(int column, int row, const std::string& text);
    // The current row; 0 (the header row) when no row is current.
    int WatchRow() const;
    void SetWatchRow(int row);
    // The cell under a point of the grid (x = column, y = row), -1 in each outside the cells.
    QPoint WatchCellAt(const QPoint& position) const;
    bool WatchDragOver(const QObject* source) const;
    void WatchDropLabel(const QObject* source);
    void EditWatchWindow();
    void WatchMouseDown(Qt::MouseButton button, const QPoint& position);
    void WatchMouseHover(const QPoint& position);
    void WatchMouseUp();
    void Splitter3Moved();
    void WatchOnOff1Click();
    void WatchAllOnOff(const QAction* sender);
    void WatchDelete();
    void WatchFormatClick(const QAction* sender);
    void QueueWatchRead(const std::string& reg);

    // --- Syntax-highlighting dialog (workbench/MainSyntax.cpp) and about box
    // (workbench/MainAbout.cpp) ---
    void GUISetup();
    void WriteSyntaxFile();
    void About();

    // --- Form helpers (the framework's component properties) ---
    static void SetImageIndex(QAbstractButton* button, int index);
    static int ImageIndex(const QAbstractButton* button);
    void SetStatusText(int panel, const std::string& text);
    std::string StatusText(int panel) const;
    QString StatusShown(int panel) const;  // as shown, every character
    // What the status panels and the progress bar are to show (StatusDisplay.h).
    StatusDisplay* Status = nullptr;
    std::string HelpFile() const { return HelpFileName; }
    void SetHelpFile(const std::string& file) { HelpFileName = file; }
    QList<QAction*> CompilerItems() const;

    // --- Fields, in the order the system declares them ---
    std::unique_ptr<TRegistry> Registry;
    bool LinkIdle = true;
    bool Verifying = false;
    std::unique_ptr<TStringList> CommandQueue;
    QToolButton* FlashButton = nullptr;
    std::string CurrentCommand;
    std::string SourceFileName;
    std::string SourceBaseName = "new";
    std::string InstallDir;
    std::string SourceDir;
    std::string InstallationText;
    std::string CompilerName;
    std::string CompilerVersion;
    std::string SymbolsVersion;
    std::string SyntaxFileName;
    std::string CaptionPrefix;
    std::string RegistryKey;
    // Light yellow until a syntax file or the syntax dialog gives a colour: the execution line's
    // text must stay readable on it.
    unsigned HighlightColor = 0x00C0FFFF;
    int WatchCount = 1;
    bool MacroLocked = false;
    bool BreakpointsArmed = false;
    bool MacroHalted = false;
    bool Modified = false;
    bool Compiled = false;
    bool HasFileName = false;
    bool MacroDownloaded = false;
    int ExecMark = -1;  // the editor's marker handle of the execution line; -1 = none
    bool LinkBusy = false;

    // Components the form layout cannot hold (timers, image lists, pop-up menus, named separators).
    ReplyTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    std::vector<QIcon> ImageList1;
    std::vector<QIcon> ImageList2;
    QMenu* WatchPopupMenu = nullptr;
    QMenu* RegisterListPopupMenu = nullptr;
    QMenu* PopupMenuTemplates = nullptr;
    QAction* N3 = nullptr;
    QAction* N8 = nullptr;
    QActionGroup* CompilerGroup = nullptr;
    QActionGroup* LinkGroup = nullptr;
    SyntaxHighlighter* Syntax = nullptr;
    TStVersionInfo StVersionInfo1;
    TFindDialog* FindDialog1 = nullptr;
    TFindDialog* ReplaceDialog1 = nullptr;
    TFileDialog OpenDialog1{TFileDialog::Kind::Open};
    TFileDialog SaveDialog1{TFileDialog::Kind::Save};

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Form set-up (MainForm.cpp).
    void CompleteFormLayout();
    void SetUpEditor();
    void BuildImageLists();
    void BuildPopupMenus();
    void BuildStatusBar();
    void StyleProgressBar();
    void BindFormEvents();
    void LinkToolButton(QToolButton* button, QAction* item);

    // Start-up steps (MainStartup.cpp).
    void ReadSettingsKey();
    void BuildCompilerMenu();
    void SetLinkDefaults();
    void SetUpToolBar();
    void SetUpWatchGrid();
    void OpenCommandLineFile();

    // Editor helpers (MainEditor.cpp).
    int LineLength(int line) const;
    void PasteAtCaret(const std::string& text);
    void InsertLineAfterCaret();
    void FindNext(TFindDialog* dialog);

    // The group walk of a symbol's path (MainSymbols.cpp).
    QTreeWidgetItem* GroupWalk(TKelParseTreeNodes& reader, ChildIndex& children, QTreeWidgetItem* start, std::string path);
    QWidget* PopupComponent = nullptr;

    // Loading steps (MainSettings.cpp).
    // A file of the installation (a path relative to InstallDir), found whatever the case of its
    // names on disk.
    std::string InstallFile(const std::string& relative) const;
    void OpenCompilerKey();
    void ReadRegisterSettings();
    void ReadOptions();
    void ReadBreakpointSettings();
    void ReadFileSettings();
    void ApplySyntaxFile();
    void LoadDeviceInfoRows();
    void ApplyTreeFonts();

    // Compile steps (MainCompile.cpp).
    bool CompileMayStart();
    void TakeCompilerOutput(const ProcessOutcome& compiler);
    void ReportProgramEnded(const char* program, const ProcessOutcome& outcome);
    bool ReadErrorReport();
    void TakeCompileResults();
    bool ReplaceResultFile(const char* workFile, const std::string& target);

    // The settings-key value "path" (MainSourceFiles.cpp).
    std::string ReadSettingsPath();
    void WriteSettingsPath(const std::string& folder);

    std::string HelpFileName;
    bool LoadingText = false;
    QLabel* StatusPanels[2] = {nullptr, nullptr};
};

}  // namespace ulmar
