#include "app/FirstStart.h"

#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "workbench/MainTexts.h"

namespace ulmar {

const char* SampleInstallationFolder()
{
    return ULMAR_SOURCE_DIR "/resources/sample";
}

void SeedSettingsOnFirstStart()
{
    namespace fs = std::filesystem;
    const fs::path settings = RegistryFilePath();
    const fs::path sample = fs::path(SampleInstallationFolder()) / "settings.reg";
    if (fs::exists(settings) || !fs::exists(sample)) return;
    if (settings.has_parent_path()) fs::create_directories(settings.parent_path());
    fs::copy_file(sample, settings);
    TRegistry registry;
    registry.OpenKey(texts::RegistryKey, false);
    registry.WriteString(texts::ValueInstall, FolderText(SampleInstallationFolder()));
    registry.CloseKey();
}

}  // namespace ulmar
