#include "app/FirstStart.h"

#include <filesystem>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/Registry.h"
#include "platform/TextFile.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/MainTexts.h"

namespace ulmar {

namespace fs = std::filesystem;

// Installed (or moved with its tree), the sample lies where the install put it relative to the
// program; a program run from its build tree takes the one in the source tree.
std::string SampleInstallationFolder()
{
    const fs::path program = ProgramFileName();
    if (!program.empty()) {
        const fs::path installed = (program.parent_path() / ULMAR_SAMPLE_FROM_PROGRAM).lexically_normal();
        std::error_code error;
        if (fs::is_regular_file(installed / "settings.reg", error)) return installed.string();
    }
    return ULMAR_SOURCE_DIR "/resources/sample";
}

// The sample's settings reach the settings file through the program's one writer, so a settings
// file that is a link to a file not yet made (settings kept with the other dotfiles) gets that
// file made, and the link stays.
void SeedSettingsOnFirstStart()
{
    const fs::path settings = RegistryFilePath();
    const std::string folder = SampleInstallationFolder();
    const fs::path sample = fs::path(folder) / "settings.reg";
    if (fs::exists(settings) || !fs::exists(sample)) return;
    if (settings.has_parent_path()) fs::create_directories(settings.parent_path());
    std::string bytes;
    int error = ReadFileBytes(PathText(sample.string()), bytes);
    if (!error) error = WriteWholeFile(settings.string(), bytes);
    if (error) throw SettingsTextError("Cannot create file \"" + settings.string() + "\". " + WriteErrorText(error));
    TRegistry registry;
    registry.OpenKey(texts::RegistryKey, false);
    registry.WriteString(texts::ValueInstall, FolderText(folder));
    registry.CloseKey();
}

}  // namespace ulmar
