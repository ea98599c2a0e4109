// New, open and save of source files, and the editor state that follows them.
#include <QStringList>

#include "meterlink/DownloadImage.h"
#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseCompiled.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/FileSystem.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "platform/runtime/Unicode.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MainTexts.h"
#include "workbench/SourceTexts.h"
#include "workbench/StatusDisplay.h"

namespace ulmar {

// --- The editor's text as lines (the source file format is lines ended by CR LF) ---

// The editor's whole text, NUL characters included (the editor's own text calls stop at the first).
QString TMain::EditorText() const
{
    const auto length = SynEdit->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* bytes = reinterpret_cast<const char*>(
        SynEdit->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
    return bytes ? QString::fromUtf8(bytes, static_cast<qsizetype>(length)) : QString();
}

std::vector<std::string> TMain::SourceLines() const
{
    std::vector<std::string> lines;
    for (const QString& line : EditorText().split(QLatin1Char('\n'))) lines.push_back(FromQ(line));
    return lines;
}

void TMain::SetSourceLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    SetEditorText(Utf8FromAnsi(text));
}

// Text set by the program is no change of the user's: no OnChange, no undo step. Nor is the text
// that goes kept for an undo only to be dropped: with a big source it would take as much room
// again.
void TMain::SetEditorText(const std::string& utf8)
{
    LoadingText = true;
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(false));
    SynEdit->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    SynEdit->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
    SynEdit->SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(true));
    SynEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    LoadingText = false;
}

// --- Operations ---

void TMain::SourceChange()
{
    if (LoadingText) return;
    Undo1->setEnabled(SynEdit->isUndoAvailable());
    ToolButton5->setEnabled(Undo1->isEnabled());
    // Any change makes the compiled image stale, also one after a compile of unsaved text:
    // a download must never send code that is not in the editor. Only that image goes; the
    // user variables, the compiler messages and the watches stay until the next compile.
    // A download under way keeps sending the image it began with; the macro it leaves in the
    // meter is then not the source's, and the controls stay as the download holds them.
    if (Downloading) Downloading->SourceChanged();
    if (Modified && !Compiled) return;
    CompiledImage.clear();
    Modified = true;
    Compiled = false;
    MacroDownloaded = false;
    if (!Downloading) EnableControls(true);
}

void TMain::NewFile()
{
    if (ClearingRefused()) return;
    if (!CheckSaveAndClearBreakpoints()) return;
    ClearCompiledData();
    SetSourceLines({""});
    // The marks belong to the text that was there: left in place they would all gather on line 1
    // of the new one, the execution line's colour with them.
    SynEdit->markerDeleteAll();
    ExecMark = -1;
    SetStatusText(0, "");
    Modified = Compiled = false;
    SaveDialog1.FileName = texts::NewFileName;
    HasFileName = false;
    SaveDialog1.InitialDir = ReadSettingsPath();
    ShowCaption(SaveDialog1.FileName);
    EnableControls(true);
    SynEdit->setFocus();
}

void TMain::Open1Click()
{
    if (ClearingRefused()) return;
    if (!CheckSaveAndClearBreakpoints()) return;
    OpenDialog1.InitialDir = ReadSettingsPath();
    if (!OpenDialog1.Execute()) return;
    const std::string path = OpenDialog1.FileName;
    try {
        SetSourceFileName(path);
        Modified = false;
        if (path.find(texts::CompiledMark) != std::string::npos) {
            { TKelParseCompiled reader(NativePath(path), CompiledImage); }
            Compiled = true;
        } else {
            LoadSourceFile(path);
            EnableControls(true);
        }
    } catch (const std::exception&) {
        ShowStatusPath(texts::ErrorLoading, SourceFileName);
        ApplicationMessageBox(texts::OpenFailed, texts::FileErrorCaption, mbOK | mbCancel);
    }
}

void TMain::SetSourceFileName(const std::string& path)
{
    SourceFileName = FileNamePart(path);
    SourceDir = FolderPart(path);
    ShowCaption(SourceFileName);
    ShowStatusPath(texts::Loaded, SourceDir + SourceFileName);
    WriteSettingsPath(SourceDir);
}

void TMain::LoadSourceFile(const std::string& path)
{
    SetEditorText(Utf8TextOfLines(LoadTextBytes(path)));
    SynEdit->markerDeleteAll();
    ExecMark = -1;
    Modified = false;
    SaveDialog1.FileName = path;
    SourceBaseName = StemOf(SourceFileName);
    Compiled = false;
    HasFileName = true;
}

void TMain::SaveAsClick()
{
    if (!SaveDialog1.Execute()) return;
    HasFileName = true;
    SaveClick();
}

void TMain::SaveClick()
{
    if (!HasFileName) {
        SaveAsClick();
        return;
    }
    if (!AcceptLostCharacters()) return;
    ButtonDown(ToolButton3);
    SaveTextFile(SaveDialog1.FileName, SourceLines());
    SourceFileName = FileNamePart(SaveDialog1.FileName);
    SourceBaseName = StemOf(SourceFileName);
    // (On this system a folder of "\" is the root itself; it needs no drive letter.)
    SourceDir = FolderPart(SaveDialog1.FileName);
    WriteSettingsPath(SourceDir);
    ShowCaption(SourceFileName);
    ShowStatusPath(texts::Saved, SourceDir + SourceFileName);
    Modified = false;
    Save1->setEnabled(false);
    ToolButton3->setEnabled(false);
}

// The source file holds Windows-1252: a character the editor holds beyond it would be saved as
// "?". The user is asked first, told the first such character and its line; false for No.
bool TMain::AcceptLostCharacters()
{
    const QString text = EditorText();
    const qsizetype at = FirstNonAnsi(text);
    if (at < 0) return true;
    const char32_t code = text.at(at).isHighSurrogate() && at + 1 < text.size()
                              ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                              : text.at(at).unicode();
    const QString character = QString::fromUcs4(&code, 1);
    const qsizetype line = text.left(at).count(QLatin1Char('\n')) + 1;
    const QString question = QString::fromLatin1(texts::NonAnsiQuestion)
                                 .arg(character, QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                 .arg(line);
    return MessageDlgUnicode(question, TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes;
}

// File names are shown as the file system has them, whatever letters they hold; the status
// panel shows the native path.
void TMain::ShowCaption(const std::string& fileName)
{
    setWindowTitle(ToQ(CaptionPrefix) + PathToQ(fileName));
}

void TMain::ShowStatusPath(const char* label, const std::string& path)
{
    Status->SetNativeText(0, ToQ(label) + PathToQ(path));
    SetStatusText(1, "");
}

// New and Open clear the breakpoints in the meter and wait for it: not while another operation
// waits (New pressed again during its own clearing, say). Asked before the save question, so a
// refused press asks nothing.
bool TMain::ClearingRefused()
{
    return BreakPoints->UsedSlots != 0 && PortOpen() && RefusedWhileWaiting();
}

// The save question for a changed source, then the breakpoint clearing. False when the user
// wanted the source saved and it was not (the dialog was cancelled): the New, Open or close that
// asked must not go on and lose the text.
bool TMain::CheckSaveAndClearBreakpoints()
{
    // Esc and the close box do not answer No: a user who presses them means to step back, not
    // to lose the edits.
    if (Modified && MessageDlgButtonsOnly(texts::SaveQuestion, TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes) {
        SaveClick();
        if (Modified) return false;
    }
    if (BreakPoints->UsedSlots == 0) return true;
    if (!PortOpen()) {
        MessageDlg(texts::PortClosedBreakpoints, TMsgDlgType::mtWarning, mbOK);
    } else {
        ClearBreakpointRegisters();
    }
    BreakPoints->Reset();
    return true;
}

std::string TMain::ReadSettingsPath()
{
    OpenSettingsKey();
    const std::string path = Registry->ReadString(texts::ValuePath);
    Registry->CloseKey();
    return path;
}

void TMain::WriteSettingsPath(const std::string& folder)
{
    OpenSettingsKey();
    Registry->WriteString(texts::ValuePath, folder);
    Registry->CloseKey();
}

}  // namespace ulmar
