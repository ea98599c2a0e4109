// The watch window: rows of meter registers polled while they are switched on.
#include <QTableWidget>

#include "meterlink/LinkLogic.h"
#include "meterlink/LinkTexts.h"
#include "platform/Text.h"
#include "workbench/Main.h"

namespace ulmar {

// Switches every watch row on or off. (The watch window comes with its own work; until then
// there are no rows.)
void TMain::SetAllWatches(bool)
{
}

// The first watch row whose Register cell names the register, case ignored; 0 when none.
int TMain::FindWatchRow(const std::string& reg)
{
    const QString wanted = ToQ(reg);
    for (int row = 1; row < StringGrid1->rowCount(); ++row) {
        const QTableWidgetItem* item = StringGrid1->item(row, 2);
        if (item && item->text().compare(wanted, Qt::CaseInsensitive) == 0) return row;
    }
    return 0;
}

// The row shows the reply and, while it is on, reads its register again. (The display formats
// come with the watch window's own work.)
void TMain::UpdateWatchRow(int row, const std::string& reply)
{
    StringGrid1->setItem(row, 4, new QTableWidgetItem(ToQ(reply)));
    const QTableWidgetItem* active = StringGrid1->item(row, 0);
    const QTableWidgetItem* reg = StringGrid1->item(row, 2);
    if (active && reg && active->text() == QLatin1String(texts::WatchOn))
        CommandQueue->Add(ReadCommandFor(FromQ(reg->text())));
}

}  // namespace ulmar
