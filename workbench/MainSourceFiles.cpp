// New, open and save of source files, and the editor state that follows them.
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "parsers/TextLines.h"
#include "workbench/Main.h"

namespace ulmar {

// The least the start-up needs until the source-file work lands: an empty editor and its caption.
void TMain::NewFile()
{
    SynEdit->clear();
    Modified = Compiled = HasFileName = false;
    setWindowTitle(ToQ(CaptionPrefix + "New.bas"));
}

void TMain::SourceChange() {}
void TMain::Open1Click() {}
void TMain::SaveAsClick() {}
void TMain::SaveClick() {}

void TMain::SetSourceFileName(const std::string& path)
{
    const size_t cut = path.find_last_of("\\:");
    SourceFileName = cut == std::string::npos ? path : path.substr(cut + 1);
}

void TMain::LoadSourceFile(const std::string& path)
{
    const size_t dot = SourceFileName.find_last_of('.');
    SourceBaseName = dot == std::string::npos ? SourceFileName : SourceFileName.substr(0, dot);
    std::string text;
    for (const std::string& line : LoadTextLines(NativePath(path))) text += line + "\n";
    SynEdit->setText(ToQ(text));
    HasFileName = true;
    setWindowTitle(ToQ(CaptionPrefix + SourceFileName));
}

void TMain::CheckSaveAndClearBreakpoints() {}

}  // namespace ulmar
