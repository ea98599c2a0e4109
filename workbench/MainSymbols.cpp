// The symbol trees, the user variables of the last compile, the debug information and the
// templates menu.
#include <QApplication>
#include <QMenu>
#include <QTreeWidget>

#include "parsers/ParseBreakpoints.h"
#include "parsers/ParseTemplates.h"
#include "parsers/ParseTreeNodes.h"
#include "parsers/ParseVersion.h"
#include "platform/Dialogs.h"
#include "platform/ScreenCursor.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/TextFile.h"
#include "platform/runtime/SysUtils.h"
#include "platform/runtime/Unicode.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/MsgSplashKelmora.h"
#include "workbench/SymbolTexts.h"
#include "workbench/SymbolTree.h"

namespace ulmar {

namespace {

void WarnBadLine(const std::string& path, size_t index)
{
    MessageDlgOfSettings(texts::ErrorLoadingFile + path + texts::InvalidDataOnLine + IntToStr(static_cast<int64_t>(index)),
               TMsgDlgType::mtWarning, mbOK);
}

}  // namespace

// Rebuilds both trees from a symbols file: every symbol under the root of the alphabetic listing,
// and under the last group of each of its group paths in the functional listing.
void TMain::LoadSymbols(const std::string& path)
{
    if (!FileExists(path)) return;
    HourglassCursor hourglass;
    ClearTrees({TreeView2, TreeView1});
    RootInMaking functional(TreeView1, AnsiText(CompilerName));
    RootInMaking alphabetic(TreeView2, AnsiText(CompilerName));
    // The lines are parsed straight from the file's bytes: a list of all of them first would cost
    // about as much again as the parsing.
    const std::string bytes = LoadTextBytes(path);
    TKelParseTreeNodes reader;
    ChildIndex children(TreeView1);
    std::vector<std::string> groups;
    size_t index = 0;
    ForEachTextLine(bytes, NulByte::EndsText, [&](const char* line, size_t length) {
        if (index++ == 0) {
            SymbolsVersion = TKelParseVersion(std::string(line, length)).Version;
            return true;
        }
        // A big file takes a while: the splash shown meanwhile is painted again when it asks.
        if (index % 1024 == 0) TSplash::KeepPainted();
        try {
            groups.clear();
            TKelNodeData* record = reader.ParseSymbol(line, length, groups).release();
            // The record's nodes share one caption.
            const QString label = ToQ(record->Label);
            AddNode(TreeView2, alphabetic.Node(), label, record);
            // The walk eats the path it is given; the line's paths are not needed after it.
            for (std::string& group : groups)
                AddNode(TreeView1, GroupWalk(reader, children, functional.Node(), std::move(group)), label, record);
            return true;
        } catch (const std::exception&) {
            WarnBadLine(path, index - 1);
            return false;  // nothing after the first bad line is loaded
        }
    });
    if (index == 0) throw SettingsTextError(texts::ErrorLoadingFile + path);
    for (RootInMaking* root : {&functional, &alphabetic}) {
        SortBelow(root->Node());
        root->Show();
        root->Node()->setExpanded(true);
    }
    Compiled = false;
}

// Walks a group path from `start` (the roots when null), making the groups that are missing;
// returns the node reached last.
QTreeWidgetItem* TMain::GroupWalk(TKelParseTreeNodes& reader, ChildIndex& children, QTreeWidgetItem* start,
                                  std::string path)
{
    QTreeWidgetItem* node = start;
    while (!TKelParseTreeNodes::PathEnded(path)) {
        const std::string component = reader.NextGroup(path);
        QTreeWidgetItem* next = FindChildNode(children, node, component);
        node = next ? next : AddNode(TreeView1, node, component);
    }
    return node;
}

// The first child captioned exactly `text`, a group or a symbol: a component that equals the
// label of a symbol beside it leads into that symbol's node.
QTreeWidgetItem* TMain::FindChildNode(ChildIndex& children, QTreeWidgetItem* node, const std::string& text)
{
    return children.Find(node, ToQ(text));
}

// Removes the user variables of the last compile. The groups themselves stay, empty.
void TMain::RemoveUserSymbols()
{
    if (!UserSymbolsNode) return;
    while (UserSymbolsNode->childCount() > 0) DeleteNode(UserSymbolsNode->child(0));
    UserSymbolsNode = nullptr;
}

// The debug information of a compile: user-variable lines, then from the line holding
// "BREAKPOINTS" on, the breakpoint table's line addresses.
void TMain::LoadDebugInfo(const std::string& path)
{
    if (!FileExists(path)) return;
    RemoveUserSymbols();
    const std::vector<std::string> lines = LoadTextFile(path, NulByte::EndsText);
    bool breakpoints = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        try {
            if (!breakpoints && lines[i].find(texts::BreakpointsSection) != std::string::npos) breakpoints = true;
            if (breakpoints) BreakPoints->AddLine(lines[i]);
            else AddUserSymbol(lines[i]);
        } catch (const std::exception&) {
            WarnBadLine(path, i);
            return;
        }
    }
}

// One user variable into the functional listing, under "[User.UserVariables]".
void TMain::AddUserSymbol(const std::string& line)
{
    if (line.empty()) return;
    QTreeWidgetItem* start = TreeView1->topLevelItemCount() > 0 ? TreeView1->topLevelItem(0) : nullptr;
    TKelParseTreeNodes reader;
    // The last user variable's sort moved the nodes about: a new index for this one.
    ChildIndex children(TreeView1);
    std::vector<std::string> groups;
    try {
        std::unique_ptr<TKelNodeData> record = reader.ParseUserSymbol(line, groups);
        // A user variable is born with a share more than it has nodes; dropping it here lets the
        // record go with its last node instead of living on unreachable.
        record->Release();
        TKelNodeData* shared = record.release();
        for (const std::string& group : groups) {
            UserSymbolsNode = GroupWalk(reader, children, start, group);
            AddNode(TreeView1, UserSymbolsNode, shared->Label, shared);
        }
    } catch (const std::exception&) {
        throw Exception(texts::ErrorLoadingFile + line);
    }
    if (UserSymbolsNode) SortChildren(UserSymbolsNode);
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
        throw Exception(texts::TemplatesFileError);
    }
}

}  // namespace ulmar
