// Run by InstallCheck.cmake from the bin folder of a fresh install, beside the installed program:
// the first start on a fresh settings file opens on the installed sample installation.
#include <gtest/gtest.h>

#include <QtGlobal>

#include "Workbench.h"

namespace ulmar {
namespace {

TEST(InstalledProgram, OpensOnTheInstalledSampleAtItsFirstStart)
{
    const std::string installedSample = qEnvironmentVariable("ULMAR_INSTALLED_SAMPLE").toStdString();
    ASSERT_FALSE(installedSample.empty());
    test::ExpectFirstStartOnTheSample(installedSample);
}

}  // namespace
}  // namespace ulmar
