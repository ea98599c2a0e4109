#pragma once
// What must hold before a compile may touch any file: the source is none of the compiler's work
// files in the installation folder (which every compile writes and deletes), and the folder that
// receives the results exists.

#include <string>

namespace ulmar {

class CompileGuard {
public:
    // Path texts: the installation folder and the source's folder (each ending in a backslash),
    // the source's file name without extension, and the source file itself ("" for a source
    // that has no file yet).
    CompileGuard(std::string installDir, std::string sourceDir, std::string baseName, std::string sourceFile);

    // The source, or one of its results, is a work file: the same file on disk, whatever path
    // leads to it.
    bool CollidesWithWorkFiles() const;

    bool ResultsFolderMissing() const;

private:
    std::string InstallDir;
    std::string SourceDir;
    std::string BaseName;
    std::string SourceFile;
};

}  // namespace ulmar
