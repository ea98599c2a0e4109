// The Help menu's items, one per help file.
#include <QAction>

#include "platform/Text.h"
#include "workbench/Main.h"

namespace ulmar {

namespace {

// The file's name without its folder (after the last backslash or colon), less its last four
// characters (the extension); "" when the name has four characters or fewer.
std::string HelpCaption(const std::string& file)
{
    const size_t cut = file.find_last_of("\\:");
    const std::string name = cut == std::string::npos ? file : file.substr(cut + 1);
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
    const QString wanted = PlainCaption(ToQ(caption));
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
    auto* item = new QAction(ToQ(caption), Help1);
    item->setIcon(ImageList1[11]);
    connect(item, &QAction::triggered, this, [this, item] { OnClickHelp(item); });
    Help1->addAction(item);
}

void TMain::RemoveHelpMenuItem(const std::string& file)
{
    if (file.empty()) return;
    if (QAction* item = FindItem(Help1, HelpCaption(file))) delete item;
}

// Opens the help file named by the item. (Showing help comes with the help viewer.)
void TMain::OnClickHelp(QAction*)
{
}

}  // namespace ulmar
