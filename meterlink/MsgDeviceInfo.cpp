#include "meterlink/MsgDeviceInfo.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>

#include "meterlink/LinkTexts.h"
#include "platform/Text.h"

namespace ulmar {

TFrmDeviceInfo::TFrmDeviceInfo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmDeviceInfo"));
    setWindowTitle(QString::fromLatin1(texts::DeviceInfoCaption));
    setMinimumWidth(250);
    BuildGrid();
    BuildPanel();
    resize(300, RowHeight * 4 + PanelHeight);
    PlaceGridAndPanel();
}

// Name and value columns are fixed (not selectable, shaded); the register column is hidden when
// the window shows. No header, no grid lines, a vertical scroll bar only.
void TFrmDeviceInfo::BuildGrid()
{
    StringGrid1 = new QTableWidget(1, 3, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setDefaultSectionSize(RowHeight);
    StringGrid1->setShowGrid(false);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
}

void TFrmDeviceInfo::BuildPanel()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Button1 = new QPushButton(QString::fromLatin1(texts::DeviceInfoClose), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->resize(75, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    CheckBox1 = new QCheckBox(QString::fromLatin1(texts::DeviceInfoShowOnOpen), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox1->adjustSize();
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
    auto* item = new QTableWidgetItem(ToQ(text));
    item->setFlags(Qt::ItemIsEnabled);
    if (column < 2) item->setBackground(palette().button());
    StringGrid1->setItem(row, column, item);
}

int TFrmDeviceInfo::DefaultRowHeight() const
{
    return StringGrid1->verticalHeader()->defaultSectionSize();
}

int TFrmDeviceInfo::GridLineWidth() const
{
    return StringGrid1->showGrid() ? 1 : 0;
}

// The window takes the height of its rows and the panel, never more than the screen.
void TFrmDeviceInfo::FormShow()
{
    StringGrid1->setColumnHidden(2, true);
    const int height = (DefaultRowHeight() + GridLineWidth() + 1) * StringGrid1->rowCount() + Panel1->height();
    const QScreen* display = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenHeight = display ? display->geometry().height() : height;
    setMaximumHeight(std::min(height, screenHeight));
    resize(width(), height);
    FormResize();
}

// The button centred in the left half of the panel, the check box in the right half; the name
// column takes 65 % of the width, the value column 35 %.
void TFrmDeviceInfo::FormResize()
{
    // (A hidden window gets its resize event only when it shows.)
    PlaceGridAndPanel();
    const int panelWidth = Panel1->width();
    Button1->move(panelWidth / 4 - Button1->width() / 2, (PanelHeight - Button1->height()) / 2);
    CheckBox1->move(panelWidth * 3 / 4 - CheckBox1->width() / 2, (PanelHeight - CheckBox1->height()) / 2);
    StringGrid1->setColumnWidth(0, static_cast<int>(width() * 0.65));
    StringGrid1->setColumnWidth(1, static_cast<int>(width() * 0.35));
}

void TFrmDeviceInfo::Button1Click()
{
    close();
}

void TFrmDeviceInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmDeviceInfo::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

// The grid fills the window above the bottom panel.
void TFrmDeviceInfo::PlaceGridAndPanel()
{
    Panel1->setGeometry(0, height() - PanelHeight, width(), PanelHeight);
    StringGrid1->setGeometry(0, 0, width(), std::max(0, height() - PanelHeight));
}

}  // namespace ulmar
