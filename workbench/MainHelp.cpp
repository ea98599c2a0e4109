// The Help menu's items, one per help file.
#include <QAction>

#include <QTreeWidget>

#include "parsers/MapClasses.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/WinHelp.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/MainGlobals.h"
#include "workbench/SymbolTexts.h"
#include "workbench/SymbolTree.h"
#include "workbench/Main.h"

namespace ulmar {

namespace {

// The file's name without its folder (after the last backslash, colon or, in a native path,
// slash), less its last four characters (the extension); "" when the name has four characters
// or fewer.
std::string HelpCaption(const std::string& file)
{
    const std::string name = FileNamePart(PathText(file));
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

// Menu captions match as the menu's Find matches them: without their accelerator marks and
// without regard to case.
QString PlainCaption(const QString& caption)
{
    return QString(caption).remove(QLatin1Char('&')).toCaseFolded();
}

QAction* FindItem(QMenu* menu, const std::string& caption)
{
    const QString wanted = PlainCaption(SettingToQ(caption));
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && PlainCaption(item->text()) == wanted) return item;
    return nullptr;
}

}  // namespace

void TMain::AddHelpMenuItem(const std::string& file)
{
    if (file.empty()) return;
    const std::string caption = HelpCaption(file);
    if (FindItem(Help1, caption)) return;
    auto* item = new QAction(SettingToQ(caption), Help1);
    item->setIcon(ImageList1[11]);
    connect(item, &QAction::triggered, this, [this, item] { OnClickHelp(item); });
    Help1->addAction(item);
}

void TMain::RemoveHelpMenuItem(const std::string& file)
{
    if (file.empty()) return;
    if (QAction* item = FindItem(Help1, HelpCaption(file))) delete item;
}

void TMain::OnClickHelp(QAction* sender)
{
    if (sender) ShowHelp(SettingFromQ(sender->text()), HELP_KEY, texts::HelpIntroduction);
}

void TMain::ShowHelp(const std::string& file, unsigned command, const std::string& key)
{
    if (file.empty()) {
        MessageDlg(texts::NoHelpFile, TMsgDlgType::mtInformation, mbOK);
        return;
    }
    HelpRequest request{InstallDir + file, command, std::string(), 0};
    if (command == HELP_KEY) request.Keyword = key;
    else if (command == HELP_CONTEXT) request.Context = StrToInt(key);
    else return;
    // Nothing silent: a help file no viewer can show is named to the user.
    const std::string reason = WinHelp(request);
    if (!reason.empty())
        MessageDlgOfSettings(texts::HelpNotShown1 + NativePath(HelpFileOf(request)) + texts::HelpNotShown2 + reason,
                   TMsgDlgType::mtWarning, mbOK);
}

// Help for the tree node the menu was opened over: a root or group at its caption, a leaf that
// speaks of "USER" at the user-memory topic, a symbol at its register number.
void TMain::WhatsThis1Click()
{
    auto* tree = qobject_cast<QTreeWidget*>(PopupComponent);
    if (!tree) return;
    QTreeWidgetItem* node = tree->currentItem();
    if (!node || !node->isSelected()) return;
    if (node->childCount() > 0) {
        ShowHelp(CompilerHelpFile, HELP_KEY, NodeCaption(node));
    } else if (node->text(0).toUpper().contains(QStringLiteral("USER"))) {
        ShowHelp(CompilerHelpFile, HELP_KEY, texts::HelpUserMemory);
    } else if (const TKelNodeData* record = NodeRecord(node)) {
        ShowHelp(CompilerHelpFile, HELP_CONTEXT, record->Register);
    }
}

// A right click selects the node under the mouse (or none) before the menu opens.
void TMain::TreeView1ContextPopup(QTreeWidget* tree, const QPoint& position)
{
    QTreeWidgetItem* node = tree->itemAt(position);
    tree->clearSelection();
    if (node) {
        tree->setCurrentItem(node);
        node->setSelected(true);
    }
    PopupComponent = tree;
    RegisterListPopupMenu->popup(tree->viewport()->mapToGlobal(position));
}

}  // namespace ulmar
