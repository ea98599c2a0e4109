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
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "ui_Main.h"

class QActionGroup;
class QTimer;
class QToolButton;
class QAbstractButton;
class QLabel;

namespace ulmar {

class TRegistry;

class TMain : public QMainWindow, public Ui::TMain {
    Q_OBJECT
public:
    explicit TMain(QWidget* owner = nullptr);
    ~TMain() override;

    // --- Start-up and close ---
    void FormActivate();
    void OnClose();
    void Exit1Click();

    // --- Compiler selection and per-compiler settings ---
    void LoadCompilerSettings();
    void OnClickChangeCompiler(QAction* sender);

    // --- Source files and editor state ---
    void SourceChange();
    void NewFile();
    void Open1Click();
    void SaveAsClick();
    void SaveClick();
    void SetSourceFileName(const std::string& path);
    void LoadSourceFile(const std::string& path);
    void CheckSaveAndClearBreakpoints();

    // --- Symbol trees, templates and help ---
    void LoadSymbols(const std::string& path);
    void AddHelpMenuItem(const std::string& file);
    void RemoveHelpMenuItem(const std::string& file);
    void OnClickHelp(QAction* sender);

    // --- Meter link ---
    void CommandQueueChange();
    void EnableControls(bool enable);
    void ClosePort();

    // --- Form helpers (the framework's component properties) ---
    static void SetImageIndex(QAbstractButton* button, int index);
    static int ImageIndex(const QAbstractButton* button);
    void SetStatusText(int panel, const std::string& text);
    std::string StatusText(int panel) const;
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
    unsigned HighlightColor = 0;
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
    QTimer* Timer1 = nullptr;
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Form set-up (MainForm.cpp).
    void CompleteFormLayout();
    void BuildImageLists();
    void BuildPopupMenus();
    void BuildStatusBar();
    void BindFormEvents();
    void LinkToolButton(QToolButton* button, QAction* item);

    // Start-up steps (MainStartup.cpp).
    void ReadSettingsKey();
    void BuildCompilerMenu();
    void SetLinkDefaults();
    void SetUpToolBar();
    void SetUpWatchGrid();
    void OpenCommandLineFile();

    std::string HelpFileName;
    QLabel* StatusPanels[2] = {nullptr, nullptr};
};

}  // namespace ulmar
