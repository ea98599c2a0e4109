#include "workbench/SymbolTree.h"

#include <QCollator>
#include <QLocale>
#include <QTreeWidget>

#include <algorithm>

#include "parsers/MapClasses.h"
#include "platform/Text.h"

namespace ulmar {

TKelNodeData* NodeRecord(const QTreeWidgetItem* node)
{
    return node ? reinterpret_cast<TKelNodeData*>(node->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

std::string NodeCaption(const QTreeWidgetItem* node)
{
    return FromQ(node->text(0));
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption, TKelNodeData* record)
{
    auto* node = new QTreeWidgetItem(QStringList{ToQ(caption)});
    if (record) node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
    if (parent) parent->addChild(node);
    else tree->addTopLevelItem(node);
    return node;
}

QTreeWidgetItem* FindChild(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption)
{
    const QString wanted = ToQ(caption);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : tree->topLevelItem(i);
        if (child->text(0) == wanted) return child;
    }
    return nullptr;
}

void DeleteNode(QTreeWidgetItem* node)
{
    while (node->childCount() > 0) DeleteNode(node->child(0));
    TKelNodeData::ReleaseShare(NodeRecord(node));
    delete node;
}

void ClearTree(QTreeWidget* tree)
{
    while (tree->topLevelItemCount() > 0) DeleteNode(tree->topLevelItem(0));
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

}  // namespace

bool CaptionLess(const QTreeWidgetItem* a, const QTreeWidgetItem* b)
{
    static const QCollator collator = MakeCollator();
    const QString x = a->text(0);
    const QString y = b->text(0);
    const int order = collator.compare(x, y);
    return order != 0 ? order < 0 : x < y;
}

void SortChildren(QTreeWidgetItem* node)
{
    QList<QTreeWidgetItem*> children = node->takeChildren();
    std::stable_sort(children.begin(), children.end(), CaptionLess);
    node->addChildren(children);
}

namespace {

void SortBelow(QTreeWidgetItem* node)
{
    if (node->childCount() == 0) return;
    SortChildren(node);
    for (int i = 0; i < node->childCount(); ++i) SortBelow(node->child(i));
}

}  // namespace

void SortTree(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> roots;
    while (tree->topLevelItemCount() > 0) roots << tree->takeTopLevelItem(0);
    std::stable_sort(roots.begin(), roots.end(), CaptionLess);
    tree->addTopLevelItems(roots);
    for (QTreeWidgetItem* root : roots) SortBelow(root);
}

}  // namespace ulmar
