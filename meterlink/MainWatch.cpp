// The watch window: rows of meter registers, dropped from the symbol trees, read from the meter
// while they are switched on. Every reply to a read of a row's register updates the row and, while
// the row is on, queues the next read: the polling is nothing but these follow-up reads.
//
// Rows are the system's rows: row 0 is the header row, shown by the table's horizontal header
// (so the user can resize the columns there) and standing hidden as table row 0; rows 1 to 31 are
// table rows 1 to 31 and hold the watches from the top without gaps.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTreeWidget>

#include "meterlink/DlgEditWatch.h"
#include "meterlink/LinkLogic.h"
#include "meterlink/LinkTexts.h"
#include "meterlink/PollReads.h"
#include "meterlink/WatchLogic.h"
#include "meterlink/WatchTexts.h"
#include "parsers/MapClasses.h"
#include "platform/Text.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"
#include "workbench/SymbolTree.h"

namespace ulmar {

namespace {

enum WatchColumn { kActive = 0, kLabel = 1, kRegister = 2, kFormat = 3, kValue = 4, kColumns = 5 };

// A cell's text as the grid holds it; row 0 is the header row.
QString CellText(const QTableWidget& grid, int column, int row)
{
    const QTableWidgetItem* item = row == 0 ? grid.horizontalHeaderItem(column) : grid.item(row, column);
    return item ? item->text() : QString();
}

// The Value column takes up what the other columns leave of the cells' area, keeping at least
// the width of its header.
void FitValueColumn(QTableWidget* grid)
{
    int others = 0;
    for (int column = 0; column < kValue; ++column) others += grid->columnWidth(column);
    const int least = grid->horizontalHeader()->sectionSizeHint(kValue);
    grid->setColumnWidth(kValue, std::max(least, grid->viewport()->width() - others));
}

// The grid's mouse and drag events, for the cells and for the header row alike. The table's own
// handling of a drop is never reached: a symbol becomes a row only through WatchDropLabel, and
// the tree it came from must not lose it as a moved item.
class WatchGridEvents : public QObject {
public:
    explicit WatchGridEvents(TMain& main) : QObject(&main), Main(main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: return DragOver(static_cast<QDragMoveEvent*>(event));
        case QEvent::Drop: return Drop(static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonPress: return Press(watched, static_cast<QMouseEvent*>(event));
        case QEvent::MouseMove: Main.WatchMouseHover(GridPoint(watched, static_cast<QMouseEvent*>(event))); break;
        case QEvent::MouseButtonRelease: Main.WatchMouseUp(); break;
        case QEvent::MouseButtonDblClick:
            if (watched == Main.StringGrid1->viewport()) Main.EditWatchWindow();
            break;
        // The grid's width changes with the window's layout, its size and the splitter alike.
        case QEvent::Resize:
            if (watched == Main.StringGrid1->viewport()) FitValueColumn(Main.StringGrid1);
            break;
        default: break;
        }
        return false;
    }

private:
    QPoint GridPoint(QObject* watched, const QMouseEvent* event) const
    {
        return static_cast<QWidget*>(watched)->mapTo(Main.StringGrid1, event->position().toPoint());
    }

    bool DragOver(QDragMoveEvent* event)
    {
        if (!Main.WatchDragOver(event->source())) return false;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    bool Drop(QDropEvent* event)
    {
        Main.WatchDropLabel(event->source());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    // The right button chooses the row the context menu acts on; the grid's own selection would
    // pick the row under the mouse instead, so it does not see that press.
    bool Press(QObject* watched, const QMouseEvent* event)
    {
        Main.WatchMouseDown(event->button(), GridPoint(watched, event));
        return event->button() == Qt::RightButton;
    }

    TMain& Main;
};


}  // namespace

void TMain::BindWatchEvents()
{
    StringGrid1->setRowHidden(0, true);
    auto* events = new WatchGridEvents(*this);
    for (QWidget* surface : {StringGrid1->viewport(), StringGrid1->horizontalHeader()->viewport()}) {
        surface->setMouseTracking(true);
        surface->installEventFilter(events);
    }
    const auto showMenu = [this](QWidget* surface, const QPoint& position) {
        WatchPopupMenu->popup(surface->mapToGlobal(position));
    };
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this, showMenu](const QPoint& position) { showMenu(StringGrid1->viewport(), position); });
    QHeaderView* header = StringGrid1->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [header, showMenu](const QPoint& position) { showMenu(header->viewport(), position); });
    connect(Splitter3, &QSplitter::splitterMoved, this, [this] { Splitter3Moved(); });
    connect(WatchOnOff1, &QAction::triggered, this, [this] { WatchOnOff1Click(); });
    connect(Delete1, &QAction::triggered, this, [this] { WatchDelete(); });
    for (QAction* item : {AllOn1, AllOff1})
        connect(item, &QAction::triggered, this, [this, item] { WatchAllOnOff(item); });
    for (QAction* item : {Text1, Binary1, Octal1, Decimal1})
        connect(item, &QAction::triggered, this, [this, item] { WatchFormatClick(item); });
}

// ---------------------------------------------------------------- cells and rows

std::string TMain::WatchCell(int column, int row) const
{
    return FromQ(CellText(*StringGrid1, column, row));
}

void TMain::SetWatchCell(int column, int row, const std::string& text)
{
    StringGrid1->setItem(row, column, new QTableWidgetItem(ToQ(text)));
}

int TMain::WatchRow() const
{
    return std::max(0, StringGrid1->currentRow());
}

void TMain::SetWatchRow(int row)
{
    StringGrid1->setCurrentCell(row, std::max(0, StringGrid1->currentColumn()));
}

QPoint TMain::WatchCellAt(const QPoint& position) const
{
    const QHeaderView* header = StringGrid1->horizontalHeader();
    const QPoint inHeader = header->viewport()->mapFrom(StringGrid1, position);
    if (header->isVisible() && header->viewport()->rect().contains(inHeader)) {
        const int column = header->logicalIndexAt(inHeader.x());
        return column < 0 ? QPoint(-1, -1) : QPoint(column, 0);
    }
    const QPoint inCells = StringGrid1->viewport()->mapFrom(StringGrid1, position);
    if (!StringGrid1->viewport()->rect().contains(inCells)) return {-1, -1};
    const int column = StringGrid1->columnAt(inCells.x());
    const int row = StringGrid1->rowAt(inCells.y());
    if (column < 0 || row < 0) return {-1, -1};
    return {column, row};
}

// The first row, counted from the header row, whose Register cell names the register, case
// ignored; 0 when none (a match in the header row counts as none).
// Every read reply looks here, so a cell's text is compared as it stands: only a text with
// characters the code page lacks needs the trip through it (they read as "?" there).
int TMain::FindWatchRow(const std::string& reg)
{
    const QString wanted = ToQ(reg);
    for (int row = 0; row < StringGrid1->rowCount(); ++row) {
        const QString text = CellText(*StringGrid1, kRegister, row);
        const QString asSent = FirstNonAnsi(text) < 0 ? text : ToQ(FromQ(text));
        if (asSent.compare(wanted, Qt::CaseInsensitive) == 0) return row;
    }
    return 0;
}

// ---------------------------------------------------------------- replies and switching

// The row shows the reply in its format and, while it is on, reads its register again. Digits
// too large to convert raise before the row changes, and no further read follows.
void TMain::UpdateWatchRow(int row, const std::string& reply)
{
    const WatchReading reading = ReadingFor(WatchCell(kFormat, row), reply);
    if (reading.Format != WatchCell(kFormat, row)) SetWatchCell(kFormat, row, reading.Format);
    SetWatchCell(kValue, row, reading.Value);
    if (WatchCell(kActive, row) == texts::WatchOn) QueueWatchRead(WatchCell(kRegister, row));
}

// The row keeps what it shows; while it is on, its register is read again.
void TMain::WatchWaits(int row)
{
    if (WatchCell(kActive, row) == texts::WatchOn) QueueWatchRead(WatchCell(kRegister, row));
}

// A watched register is polled by one read at a time, however often All On is chosen or the
// value edited.
void TMain::QueueWatchRead(const std::string& reg)
{
    QueueReadOnce(*CommandQueue, ReadCommandFor(reg));
}

void TMain::WatchOnOff1Click()
{
    const int row = WatchRow();
    if (row == 0 || WatchCell(kActive, row).empty()) return;
    const WatchSwitch next = SwitchWatch(WatchCell(kActive, row), PortOpen());
    SetWatchCell(kActive, row, next.Active);
    if (next.Read) QueueWatchRead(WatchCell(kRegister, row));
}

void TMain::WatchAllOnOff(const QAction* sender)
{
    SetAllWatches(sender->property("Tag").toInt() != 0);
}

// Every watch row, from the top down to the first free one. Switching on reads every row whose
// register has no read waiting already.
void TMain::SetAllWatches(bool on)
{
    const bool open = PortOpen();
    for (int row = 1; row < StringGrid1->rowCount() && !WatchCell(kActive, row).empty(); ++row) {
        const bool read = on && open;
        SetWatchCell(kActive, row, read ? texts::WatchOn : texts::WatchOff);
        if (read) QueueWatchRead(WatchCell(kRegister, row));
    }
}

std::set<std::string> TMain::PollCommands()
{
    std::set<std::string> polls = {ReadCommandFor(ControlRegister), ReadCommandFor(IntToStr(WatchpointRegister))};
    for (int row = 1; row < StringGrid1->rowCount() && !WatchCell(kActive, row).empty(); ++row)
        polls.insert(ReadCommandFor(WatchCell(kRegister, row)));
    return polls;
}

// ---------------------------------------------------------------- rows added, edited, deleted

// Drags from the grid's point of view: any source, anywhere.
bool TMain::WatchDragOver(const QObject*) const
{
    return true;
}

// A symbol from either tree becomes the next free row, switched off; nothing is sent.
void TMain::WatchDropLabel(const QObject* source)
{
    const auto* tree = qobject_cast<const QTreeWidget*>(source);
    if (!tree) return;
    const TKelNodeData* record = NodeRecord(tree->currentItem());
    if (!record || WatchCount >= StringGrid1->rowCount()) return;
    SetWatchCell(kActive, WatchCount, texts::WatchOff);
    SetWatchCell(kLabel, WatchCount, record->Label);
    SetWatchCell(kRegister, WatchCount, record->Register);
    SetWatchCell(kFormat, WatchCount, record->Format);
    ++WatchCount;
}

// A new value for the register of the current row, when that row is on. Only Enter sends it: a
// window closed otherwise writes nothing (an empty write would leave the register to whatever the
// meter makes of it). Replies go on while the window is open; a port that closed meanwhile gets
// nothing, as its queue would carry the write to the next meter opened.
void TMain::EditWatchWindow()
{
    const int row = WatchRow();
    if (WatchCell(kActive, row) != texts::WatchOn) return;
    const std::string reg = WatchCell(kRegister, row);
    TDlgEditWatchValue dialog(this);
    dialog.SetValue(WatchCell(kValue, row), WatchCell(kFormat, row));
    const int result = RunModal(dialog);
    if (result != QDialog::Accepted || !PortOpen()) return;
    CommandQueue->Add(WriteCommandFor(reg, dialog.Value));
    CommandQueue->Add(ReadCommandFor(reg));
}

// The rows below move up, with their states and values; the last watch row becomes free. A read
// of the deleted register still in flight finds no row, or another row of that register.
void TMain::WatchDelete()
{
    const int row = WatchRow();
    if (row == 0 || row >= WatchCount) return;
    for (int target = row; target < WatchCount; ++target)
        for (int column = 0; column < kColumns; ++column)
            SetWatchCell(column, target, target + 1 < StringGrid1->rowCount() ? WatchCell(column, target + 1) : "");
    --WatchCount;
}

// The Value cell follows at the row's next reply.
void TMain::WatchFormatClick(const QAction* sender)
{
    const int row = WatchRow();
    if (row == 0) return;
    SetWatchCell(kFormat, row, FromQ(sender->text()));
}

// ---------------------------------------------------------------- mouse and column widths

void TMain::WatchMouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (button != Qt::RightButton) return;
    const QPoint cell = WatchCellAt(position);
    if (cell.y() < 0) return;
    SetWatchRow(std::min(cell.y(), WatchCount));
}

void TMain::WatchMouseHover(const QPoint& position)
{
    const QPoint cell = WatchCellAt(position);
    if (cell.y() < 0) return;
    StringGrid1->setToolTip(QString::fromLatin1(WatchHint(WatchCell(kActive, cell.y()))));
}

// After the user resized a column the columns fill the grid again.
void TMain::WatchMouseUp()
{
    FitValueColumn(StringGrid1);
}

// The splitter changed the grid's width: only the Value column follows it, so the columns the
// user set stay as they are.
void TMain::Splitter3Moved()
{
    FitValueColumn(StringGrid1);
}

}  // namespace ulmar
