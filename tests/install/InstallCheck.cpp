// Run by InstallCheck.cmake from the bin folder of a fresh install, beside the installed program:
// the first start on a fresh settings file opens on the installed sample installation.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "Fixtures.h"
#include "app/FirstStart.h"
#include "platform/Application.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "workbench/Main.h"

namespace ulmar {
namespace {

TEST(InstalledProgram, OpensOnTheInstalledSampleAtItsFirstStart)
{
    const std::string installedSample = qEnvironmentVariable("ULMAR_INSTALLED_SAMPLE").toStdString();
    ASSERT_FALSE(installedSample.empty());
    test::TempInstallation settings;  // its settings file does not exist yet
    test::MessageRecorder boxes;
    SetCommandLine({});
    SeedSettingsOnFirstStart();
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(settings.RegistryPath())));
    TMain window;
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
    EXPECT_EQ(window.CompilerName, "Sample");
    EXPECT_EQ(window.InstallDir, FolderText(installedSample));
    EXPECT_EQ(window.SymbolsVersion, "1.00");
    EXPECT_FALSE(window.PopupMenuTemplates->actions().isEmpty());
    EXPECT_FALSE(window.windowIcon().isNull());
}

}  // namespace
}  // namespace ulmar
