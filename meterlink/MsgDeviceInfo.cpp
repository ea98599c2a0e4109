#include "meterlink/MsgDeviceInfo.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Text.h"

namespace ulmar {

TFrmDeviceInfo::TFrmDeviceInfo(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("FrmDeviceInfo"));
    setWindowTitle(QStringLiteral("Device Information"));
    StringGrid1 = new QTableWidget(1, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CheckBox1 = new QCheckBox(QStringLiteral("Show on Port open"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addWidget(CheckBox1);
}

void TFrmDeviceInfo::SetRowCount(int count)
{
    StringGrid1->setRowCount(std::max(1, count));
}

std::string TFrmDeviceInfo::Cell(int column, int row) const
{
    const QTableWidgetItem* item = StringGrid1->item(row, column);
    return item ? FromQ(item->text()) : std::string();
}

void TFrmDeviceInfo::SetCell(int column, int row, const std::string& text)
{
    StringGrid1->setItem(row, column, new QTableWidgetItem(ToQ(text)));
}

}  // namespace ulmar
