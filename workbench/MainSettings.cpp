// Compiler selection and the per-compiler settings read from the selected compiler key.
#include <QActionGroup>
#include <QFont>

#include <limits>

#include "meterlink/MsgDeviceInfo.h"
#include "parsers/ParseBreakpoints.h"
#include "platform/Application.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Unicode.h"
#include "workbench/DriveAdvice.h"
#include "workbench/LineNumberColumn.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MainTexts.h"
#include "workbench/SettingsTexts.h"
#include "workbench/SyntaxHighlighter.h"

namespace ulmar {

// A failed load shows its message and keeps every value read before the failure; the rest stay as
// the previous load left them.
void TMain::LoadCompilerSettings()
{
    try {
        OpenCompilerKey();
        ReadRegisterSettings();
        ReadOptions();
        ReadBreakpointSettings();
        ReadFileSettings();
        ApplySyntaxFile();
        LoadDeviceInfoRows();
        Registry->CloseKey();
        ApplyTreeFonts();
    } catch (const std::exception& e) {
        ShowMessageOf(e);
        Registry->CloseKey();
    }
}

// Every registry access starts again from the root and opens the settings key (never creating
// it): a key still open must not make the path relative to it.
bool TMain::OpenSettingsKey()
{
    Registry->CloseKey();
    Registry->RootKey = HKEY_LOCAL_MACHINE;
    return Registry->OpenKey(RegistryKey, false);
}

// Writes one option into the selected compiler's key; a compiler key that is gone is not made
// again, and the key is closed whatever happens.
void TMain::WriteCompilerOption(const char* name, bool value)
{
    TRegistryKeyScope scope(*Registry);
    if (!CompilerName.empty() && OpenSettingsKey() && Registry->OpenKey(CompilerName, false))
        Registry->WriteBool(name, value);
}

std::string TMain::InstallFile(const std::string& relative) const
{
    return MatchCase(InstallDir + relative);
}

void TMain::OpenCompilerKey()
{
    OpenSettingsKey();
    Registry->OpenKey(CompilerName, false);
}

void TMain::ReadRegisterSettings()
{
    CodeGenSetting = Registry->ReadInteger(texts::ValueCodeGen);
    PortRegister = Registry->ReadString(texts::ValuePort);
    AddressRegister = Registry->ReadString(texts::ValueAddress);
    AddressOffset = StrToInt(AddressRegister) - 1;
    ControlRegister = Registry->ReadString(texts::ValueSecureRAM);
    SecureFlashRegister = Registry->ReadString(texts::ValueSecureFlash);
    VersionMinSetting = Registry->ReadString(texts::ValueVersionMin);
    VersionMaxSetting = Registry->ReadString(texts::ValueVersionMax);
    WatchpointRegister = Registry->ReadInteger(texts::ValueWatchpoint);
}

// The Options sub-menu shows the options this compiler's key has.
void TMain::ReadOptions()
{
    const bool hasOem = Registry->ValueExists(texts::ValueOEM);
    const bool hasLock = Registry->ValueExists(texts::ValueMacroLock);
    Options2->menuAction()->setVisible(hasOem || hasLock);
    OEMEnabled->setVisible(hasOem);
    OEMEnabled->setChecked(hasOem && Registry->ReadBool(texts::ValueOEM));
    AlwaysLockMacro1->setVisible(hasLock);
    AlwaysLockMacro1->setChecked(hasLock && Registry->ReadBool(texts::ValueMacroLock));
    LockMacro->setVisible(!AlwaysLockMacro1->isChecked());
}

void TMain::ReadBreakpointSettings()
{
    BreakpointBase = Registry->ReadInteger(texts::ValueBreakpoint);
    // A count that no meter could have, or that passes the last 32-bit register, is refused
    // before anything is allocated for it (a damaged key could ask for a table of 100 GB).
    const int32_t count = Registry->ReadIntegerWithin(texts::ValueBreakpointCount,
                                                      std::numeric_limits<int32_t>::min(),
                                                      TKelBreakPoints::SlotCountLimit(BreakpointBase));
    BreakPoints->SetSlots(count, BreakpointBase);
    RemoveHelpMenuItem(CompilerHelpFile);
    CompilerHelpFile = Registry->ReadString(texts::ValueHelpFileOfCompiler);
    AddHelpMenuItem(CompilerHelpFile);
}

void TMain::ReadFileSettings()
{
    VersionRegister = Registry->ReadInteger(texts::ValueVersion);
    SymbolsFileName = Registry->ReadString(texts::ValueSymbols);
    SyntaxFileName = Registry->ReadString(texts::ValueSyntax);
    TemplateFileName = Registry->ReadString(texts::ValueTemplate);
    CompilerParameters = Registry->ReadString(texts::ValueParameters);
    CompilerParameters = " -g " + IntToStr(CodeGenSetting) + " " + CompilerParameters;

    const std::string compiler = InstallFile(texts::CompilerExe);
    if (FileExists(compiler)) StVersionInfo1.FileName = compiler;
    // A compiler without a Windows version resource (a native program or a wrapper script) has
    // no version to show; nothing else of the settings depends on it.
    try {
        CompilerVersion = StVersionInfo1.FileVersion();
    } catch (const ENoVersionInfo&) {
        CompilerVersion.clear();
    }

    const std::string config = texts::ConfigFolder;
    if (FileExists(InstallFile(config + TemplateFileName))) LoadTemplates(InstallFile(config + TemplateFileName));
    if (!FileExists(InstallFile(config + SymbolsFileName)))
        throw SettingsTextError(texts::SymbolsFileMissing1 + SymbolsFileName + texts::SymbolsFileMissing2 + InstallDir +
                                config + MissingDriveAdvice(InstallDir));
    CompilerParameters = "-S " + std::string(texts::ConfigFolder) + SymbolsFileName + " " + CompilerParameters;
}

void TMain::ApplySyntaxFile()
{
    const std::string path = InstallFile(texts::ConfigFolder + SyntaxFileName);
    if (!FileExists(path)) return;
    Syntax->LoadFromFile(path);
    const TIniFile ini(path);
    Syntax->ClearKeyWords();
    for (const std::string& key : ini.ReadSection(texts::SectionKeywords))
        Syntax->AddKeyWords(SplitKeywordList(ini.ReadString(texts::SectionKeywords, key, "")));
    const char* section = texts::SectionBackground;
    Syntax->SetEditorColor(ini.ReadInteger(section, texts::KeyBackground, 0xFFFFFF));
    HighlightColor = static_cast<unsigned>(ini.ReadInteger(section, texts::KeyHighlight, static_cast<int32_t>(0x80000018u)));
    QFont font(ToQ(ini.ReadString(section, texts::KeyFontName, texts::DefaultFontName)));
    font.setPointSize(ini.ReadInteger(section, texts::KeyFontSize, 10));
    Syntax->SetEditorFont(font);
    Syntax->SetFontColor(ini.ReadInteger(section, texts::KeyFontColor, 0));
    SynEdit->recolor();
}

// The rows of the device-information window, sorted by name, each with the register to read.
void TMain::LoadDeviceInfoRows()
{
    const bool hasRows = Registry->KeyExists(texts::KeyDeviceInfo);
    DeviceInfo->setVisible(hasRows);
    if (!hasRows) return;
    if (!FrmDeviceInfo) FrmDeviceInfo = new TFrmDeviceInfo(this);
    FrmDeviceInfo->CheckBox1->setChecked(ShowDeviceInfo);
    Registry->OpenKey(texts::KeyDeviceInfo, false);
    std::vector<std::string> names = Registry->GetValueNames();  // in the registry's order, which ignores case
    names.erase(std::remove(names.begin(), names.end(), std::string()), names.end());
    FrmDeviceInfo->SetRowCount(static_cast<int>(names.size()));
    if (names.empty()) names.push_back("");
    for (size_t row = 0; row < names.size(); ++row) FrmDeviceInfo->SetCell(0, static_cast<int>(row), AnsiText(names[row]));
    for (size_t row = 0; row < names.size(); ++row)
        FrmDeviceInfo->SetCell(2, static_cast<int>(row), IntToStr(Registry->ReadInteger(names[row])));
}

void TMain::ApplyTreeFonts()
{
    const QFont& editor = Syntax->EditorFont();
    QFont tree = TreeView1->font();
    tree.setFamily(editor.family());
    tree.setPointSize(editor.pointSize());
    TreeView1->setFont(tree);
    TreeView2->setFont(tree);
    SynEdit->setMarginsFont(editor);
    FitLineNumberColumn(SynEdit);
}

void TMain::OnClickChangeCompiler(QAction* sender)
{
    sender->setChecked(true);
    const std::string name = SettingFromQ(sender->text());
    if (name == CompilerName) return;
    CompilerName = name;
    try {
        ClosePort();
        RemoveUserSymbols();
        LoadCompilerSettings();
        LoadSymbols(InstallFile(texts::ConfigFolder + SymbolsFileName));
        OpenSettingsKey();
        Registry->WriteString(texts::ValueCompiler, CompilerName);
        Registry->CloseKey();
    } catch (const std::exception& e) {
        ShowMessageOf(e);
    }
}

}  // namespace ulmar
