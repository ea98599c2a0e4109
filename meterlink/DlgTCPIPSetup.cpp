#include "meterlink/DlgTCPIPSetup.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <iterator>

#include "meterlink/LinkTexts.h"
#include "meterlink/TcpIpTexts.h"
#include "meterlink/UserInputHold.h"
#include "platform/Icmp.h"
#include "platform/LocalAddress.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

int PingsPending = 0;

namespace {

// The start of the network-card addresses of the meters' network modules.
constexpr uint8_t kMeterMacPrefix[] = {0x00, 0x20, 0x4A};

bool IsEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

// ---------------------------------------------------------------- pure parts

std::string AddressPrefix(const std::string& localAddress)
{
    const size_t dot = localAddress.rfind('.');
    return dot == std::string::npos ? std::string() : localAddress.substr(0, dot + 1);
}

bool IsMeterRow(const ArpRow& row)
{
    return std::equal(std::begin(kMeterMacPrefix), std::end(kMeterMacPrefix), row.PhysAddr.begin());
}

std::vector<std::string> MeterAddresses(const std::vector<ArpRow>& table)
{
    std::vector<std::string> addresses;
    for (const ArpRow& row : table)
        if (IsMeterRow(row)) addresses.push_back(TDlgTcpIp::FormatIpAddress(row.Addr));
    return addresses;
}

std::string TDlgTcpIp::FormatIpAddress(uint32_t address)
{
    return IntToStr(address & 0xFF) + "." + IntToStr(address >> 8 & 0xFF) + "." + IntToStr(address >> 16 & 0xFF) +
           "." + IntToStr(address >> 24);
}

// ---------------------------------------------------------------- the window

TDlgTcpIp::TDlgTcpIp(QWidget* owner) : QDialog(owner), Address(texts::NoAddress)
{
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(size());
    ComboBox1->clear();
    Edit1->setValue(DefaultPort);
    LocalAddress = LocalHostAddress();
    // Keys reach the box itself when it has the focus, and its edit line when sent there.
    ComboBox1->installEventFilter(this);
    ComboBox1->lineEdit()->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    Button2->setFocus();
    CentreOn(*this, ulmar::Main);
}

int TDlgTcpIp::exec()
{
    return RunModal(*this);
}

// ---------------------------------------------------------------- address and port

void TDlgTcpIp::Button1Click()
{
    Address = FromQ(ComboBox1->currentText());
    Port = Edit1->value();
    accept();
}

// Enter hands over the port field too: a port the user typed is not dropped for the default.
bool TDlgTcpIp::ComboBox1KeyDown(int key)
{
    AddressKeyed = true;
    Address = FromQ(ComboBox1->currentText());
    Button1->setEnabled(!Address.empty());
    if (!IsEnter(key)) return false;
    Port = Edit1->value();
    accept();
    return true;
}

// Closed without OK after typing into the address box: the caller gets the address as the box
// shows it (the text before the last key would lack that key's character) with the port shown.
void TDlgTcpIp::reject()
{
    if (AddressKeyed) {
        Address = FromQ(ComboBox1->currentText());
        Port = Edit1->value();
    }
    QDialog::reject();
}

void TDlgTcpIp::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    Address = texts::NoAddress;
    Port = DefaultPort;
    QDialog::reject();
}

void TDlgTcpIp::CheckBox1Click()
{
    Edit1->setEnabled(!CheckBox1->isChecked());
    if (CheckBox1->isChecked()) Edit1->setValue(DefaultPort);
}

bool TDlgTcpIp::eventFilter(QObject* watched, QEvent* event)
{
    const bool inAddressBox = watched == ComboBox1 || watched == ComboBox1->lineEdit();
    if (inAddressBox && event->type() == QEvent::KeyPress)
        return ComboBox1KeyDown(static_cast<QKeyEvent*>(event)->key());
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the LAN scan

void TDlgTcpIp::SetProgressPosition(int position)
{
    SearchProgress->setValue(std::clamp(position, SearchProgress->minimum(), SearchProgress->maximum()));
    // Painted at once: an echo holds the event loop for up to its time-out.
    SearchProgress->repaint();
}

void TDlgTcpIp::SetProgressCaption(const char* caption)
{
    SearchProgress->setFormat(ToQ(caption));
    SearchProgress->repaint();
}

// An error of the ICMP layer ends the scan where it stands (the default handler shows it).
// Between its echoes the program's windows are painted; what the user types or clicks meanwhile
// is dropped, so it cannot land in the address box or close the window once the scan is over.
void TDlgTcpIp::Button2Click()
{
    const UserInputHold hold;
    Button2->setEnabled(false);
    SetProgressCaption(texts::TcpIpSearching);
    const std::string prefix = AddressPrefix(LocalAddress);
    PingsPending = ScanHosts;
    SetProgressPosition(0);
    for (int host = 1; host <= ScanHosts; ++host) {
        hold.Pump();
        PingHost(prefix + IntToStr(host));
    }
}

// Each echo has a client of its own, gone with its socket once the echo is finished.
void TDlgTcpIp::PingHost(const std::string& host)
{
    IcmpEchoClient client;
    client.Host = host;
    client.OnReply = [this](const EchoReply& reply) { OnPingReply(reply); };
    client.ReceiveTimeout = EchoTimeoutMs;
    client.Ping(std::string(), 1);
}

// Answered or timed out alike; after the last echo the meters found are listed.
void TDlgTcpIp::OnPingReply(const EchoReply&)
{
    SetProgressPosition(SearchProgress->value() + 1);
    if (--PingsPending > 0) return;
    Button2->setEnabled(true);
    SetProgressPosition(0);
    SetProgressCaption(texts::TcpIpSelectDevice);
    ListMeters();
}

// Added behind what the list holds already; an unreadable table lists nothing.
void TDlgTcpIp::ListMeters()
{
    std::vector<ArpRow> table;
    if (!ReadArpTable(table)) return;
    for (const std::string& address : MeterAddresses(table)) {
        ComboBox1->addItem(ToQ(address));
        ComboBox1->setCurrentIndex(0);
        Button1->setEnabled(true);
    }
}

}  // namespace ulmar
