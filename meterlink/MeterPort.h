#pragma once
// The meter port: one port that works either on a serial line or on a TCP/IP connection.
//
// Serial: opening takes the chosen device path; with none chosen and PromptForPort set it asks
// the port picker (PortPicker.h) first. Baud rate and parity are kept as asked: a change that the
// device refuses (a pseudo-terminal refuses every parity but none) is harmless, so the serial hunt
// can step through the settings on any device.
//
// A serial line that goes away (an adapter pulled out, the far end of a terminal closed) closes the
// port, and LineLost tells the owner; LastError holds the system's reason.
//
// TCP/IP: a closed port opens itself on its first use (a flush, a write, a look at the free
// output space), connecting to WsAddress:WsPort. The connection is waited for at most
// ReplyTimeOut milliseconds while window messages go on being processed. A connection that cannot
// be made raises an Exception; a connection the peer drops closes the port (LastError tells why),
// and the next use connects again.
//
// Data that arrives is passed on at once by DataArrived; the reply matcher cuts it into lines.

#include <QByteArray>
#include <QObject>

#include <string>

#include "platform/runtime/SysUtils.h"

class QSerialPort;
class QTcpSocket;

namespace ulmar {

enum TDeviceLayer { dlWin32, dlWinsock };
enum TParity { pNone, pOdd, pEven };

// Raised when the system refuses to open the chosen serial device; the message tells why
// (permission denied, no such device, ...).
class EPortRefused : public Exception {
public:
    using Exception::Exception;
};

class MeterPort : public QObject {
    Q_OBJECT
public:
    // The output buffer's size: the free space a writer may count on.
    static constexpr int OutBufferSize = 4096;
    static constexpr int DefaultReplyTimeOut = 5000;

    explicit MeterPort(QObject* parent = nullptr);
    ~MeterPort() override;

    // Changing the transport closes the port.
    TDeviceLayer DeviceLayer() const { return FDeviceLayer; }
    void SetDeviceLayer(TDeviceLayer value);

    // Writing true opens the port (raising an Exception when it cannot be opened), false closes
    // it; neither does anything when the port already is in that state.
    bool Open() const;
    void SetOpen(bool value);

    // Serial: ask the port picker when no port is chosen at opening.
    bool PromptForPort() const { return FPromptForPort; }
    void SetPromptForPort(bool value) { FPromptForPort = value; }

    // Serial: the chosen device path ("" = none chosen). It stands where a port number stood:
    // clearing it makes the next opening ask again, and so does a device that cannot be opened.
    // Takes effect at the next opening.
    const std::string& PortName() const { return FPortName; }
    void SetPortName(const std::string& path) { FPortName = path; }

    // Serial settings; applied at once to an open port.
    int Baud() const { return FBaud; }
    void SetBaud(int value);
    TParity Parity() const { return FParity; }
    void SetParity(TParity value);

    // TCP/IP peer; "0.0.0.0" = none chosen. Take effect at the next opening.
    const std::string& WsAddress() const { return FWsAddress; }
    void SetWsAddress(const std::string& value) { FWsAddress = value; }
    const std::string& WsPort() const { return FWsPort; }
    void SetWsPort(const std::string& value) { FWsPort = value; }

    // How long a TCP/IP opening waits for the connection: the link's reply time-out.
    // 0 or less: no limit of its own (the system's connect time-out ends a hopeless attempt).
    int ReplyTimeOut() const { return FReplyTimeOut; }
    void SetReplyTimeOut(int milliseconds) { FReplyTimeOut = milliseconds; }

    // Discard what was received but not yet passed on (and the matcher's partial line), or what
    // waits to be sent. A closed serial port has nothing to discard.
    void FlushInBuffer();
    void FlushOutBuffer();

    // Writes the bytes as they are, handing them to the line at once (as much as the line takes
    // without waiting; the rest follows from the event loop); raises an Exception when they cannot
    // be written (serial port closed, TCP/IP connection not to be made).
    void PutString(const std::string& text);

    // Free space in the output buffer in bytes; 0 for a closed serial port.
    int OutBuffFree();

    // The last failure the port met, also the harmless ones ("" = none yet).
    const std::string& LastError() const { return FLastError; }

signals:
    void DataArrived(const QByteArray& data);
    void InputFlushed();
    void LineLost();

private:
    bool UsesSocket() const { return FDeviceLayer == dlWinsock; }
    void OpenSerial();
    void ChooseSerialPort();
    void ApplySerialSettings();
    void OpenSocket();
    int SocketPortNumber() const;
    void WaitForConnection();
    std::string PeerText() const;
    void CloseAll();
    void OpenOnFirstUse();
    void ReadSerial();
    void ReadSocket();
    void SerialFailed();
    void SocketFailed();

    QSerialPort* Serial = nullptr;
    QTcpSocket* Socket = nullptr;
    TDeviceLayer FDeviceLayer = dlWin32;
    bool FPromptForPort = true;
    std::string FPortName;
    int FBaud = 9600;
    TParity FParity = pNone;
    std::string FWsAddress = "0.0.0.0";
    std::string FWsPort = "14001";
    int FReplyTimeOut = DefaultReplyTimeOut;
    std::string FLastError;
};

}  // namespace ulmar
