#include "workbench/CompileGuard.h"

#include <utility>

#include "platform/FileSystem.h"
#include "platform/runtime/AsciiCase.h"
#include "workbench/CompileTexts.h"

namespace ulmar {

CompileGuard::CompileGuard(std::string installDir, std::string sourceDir, std::string baseName, std::string sourceFile)
    : InstallDir(std::move(installDir)), SourceDir(std::move(sourceDir)), BaseName(std::move(baseName)),
      SourceFile(std::move(sourceFile))
{
}

bool CompileGuard::CollidesWithWorkFiles() const
{
    // Results named "compile" in the installation folder are the work files themselves; the name
    // is compared without regard to case, as the installation's Windows names are.
    if (LowerCaseAscii(BaseName) == texts::CompileStem && SameFile(MatchCase(SourceDir), MatchCase(InstallDir))) return true;
    if (SourceFile.empty()) return false;
    for (const char* work : {texts::CompileBas, texts::CompileCmp, texts::CompileInc, texts::CompileEe,
                             texts::CompileHex, texts::ErrorErr})
        if (SameFile(SourceFile, MatchCase(InstallDir + work))) return true;
    return false;
}

// An empty folder text is the working folder, which exists.
bool CompileGuard::ResultsFolderMissing() const
{
    return !SourceDir.empty() && !DirectoryExists(MatchCase(SourceDir));
}

}  // namespace ulmar
