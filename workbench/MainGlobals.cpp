/*
 * Program-wide state shared across units: pointers to the main window and other forms, link
 * settings, and the compiler's register, file and version settings. SetInitialValues gives these
 * their starting texts and numbers once during static initialisation, and again each time
 * InitMainUnitGlobals runs.
 */
#include "workbench/MainGlobals.h"

#include "parsers/ParseCompiled.h"

namespace ulmar {

TMain* Main = nullptr;
TSplash* Splash = nullptr;
TFrmDeviceInfo* FrmDeviceInfo = nullptr;
QTreeWidgetItem* UserSymbolsNode = nullptr;

std::string ConnectionText;
std::string MeterAddress;
std::string ParityName;
int ControlValue = 0;
int VerifyRetries = 0;
bool ReinitPending = false;
bool ShowDeviceInfo = false;

std::string PortRegister;
std::string AddressRegister;
std::string ControlRegister;
std::string SecureFlashRegister;
std::string VersionMinSetting;
std::string VersionMaxSetting;
std::string CompilerHelpFile;
std::string CompilerParameters;
std::string SymbolsFileName;
std::string TemplateFileName;
int CodeGenSetting = 0;
int VersionRegister = 0;
int WatchpointRegister = 0;
int BreakpointBase = 0;
int AddressOffset = 0;

const std::string VerifyIgnoreChars = std::string("\x06*0") + "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

namespace {

void SetInitialValues()
{
    // Each of these texts starts as "0" rather than empty; ParityName starts as "None", and the
    // remaining texts start empty.
    for (std::string* text : {&ConnectionText, &MeterAddress, &PortRegister, &AddressRegister, &ControlRegister,
                              &SecureFlashRegister, &VersionMinSetting, &VersionMaxSetting, &CompilerHelpFile})
        *text = "0";
    ParityName = "None";
    CompilerParameters.clear();
    SymbolsFileName.clear();
    TemplateFileName.clear();
    CodeGenSetting = VersionRegister = WatchpointRegister = BreakpointBase = AddressOffset = 0;
    ControlValue = VerifyRetries = 0;
    ReinitPending = false;
    ShowDeviceInfo = false;
}

// The values exist with their initial texts before the main entry runs. (The compiled image is
// another unit's object and starts empty by itself.)
const bool initialised = (SetInitialValues(), true);

}  // namespace

void InitMainUnitGlobals()
{
    // Puts every value back to its starting text or number. It also empties the compiled image,
    // which static initialisation leaves to that image's own unit.
    SetInitialValues();
    CompiledImage.clear();
}

}  // namespace ulmar
