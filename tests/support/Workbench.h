#pragma once
// A temporary installation with one compiler key and a stand-in compiler, for tests that drive the
// real main window through compiling and source files.

#include <memory>
#include <string>

#include "Fixtures.h"
#include "platform/FileDialogs.h"
#include "workbench/Main.h"

namespace ulmar::test {

class WorkbenchFixture {
public:
    // `compilerKey`: the compiler key's value lines (registry text), replacing the defaults.
    explicit WorkbenchFixture(const std::string& compilerKey = "");
    ~WorkbenchFixture();

    static std::string DefaultCompilerKey();

    // The stand-in comp.exe copies each file of behave/ into the installation folder, and records
    // its arguments (args.txt), its folder (cwd.txt) and the source it was given (seen.bas).
    // `name`: the name the installation gives the program.
    void InstallCompiler(const std::string& name = "comp.exe");
    // The stand-in Bin2Hex.exe writes compile.hex from compile.cmp, or nothing when it is missing.
    void InstallConverter(const std::string& name = "Bin2Hex.exe");
    // What the next compile leaves behind ("" = nothing of that file).
    void Behave(const std::string& file, const std::string& bytes);

    std::unique_ptr<TMain> Start();

    // Answers the next file dialog with a path (native); "" cancels it.
    void AnswerDialog(const std::string& nativePath);

    TempInstallation Install;
    MessageRecorder Boxes;

private:
    std::string CompilerKeyLines;
    std::vector<std::string> DialogAnswers;
};

// The very first start (no settings file yet) with the sample installation in `sampleFolder`:
// the settings are seeded and the main window opens on the sample without a message.
void ExpectFirstStartOnTheSample(const std::string& sampleFolder);

std::string ReadFile(const std::string& nativePath);
bool Exists(const std::string& nativePath);

}  // namespace ulmar::test
