#include "meterlink/WatchColumns.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <algorithm>
#include <vector>

#include "meterlink/LinkTexts.h"
#include "meterlink/WatchTexts.h"

namespace ulmar {

namespace {

// What each column is made to show, besides its header: the states, a label as long as the form's
// column held (eight characters), a register number, the display formats.
std::vector<QString> ColumnTexts(int column)
{
    switch (column) {
    case 0: return {QString::fromLatin1(texts::WatchOn), QString::fromLatin1(texts::WatchOff)};
    case 1: return {QString(8, QLatin1Char('x'))};
    case 2: return {QStringLiteral("00000")};
    case 3:
        return {QString::fromLatin1(texts::WatchBinary), QString::fromLatin1(texts::WatchOctal),
                QString::fromLatin1(texts::WatchDecimal)};
    default: return {};
    }
}

// The width a cell needs to show `text` whole, as the grid's own items measure it.
int CellWidth(const QTableWidget& grid, const QString& text)
{
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.font = grid.font();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const QSize needed = grid.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &grid);
    return needed.width() + (grid.showGrid() ? 1 : 0);
}

}  // namespace

void StartWatchColumns(QTableWidget& grid)
{
    for (int column = 0; column + 1 < grid.columnCount(); ++column) {
        int width = grid.horizontalHeader()->sectionSizeHint(column);
        for (const QString& text : ColumnTexts(column)) width = std::max(width, CellWidth(grid, text));
        grid.setColumnWidth(column, width);
    }
}

}  // namespace ulmar
