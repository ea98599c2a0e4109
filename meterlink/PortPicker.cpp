/*
 * Offers the serial ports the system enumerates in a dialog whose path field also takes a typed
 * path. A process-wide switch and a trial open decide which ports are listed. PickPort calls an
 * installed picker function when one is set; otherwise it builds the dialog over the active window
 * and runs it modally. Choosing a list row copies that row's path into the field, and OK is
 * enabled only while the trimmed field is non-empty.
 */
#include "meterlink/PortPicker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace ulmar {

namespace {

// A function-local static, so the switch starts false and one value is shared by every caller.
bool& ShowInUseSwitch()
{
    static bool showInUse = false;
    return showInUse;
}

// Empty until SetPortPicker installs a function, so PickPort falls back to the dialog.
PortPickerFunction& InstalledPicker()
{
    static PortPickerFunction picker;
    return picker;
}

std::optional<std::string> RunDialog()
{
    TDlgSelectPort dialog(SelectablePorts(EnumeratedPorts(), ShowPortsInUse(), CanOpenPort),
                          QApplication::activeWindow());
    // Cancelling and accepting with a blank field both give std::nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().empty()) return std::nullopt;
    return dialog.ChosenPath();
}

// A port with a description reads like "/dev/ttyUSB0  (USB Serial)", with two blanks before the
// parenthesis.
QString ItemText(const PortCandidate& port)
{
    const QString path = QString::fromStdString(port.Path);
    if (port.Description.empty()) return path;
    return path + QStringLiteral("  (") + QString::fromStdString(port.Description) + QStringLiteral(")");
}

}  // namespace

std::vector<PortCandidate> EnumeratedPorts()
{
    std::vector<PortCandidate> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.systemLocation().toStdString(), info.description().toStdString()});
    return ports;
}

bool CanOpenPort(const std::string& path)
{
    QSerialPort port;
    port.setPortName(QString::fromStdString(path));
    // A device another program holds, or one that is gone, fails the open and gives false.
    if (!port.open(QIODevice::ReadWrite)) return false;
    port.close();
    return true;
}

std::vector<PortCandidate> SelectablePorts(const std::vector<PortCandidate>& candidates, bool showInUse,
                                           const std::function<bool(const std::string&)>& canOpen)
{
    // Here canOpen is never called; otherwise each candidate is tried in order and kept only when
    // accepted.
    if (showInUse) return candidates;
    std::vector<PortCandidate> free;
    for (const PortCandidate& port : candidates)
        if (canOpen(port.Path)) free.push_back(port);
    return free;
}

void SetShowPortsInUse(bool value)
{
    ShowInUseSwitch() = value;
}

bool ShowPortsInUse()
{
    return ShowInUseSwitch();
}

std::optional<std::string> PickPort()
{
    // Testing first means an empty function, left by the reset in SetPortPicker, is never invoked.
    if (InstalledPicker()) return InstalledPicker()();
    return RunDialog();
}

void SetPortPicker(PortPickerFunction picker)
{
    InstalledPicker() = std::move(picker);
}

// ---------------------------------------------------------------- the dialog

TDlgSelectPort::TDlgSelectPort(const std::vector<PortCandidate>& ports, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgSelectPort"));
    setWindowTitle(QStringLiteral("Select Port"));
    BuildLayout();
    FillList(ports);
    // Needed when the list is empty: no row gets selected and nothing else disables OK.
    UpdateOkButton();
}

void TDlgSelectPort::BuildLayout()
{
    PortList = new QListWidget(this);
    PortList->setObjectName(QStringLiteral("PortList"));
    PathEdit = new QLineEdit(this);
    PathEdit->setObjectName(QStringLiteral("PathEdit"));
    PathEdit->setPlaceholderText(QStringLiteral("/dev/ttyS0"));
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available ports:"), this));
    layout->addWidget(PortList);
    layout->addWidget(new QLabel(QStringLiteral("Device:"), this));
    layout->addWidget(PathEdit);
    layout->addWidget(Buttons);

    // The stored path, not the shown text, goes into the field; a double click accepts with it.
    connect(PortList, &QListWidget::currentRowChanged, this, &TDlgSelectPort::TakeListChoice);
    connect(PortList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(PathEdit, &QLineEdit::textChanged, this, &TDlgSelectPort::UpdateOkButton);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TDlgSelectPort::FillList(const std::vector<PortCandidate>& ports)
{
    for (const PortCandidate& port : ports) {
        auto* item = new QListWidgetItem(ItemText(port), PortList);
        // The bare path is kept apart because the shown text may carry the description.
        item->setData(Qt::UserRole, QString::fromStdString(port.Path));
    }
    if (PortList->count() > 0) PortList->setCurrentRow(0);
}

void TDlgSelectPort::TakeListChoice()
{
    if (const QListWidgetItem* item = PortList->currentItem())
        PathEdit->setText(item->data(Qt::UserRole).toString());
}

void TDlgSelectPort::UpdateOkButton()
{
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(!ChosenPath().empty());
}

std::string TDlgSelectPort::ChosenPath() const
{
    return PathEdit->text().trimmed().toStdString();
}

}  // namespace ulmar
