#include "meterlink/DlgTCPIPSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include "meterlink/LinkTexts.h"
#include "meterlink/TcpIpTexts.h"
#include "platform/Text.h"

namespace ulmar {

TDlgTcpIp::TDlgTcpIp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint),
      Address(texts::NoAddress)
{
    setObjectName(QStringLiteral("DlgTcpIp"));
    setWindowTitle(QString::fromLatin1(texts::TcpIpCaption));
    setFixedSize(292, 115);
    BuildLayout();
    ComboBox1->clear();
    Edit1->setValue(DefaultPort);
}

void TDlgTcpIp::BuildLayout()
{
    SearchProgress = new QProgressBar(this);
    SearchProgress->setGeometry(8, 6, 276, 20);
    SearchProgress->setRange(2, 255);
    SearchProgress->setValue(2);
    SearchProgress->setFormat(QString::fromLatin1(texts::TcpIpPrompt));
    Label1 = new QLabel(QString::fromLatin1(texts::TcpIpAddressLabel), this);
    Label1->setGeometry(8, 34, 80, 20);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(true);
    ComboBox1->setGeometry(90, 34, 120, 22);
    ComboBox1->lineEdit()->installEventFilter(this);
    Label3 = new QLabel(QString::fromLatin1(texts::TcpIpPortLabel), this);
    Label3->setGeometry(8, 62, 80, 20);
    Edit1 = new QSpinBox(this);
    Edit1->setRange(0, 65535);
    Edit1->setGeometry(90, 62, 70, 22);
    Edit1->setEnabled(false);
    CheckBox1 = new QCheckBox(QString::fromLatin1(texts::TcpIpDefaultPort), this);
    CheckBox1->setGeometry(166, 62, 70, 22);
    CheckBox1->setChecked(true);
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    Button2 = new QPushButton(QString::fromLatin1(texts::TcpIpScanLan), this);
    Button2->setGeometry(216, 34, 68, 22);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Button1 = new QPushButton(QString::fromLatin1(texts::TcpIpOk), this);
    Button1->setGeometry(216, 88, 68, 22);
    Button1->setEnabled(false);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button2->setFocus();
}

void TDlgTcpIp::Button1Click()
{
    Address = FromQ(ComboBox1->currentText());
    Port = Edit1->value();
    accept();
}

// The LAN scan comes with the dialog's own work.
void TDlgTcpIp::Button2Click()
{
}

bool TDlgTcpIp::ComboBox1KeyDown(int key)
{
    Address = FromQ(ComboBox1->currentText());
    Button1->setEnabled(!Address.empty());
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    accept();
    return true;
}

void TDlgTcpIp::CheckBox1Click()
{
    Edit1->setEnabled(!CheckBox1->isChecked());
    if (CheckBox1->isChecked()) Edit1->setValue(DefaultPort);
}

bool TDlgTcpIp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComboBox1->lineEdit() && event->type() == QEvent::KeyPress)
        return ComboBox1KeyDown(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}

}  // namespace ulmar
