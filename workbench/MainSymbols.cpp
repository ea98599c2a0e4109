// The symbol trees, the user symbols of the last compile and the debug information.
#include <QMenu>

#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseTemplates.h"
#include "platform/Text.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/TextFile.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"

namespace ulmar {

// Fills both symbol trees from a symbols file. (The trees come with their own work; until then
// they stay empty.)
void TMain::LoadSymbols(const std::string&)
{
}

// Removes the user variables of the last compile. (Comes with the symbol trees.)
void TMain::RemoveUserSymbols()
{
}

// One user variable into the "Functional Listing". (Comes with the symbol trees.)
void TMain::AddUserSymbol(const std::string&)
{
}

// Rebuilds the editor's templates menu: one item per template, the body as its hint. Items added
// before a failure stay in the menu.
void TMain::LoadTemplates(const std::string& path)
{
    try {
        PopupMenuTemplates->clear();
        const TKelParseTemplates templates(NativePath(path));
        for (int32_t i = 0; i < templates.TemplateCount; ++i) {
            QAction* item = PopupMenuTemplates->addAction(ToQ(templates.GetName(i)));
            item->setToolTip(ToQ(templates.GetBody(i)));
            item->setProperty("Body", QByteArray::fromStdString(templates.GetBody(i)));
        }
    } catch (const std::exception&) {
        throw Exception("Error parsing templates file.");
    }
}

// The debug information of a compile: user-symbol lines, then from the line holding
// "BREAKPOINTS" on, the breakpoint table's line addresses.
void TMain::LoadDebugInfo(const std::string& path)
{
    if (!FileExists(path)) return;
    RemoveUserSymbols();
    const std::vector<std::string> lines = LoadTextFile(NativePath(path), NulByte::EndsText);
    bool breakpoints = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        try {
            if (!breakpoints && lines[i].find("BREAKPOINTS") != std::string::npos) breakpoints = true;
            if (breakpoints) BreakPoints->AddLine(lines[i]);
            else AddUserSymbol(lines[i]);
        } catch (const std::exception&) {
            MessageDlg("Error loading file " + path + "\r\n\r\nInvalid data on line " + IntToStr(static_cast<int64_t>(i)),
                       TMsgDlgType::mtWarning, mbOK);
            return;
        }
    }
}

}  // namespace ulmar
