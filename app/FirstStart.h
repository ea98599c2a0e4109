#pragma once

#include <string>

namespace ulmar {

// On the very first start there is no settings file yet: the workbench then starts on the sample
// installation shipped with it, so it opens with something real to look at. Does nothing when a
// settings file exists.
void SeedSettingsOnFirstStart();

// The sample installation's folder (native path): beside the installed program, or in the source
// tree for a program run from its build tree.
std::string SampleInstallationFolder();

}  // namespace ulmar
