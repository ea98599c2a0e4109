#pragma once
// The process-wide values of the main unit: the per-compiler settings and the link state that
// the workbench and the meter link share. They exist before the main window is made.

#include <string>

class QTreeWidgetItem;

namespace ulmar {

class TMain;
class TSplash;
class TFrmDeviceInfo;

extern TMain* Main;
extern TSplash* Splash;
extern TFrmDeviceInfo* FrmDeviceInfo;

// The group node of the functional listing that holds the user variables of the last compile.
extern QTreeWidgetItem* UserSymbolsNode;

// Link state.
extern std::string ConnectionText;
extern std::string MeterAddress;
extern std::string ParityName;
extern int ControlValue;
extern int VerifyRetries;
extern bool ReinitPending;
extern bool ShowDeviceInfo;

// Per-compiler settings, loaded from the selected compiler key.
extern std::string PortRegister;
extern std::string AddressRegister;
extern std::string ControlRegister;
extern std::string SecureFlashRegister;
extern std::string VersionMinSetting;
extern std::string VersionMaxSetting;
extern std::string CompilerHelpFile;
extern std::string CompilerParameters;
extern std::string SymbolsFileName;
extern std::string TemplateFileName;
extern int CodeGenSetting;
extern int VersionRegister;
extern int WatchpointRegister;
extern int BreakpointBase;
extern int AddressOffset;

// Characters a read-back reply may carry where the written value had none: ACK, "*", "0", "A".."Z".
extern const std::string VerifyIgnoreChars;

// Gives every value its initial text (the main unit's initialisation); also empties the compiled image.
void InitMainUnitGlobals();

}  // namespace ulmar
