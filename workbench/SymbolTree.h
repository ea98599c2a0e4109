#pragma once
// The symbol trees' nodes: a caption and, for a symbol node, the symbol record it holds one share
// of, released when the node is deleted.

#include <QHash>
#include <QString>

#include <initializer_list>
#include <string>
#include <unordered_map>

class QTreeWidget;
class QTreeWidgetItem;

namespace ulmar {

class TKelNodeData;

TKelNodeData* NodeRecord(const QTreeWidgetItem* node);
std::string NodeCaption(const QTreeWidgetItem* node);

// A new last child of `parent` (a new last root of `tree` when parent is null).
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption,
                         TKelNodeData* record = nullptr);
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& caption,
                         TKelNodeData* record = nullptr);
inline QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const char* caption,
                                TKelNodeData* record = nullptr)
{
    return AddNode(tree, parent, std::string(caption), record);
}

// The first child of a caption, found without going through the children one by one: a node
// with thousands of groups beside each other would make each lookup, and so each record of a
// symbols file, as slow as their number. The index learns a node's children when it is first
// asked about them and keeps up with the ones added after them, so while it is used the tree may
// only grow by new last children (as a load makes it); a sort or a deletion needs a new index.
class ChildIndex {
public:
    explicit ChildIndex(QTreeWidget* tree) : Tree(tree) {}

    // The first child of `parent` (a root when parent is null) captioned exactly `caption`.
    QTreeWidgetItem* Find(QTreeWidgetItem* parent, const QString& caption);

private:
    struct Children {
        int Known = 0;  // how many of the first children are in First
        QHash<QString, QTreeWidgetItem*> First;
    };
    QTreeWidget* Tree;
    std::unordered_map<QTreeWidgetItem*, Children> Nodes;
};

// Deletes a node and everything below it, releasing each node's share of its record.
void DeleteNode(QTreeWidgetItem* node);
// Deletes every node of the trees, in the order given.
void ClearTrees(std::initializer_list<QTreeWidget*> trees);

// Orders a node's children by caption; SortBelow orders every node's children below a node.
// The order is the locale's collation, where letters compare without regard to case or accent
// first (É goes with E); of two captions that differ only in case, the one with the lower-case
// letter first comes first. Captions that are equal keep their order.
void SortChildren(QTreeWidgetItem* node);
void SortBelow(QTreeWidgetItem* node);

// A root filled out of its tree's sight: a view that watched each of many nodes arrive, and each
// move of a sort, would take longer than making them. The root joins its tree as the tree's last
// root by Show, or when this object goes (a load that failed half-way shows what it made).
class RootInMaking {
public:
    RootInMaking(QTreeWidget* tree, const std::string& caption);
    ~RootInMaking();
    RootInMaking(const RootInMaking&) = delete;
    RootInMaking& operator=(const RootInMaking&) = delete;

    QTreeWidgetItem* Node() const { return Root; }
    void Show();

private:
    QTreeWidget* Tree;
    QTreeWidgetItem* Root;
    bool Shown = false;
};

}  // namespace ulmar
