// Compiler selection and the per-compiler settings.
#include "workbench/Main.h"

namespace ulmar {

// Loads the selected compiler key's settings. (Reading the compiler key comes with the
// per-compiler settings; until then there is nothing to load.)
void TMain::LoadCompilerSettings()
{
}

void TMain::OnClickChangeCompiler(QAction*)
{
}

}  // namespace ulmar
