#pragma once
// The symbol trees' nodes: a caption and, for a symbol node, the symbol record it holds one share
// of. Every deletion goes through DeleteNode/ClearTree, which release the shares of the nodes they
// delete (the tree widget itself reports no deletions).

#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace ulmar {

class TKelNodeData;

TKelNodeData* NodeRecord(const QTreeWidgetItem* node);
std::string NodeCaption(const QTreeWidgetItem* node);

// A new last child of `parent` (a new last root of `tree` when parent is null).
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption,
                         TKelNodeData* record = nullptr);

// The first child of `parent` (a root when parent is null) captioned exactly `caption`.
QTreeWidgetItem* FindChild(QTreeWidget* tree, QTreeWidgetItem* parent, const std::string& caption);

// Deletes a node and everything below it, releasing each node's share of its record.
void DeleteNode(QTreeWidgetItem* node);
void ClearTree(QTreeWidget* tree);

// Orders a node's children by caption; SortTree orders the roots and every node's children.
void SortChildren(QTreeWidgetItem* node);
void SortTree(QTreeWidget* tree);

// The trees' order: the locale's collation, where letters compare without regard to case or
// accent first (É goes with E); of two captions that differ only in case, the one with the
// lower-case letter first comes first.
bool CaptionLess(const QTreeWidgetItem* a, const QTreeWidgetItem* b);

}  // namespace ulmar
