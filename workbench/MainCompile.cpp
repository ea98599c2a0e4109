// The compile pipeline: the editor's text through comp.exe (and Bin2Hex.exe) to the compiled image
// and the result files next to the source.
#include <QApplication>
#include <QCursor>

#include "parsers/ParseCompiled.h"
#include "parsers/ParseErrors.h"
#include "platform/Dialogs.h"
#include "platform/ScreenCursor.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/CompileTexts.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MainTexts.h"

namespace ulmar {

namespace {

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

}  // namespace

void TMain::Compile1Click()
{
    // The work files live in the installation folder and are deleted after every compile: a source
    // that is one of them would be destroyed, so such a compile is refused before anything happens.
    if (SourceCollidesWithWorkFiles()) {
        MessageDlg(texts::CompileNameCollides, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    ClearCompiledData();
    Compiled = false;
    Memo1->clear();
    SaveTextFile(InstallFile(texts::CompileBas), SourceLines());
    for (const char* work : {texts::CompileCmp, texts::CompileEe, texts::CompileHex, texts::ErrorErr})
        DeleteFile(InstallFile(work));
    RunCompiler(CompilerParameters);
    const bool failed = ReadErrorReport();
    if (!failed && FileExists(InstallFile(texts::CompileCmp))) TakeCompileResults();
    for (const char* work : {texts::CompileBas, texts::CompileCmp, texts::CompileEe, texts::CompileHex, texts::ErrorErr})
        DeleteFile(InstallFile(work));
    EnableControls(true);
}

bool TMain::SourceCollidesWithWorkFiles() const
{
    const std::string stem = LowerAscii(NativePath(SourceDir + SourceBaseName));
    const std::string work = LowerAscii(NativePath(InstallDir + texts::CompileStem));
    return stem == work;
}

// Loads error.err into the message pane; true when it names a failing line.
bool TMain::ReadErrorReport()
{
    const std::string report = InstallFile(texts::ErrorErr);
    if (!FileExists(report)) return false;
    const std::vector<std::string> lines = LoadTextFile(report);
    SetMemoLines(lines);
    const std::string text = JoinTextLines(lines);
    const TKelParseError error(text);
    if (error.Line >= 1) {
        SynEdit->setFocus();
        GotoLineAndCenter(error.Line);
        MessageDlg(texts::CompileErrorAtLine + IntToStr(error.Line), TMsgDlgType::mtError, mbOK);
        return true;
    }
    MessageDlg(texts::CompilerWarning + text, TMsgDlgType::mtInformation, mbOK);
    return false;
}

void TMain::TakeCompileResults()
{
    // The folder may come from the settings, written in another case than on disk.
    const std::string stem = MatchCase(SourceDir) + SourceBaseName;
    Compiled = true;
    ReplaceResultFile(texts::CompileCmp, stem + ".cmp");
    ReplaceResultFile(texts::CompileInc, stem + ".inc");
    if (FileExists(InstallFile(texts::DebugTxt))) LoadDebugInfo(InstallFile(texts::DebugTxt));
    { TKelParseCompiled reader(NativePath(stem + ".cmp"), CompiledImage); }
    Memo1->appendPlainText(ToQ(texts::CompileSucceeded));
    MessageDlg(texts::CompileSucceeded, TMsgDlgType::mtInformation, mbOK);
    if (FileExists(InstallFile(texts::Bin2HexExe)) && RunBin2Hex(texts::Bin2HexParameters))
        ReplaceResultFile(texts::CompileHex, stem + ".hex");
}

// The converter reads compile.cmp in the installation folder, so it must run while the file is
// still there: a copy stays in place for it until the end of the compile deletes it.
void TMain::ReplaceResultFile(const char* workFile, const std::string& target)
{
    if (FileExists(target)) DeleteFile(target);
    const std::string work = InstallFile(workFile);
    if (std::string(workFile) == texts::CompileCmp) CopyFile(work, target);
    else RenameFile(work, target);
}

bool TMain::RunCompiler(const std::string& parameters)
{
    HourglassCursor hourglass;
    const int error = RunHiddenAndWait(InstallFile(""), InstallFile(texts::CompilerExe), parameters);
    if (error == 0) return true;
    MessageDlg(texts::CompileFailedToStart + IntToStr(error), TMsgDlgType::mtWarning, mbOK);
    return false;
}

bool TMain::RunBin2Hex(const std::string& parameters)
{
    HourglassCursor hourglass;
    return RunHiddenAndWait(InstallFile(""), InstallFile(texts::Bin2HexExe), parameters) == 0;
}

void TMain::ClearCompiledData()
{
    SetAllWatches(false);
    CompiledImage.clear();
    RemoveUserSymbols();
    Memo1->clear();
    Memo1->appendPlainText(ToQ(texts::CompilerMessages));
}

}  // namespace ulmar
