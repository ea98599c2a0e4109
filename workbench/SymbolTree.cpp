#include "workbench/SymbolTree.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include "parsers/MapClasses.h"
#include "platform/Text.h"

namespace ulmar {

namespace {

// A symbol node keeps its record beside its caption: no item data to look up. It holds one share
// of the record, which it releases when it is deleted, however that happens (its tree's clear
// deletes every node without telling anyone).
class SymbolNode : public QTreeWidgetItem {
public:
    static constexpr int Kind = QTreeWidgetItem::UserType + 1;
    SymbolNode(const QString& caption, TKelNodeData* record) : QTreeWidgetItem(Kind), Record(record) { setText(0, caption); }
    ~SymbolNode() override { TKelNodeData::ReleaseShare(Record); }
    SymbolNode(const SymbolNode&) = delete;
    SymbolNode& operator=(const SymbolNode&) = delete;
    TKelNodeData* const Record;
};

}  // namespace

TKelNodeData* NodeRecord(const QTreeWidgetItem* node)
{
    return node && node->type() == SymbolNode::Kind ? static_cast<const SymbolNode*>(node)->Record : nullptr;
}

std::string NodeCaption(const QTreeWidgetItem* node)
{
    return FromQ(node->text(0));
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption, TKelNodeData* record)
{
    QTreeWidgetItem* node = record ? new SymbolNode(caption, record) : new QTreeWidgetItem;
    if (!record) node->setText(0, caption);
    if (parent) parent->addChild(node);
    else tree->addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption, TKelNodeData* record)
{
    return AddNode(tree, parent, ToQ(caption), record);
}

QTreeWidgetItem* ChildIndex::Find(QTreeWidgetItem* parent, const QString& caption)
{
    Children& children = Nodes[parent];
    const int count = parent ? parent->childCount() : Tree->topLevelItemCount();
    for (; children.Known < count; ++children.Known) {
        QTreeWidgetItem* child = parent ? parent->child(children.Known) : Tree->topLevelItem(children.Known);
        QString text = child->text(0);
        if (!children.First.contains(text)) children.First.insert(std::move(text), child);
    }
    return children.First.value(caption, nullptr);
}

// The node leaves its view first, in one step; the rest happens out of the view's sight.
void DeleteNode(QTreeWidgetItem* node)
{
    if (QTreeWidgetItem* parent = node->parent()) parent->removeChild(node);
    else if (QTreeWidget* tree = node->treeWidget()) tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
    delete node;
}

// The trees' own clear takes the nodes down as fast as they can go, each symbol node releasing
// its share as it goes.
void ClearTrees(std::initializer_list<QTreeWidget*> trees)
{
    for (QTreeWidget* tree : trees) tree->clear();
}

namespace {

// The user's language decides the order; without one (the C locale, common on servers and in
// containers) accented letters still go with their base letters, as a Windows user sees them.
QCollator MakeCollator()
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    return collator;
}

const QCollator& Collator()
{
    static const QCollator collator = MakeCollator();
    return collator;
}

// Sorts nodes by caption. Each caption is fetched and turned into its collation key once: a
// comparison then compares two keys of bytes, not two texts by the locale's rules.
void SortByCaption(QList<QTreeWidgetItem*>& nodes)
{
    struct Keyed {
        QCollatorSortKey key;
        QString caption;
        QTreeWidgetItem* node;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(nodes.size()));
    for (QTreeWidgetItem* node : nodes) {
        QString caption = node->text(0);
        keyed.push_back({Collator().sortKey(caption), std::move(caption), node});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const int order = a.key.compare(b.key);
        return order != 0 ? order < 0 : a.caption < b.caption;
    });
    for (qsizetype i = 0; i < nodes.size(); ++i) nodes[i] = keyed[static_cast<size_t>(i)].node;
}

}  // namespace

void SortChildren(QTreeWidgetItem* node)
{
    if (node->childCount() < 2) return;
    QList<QTreeWidgetItem*> children = node->takeChildren();
    SortByCaption(children);
    node->addChildren(children);
}

void SortBelow(QTreeWidgetItem* node)
{
    SortChildren(node);
    for (int i = 0; i < node->childCount(); ++i) SortBelow(node->child(i));
}

RootInMaking::RootInMaking(QTreeWidget* tree, const std::string& caption)
    : Tree(tree), Root(new QTreeWidgetItem(QStringList{ToQ(caption)}))
{
}

RootInMaking::~RootInMaking()
{
    Show();
}

void RootInMaking::Show()
{
    if (Shown) return;
    Shown = true;
    Tree->addTopLevelItem(Root);
}

}  // namespace ulmar
