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
#include "workbench/CompileGuard.h"
#include "workbench/CompileTexts.h"
#include "workbench/DriveAdvice.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MainTexts.h"

namespace ulmar {

namespace {

// What a program printed, as the system's texts hold it, line by line, without the final line
// break.
std::vector<std::string> PrintedLines(const std::string& output)
{
    std::string text = FromQ(QString::fromUtf8(output.data(), static_cast<qsizetype>(output.size())));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return SplitTextLines(text);
}

// The failure message's tail with what the program printed ("" when it printed nothing); a box
// shows the first lines only, the message pane holds all of it.
std::string PrintedPart(const std::vector<std::string>& lines)
{
    constexpr size_t kLinesShown = 20;
    if (lines.empty()) return std::string();
    std::string part = "\r\n" + std::string(texts::ProgramPrinted);
    for (size_t i = 0; i < lines.size() && i < kLinesShown; ++i) part += (i ? "\r\n" : "") + lines[i];
    if (lines.size() > kLinesShown) part += "\r\n...";
    return part;
}

// A prefix that cannot run the 32-bit compiler is made anew; how, with the prefix's own folder.
std::string WinePrefixAdvice(const ProcessOutcome& compiler)
{
    if (!WineCannotLoad32Bit(compiler)) return std::string();
    const std::string prefix = WinePrefix();
    return texts::WinePrefixAnew1 + prefix + " " + prefix + texts::WinePrefixAnew2 + prefix + texts::WinePrefixAnew3;
}

}  // namespace

void TMain::Compile1Click()
{
    if (!CompileMayStart()) return;
    ClearCompiledData();
    Compiled = false;
    Memo1->clear();
    SaveTextFile(InstallFile(texts::CompileBas), SourceLines());
    // Every case of a name is the same file for the compiler: an old COMPILE.CMP beside a new
    // compile.cmp must not pass for this run's result.
    for (const char* work : {texts::CompileCmp, texts::CompileEe, texts::CompileHex, texts::ErrorErr})
        DeleteEveryCase(InstallFile(work));
    const ProcessOutcome compiler = RunCompiler(CompilerParameters);
    // A compiler that crashed may have left anything half written: none of it is used.
    if (compiler.Signal) ReportProgramEnded(texts::CompilerExe, compiler);
    else TakeCompilerOutput(compiler);
    for (const char* work : {texts::CompileBas, texts::CompileCmp, texts::CompileEe, texts::CompileHex, texts::ErrorErr})
        DeleteEveryCase(InstallFile(work));
    EnableControls(true);
}

// The work files live in the installation folder and are deleted after every compile: a source
// that is one of them would be destroyed. The results go next to the source: without that folder
// they would be lost, and the work files left behind.
bool TMain::CompileMayStart()
{
    const CompileGuard guard(InstallDir, SourceDir, SourceBaseName, HasFileName ? SourceDir + SourceFileName : "");
    if (guard.CollidesWithWorkFiles()) {
        MessageDlg(texts::CompileNameCollides, TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    if (guard.ResultsFolderMissing()) {
        MessageDlgOfSettings(texts::ResultsFolderMissing + NativePath(SourceDir) + texts::ResultsFolderAdvice +
                       MissingDriveAdvice(SourceDir),
                   TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    return true;
}

void TMain::TakeCompilerOutput(const ProcessOutcome& compiler)
{
    const bool reported = FileExists(InstallFile(texts::ErrorErr));
    const bool failed = ReadErrorReport();
    if (!failed && FileExists(InstallFile(texts::CompileCmp))) {
        TakeCompileResults();
        return;
    }
    const std::vector<std::string> printed = PrintedLines(compiler.Output);
    if (!reported && compiler.StartError == 0 && !printed.empty()) {
        // Nothing to read: what comp.exe (or wine in its place) printed is all there is to tell.
        SetMemoLines(printed);
        MessageDlgOfSettings(texts::CompileFailed + std::string(texts::CompilerLeftNothing) + PrintedPart(printed) +
                       WinePrefixAdvice(compiler),
                   TMsgDlgType::mtWarning, mbOK);
    }
}

void TMain::ReportProgramEnded(const char* program, const ProcessOutcome& outcome)
{
    Compiled = false;
    const std::vector<std::string> printed = PrintedLines(outcome.Output);
    if (!printed.empty()) SetMemoLines(printed);
    MessageDlg(texts::CompileFailed + std::string(program) + texts::ProgramEndedBySignal + SignalText(outcome.Signal) +
                   "." + PrintedPart(printed),
               TMsgDlgType::mtWarning, mbOK);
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

// The converter reads compile.cmp in the installation folder, so it runs before anything is moved;
// one that crashes leaves the previous results next to the source untouched.
void TMain::TakeCompileResults()
{
    // The folder may come from the settings, written in another case than on disk.
    const std::string stem = MatchCase(SourceDir) + SourceBaseName;
    const bool convert = FileExists(InstallFile(texts::Bin2HexExe));
    const ProcessOutcome converter = convert ? RunBin2Hex(texts::Bin2HexParameters) : ProcessOutcome{};
    if (converter.Signal) {
        ReportProgramEnded(texts::Bin2HexExe, converter);
        return;
    }
    Compiled = true;
    if (!ReplaceResultFile(texts::CompileCmp, stem + ".cmp")) {
        Compiled = false;
        MessageDlgOfSettings(texts::ResultNotWritten + NativePath(stem + ".cmp"), TMsgDlgType::mtWarning, mbOK);
        return;
    }
    ReplaceResultFile(texts::CompileInc, stem + ".inc");
    if (FileExists(InstallFile(texts::DebugTxt))) LoadDebugInfo(InstallFile(texts::DebugTxt));
    { TKelParseCompiled reader(NativePath(stem + ".cmp"), CompiledImage); }
    Memo1->appendPlainText(ToQ(texts::CompileSucceeded));
    MessageDlg(texts::CompileSucceeded, TMsgDlgType::mtInformation, mbOK);
    if (convert && converter.StartError == 0) ReplaceResultFile(texts::CompileHex, stem + ".hex");
}

bool TMain::ReplaceResultFile(const char* workFile, const std::string& target)
{
    if (FileExists(target)) DeleteFile(target);
    return RenameFile(InstallFile(workFile), target);
}

ProcessOutcome TMain::RunCompiler(const std::string& parameters)
{
    HourglassCursor hourglass;
    const ProcessOutcome outcome = RunHidden(InstallFile(""), InstallFile(texts::CompilerExe), parameters);
    if (outcome.StartError == 0) return outcome;
    std::string message = texts::CompileFailed + std::string(texts::CompileErrorNumber) + IntToStr(outcome.StartError);
    if (outcome.NeedsWine) message += "\r\n" + std::string(texts::CompilerExe) + texts::ProgramNeedsWine;
    message += MissingDriveAdvice(InstallDir);
    MessageDlgOfSettings(message, TMsgDlgType::mtWarning, mbOK);
    return outcome;
}

ProcessOutcome TMain::RunBin2Hex(const std::string& parameters)
{
    HourglassCursor hourglass;
    return RunHidden(InstallFile(""), InstallFile(texts::Bin2HexExe), parameters);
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
