#pragma once
// The TCP/IP dialog: the meter's network address and TCP port before the link opens over TCP/IP.
// The address is typed in or picked from the list the LAN scan fills: one ICMP echo to each host
// 1 to 255 of the local /24 network puts every live device into the ARP table, whose entries with
// a meter's network card (MAC addresses beginning 00-20-4A) are then listed.
// The caller reads Address ("0.0.0.0" = none chosen) and Port after the dialog closes, however it
// was closed.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ArpTable.h"
#include "platform/ModalDialog.h"
#include "ui_DlgTCPIPSetup.h"

namespace ulmar {

struct EchoReply;

// The echoes of the running LAN scan not yet finished: 255 at its start, down to 0.
extern int PingsPending;

class TDlgTcpIp : public QDialog, public Ui::TDlgTcpIp {
    Q_OBJECT
public:
    static constexpr int DefaultPort = 10001;
    static constexpr int ScanHosts = 255;
    static constexpr int EchoTimeoutMs = 75;

    // `owner`: nullptr for the application.
    explicit TDlgTcpIp(QWidget* owner);

    // Shown modally, or handed to the runner the tests install.
    int exec() override;

    // OK: takes the address and the port.
    void Button1Click();
    // Scan LAN: 255 echoes, one after the other on this thread; OnPingReply counts each.
    void Button2Click();
    void OnPingReply(const EchoReply& reply);
    // A key goes down in the address box (before it changes the text); true when it closed the
    // dialog (Enter).
    bool ComboBox1KeyDown(int key);
    // "default": the port field is locked to 10001 while ticked.
    void CheckBox1Click();

    // An IPv4 address as an ARP row holds it, first part in the lowest byte, in dotted decimal.
    static std::string FormatIpAddress(uint32_t address);

    // The close box.
    void reject() override;

    std::string Address;
    std::string LocalAddress;
    int Port = DefaultPort;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc gives the dialog up: nothing is chosen, whatever the address box shows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PingHost(const std::string& host);
    void ListMeters();
    void SetProgressPosition(int position);
    void SetProgressCaption(const char* caption);

    bool AddressKeyed = false;
};

// The local address up to and including its last ".", or "" when it has none.
std::string AddressPrefix(const std::string& localAddress);

// A row whose physical address begins 00-20-4A (its length is not looked at).
bool IsMeterRow(const ArpRow& row);

// The dotted addresses of the meter rows, in table order.
std::vector<std::string> MeterAddresses(const std::vector<ArpRow>& table);

}  // namespace ulmar
