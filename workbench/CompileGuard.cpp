#include "workbench/CompileGuard.h"

#include <utility>

#include "platform/FileSystem.h"
#include "workbench/CompileTexts.h"

namespace ulmar {

namespace {

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

}  // namespace

CompileGuard::CompileGuard(std::string installDir, std::string sourceDir, std::string baseName, std::string sourceFile)
    : InstallDir(std::move(installDir)), SourceDir(std::move(sourceDir)), BaseName(std::move(baseName)),
      SourceFile(std::move(sourceFile))
{
}

bool CompileGuard::CollidesWithWorkFiles() const
{
    // Results named "compile" in the installation folder are the work files themselves; the name
    // is compared without regard to case, as the installation's Windows names are.
    if (LowerAscii(BaseName) == texts::CompileStem && SameFile(MatchCase(SourceDir), MatchCase(InstallDir))) return true;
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
