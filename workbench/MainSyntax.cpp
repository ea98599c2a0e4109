// The syntax-highlighting dialog's run and the syntax file it writes.
#include <memory>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "workbench/DlgSyntaxHighlighting.h"
#include "workbench/Main.h"
#include "workbench/MainTexts.h"
#include "workbench/SettingsTexts.h"
#include "workbench/SyntaxHighlighter.h"

namespace ulmar {

// A failed write of the syntax file leaves the trees' fonts as they were; the exception goes on
// to the default handler.
void TMain::GUISetup()
{
    auto dialog = std::make_unique<TDlgHighlight>(nullptr);
    if (RunModal(*dialog) == mrOk) WriteSyntaxFile();
    dialog.reset();
    ApplyTreeFonts();
}

// The attribute sections first, then the editor's own values in section "Background". Each key
// is written in place, and the keyword lists are left as they are. The file is written once,
// with every key, or not at all.
void TMain::WriteSyntaxFile()
{
    TIniFileUpdate ini(InstallFile(texts::ConfigFolder + SyntaxFileName));
    Syntax->SaveAttributes(ini);
    const char* section = texts::SectionBackground;
    ini.WriteInteger(section, texts::KeyBackground, Syntax->EditorColor());
    ini.WriteInteger(section, texts::KeyHighlight, static_cast<int32_t>(HighlightColor));
    ini.WriteString(section, texts::KeyFontName, FromQ(Syntax->EditorFont().family()));
    ini.WriteInteger(section, texts::KeyFontColor, Syntax->FontColor());
    ini.WriteInteger(section, texts::KeyFontSize, Syntax->EditorFont().pointSize());
    ini.UpdateFile();
}

}  // namespace ulmar
