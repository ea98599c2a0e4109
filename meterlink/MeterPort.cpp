#include "meterlink/MeterPort.h"

#include <QEventLoop>
#include <QPointer>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

#include "meterlink/PortPicker.h"
#include "platform/Text.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {

namespace {

QSerialPort::Parity SerialParity(TParity parity)
{
    switch (parity) {
    case pOdd: return QSerialPort::OddParity;
    case pEven: return QSerialPort::EvenParity;
    case pNone: break;
    }
    return QSerialPort::NoParity;
}

}  // namespace

MeterPort::MeterPort(QObject* parent)
    : QObject(parent), Serial(new QSerialPort(this)), Socket(new QTcpSocket(this))
{
    connect(Serial, &QSerialPort::readyRead, this, &MeterPort::ReadSerial);
    connect(Serial, &QSerialPort::errorOccurred, this, &MeterPort::SerialFailed);
    connect(Socket, &QTcpSocket::readyRead, this, &MeterPort::ReadSocket);
    connect(Socket, &QTcpSocket::errorOccurred, this, &MeterPort::SocketFailed);
}

MeterPort::~MeterPort()
{
    // No signal of a closing device may reach the matcher while this object is half destroyed.
    Serial->disconnect(this);
    Socket->disconnect(this);
    CloseAll();
}

void MeterPort::SetDeviceLayer(TDeviceLayer value)
{
    if (value == FDeviceLayer) return;
    CloseAll();
    FDeviceLayer = value;
}

bool MeterPort::Open() const
{
    if (UsesSocket()) return Socket->state() == QAbstractSocket::ConnectedState;
    return Serial->isOpen();
}

void MeterPort::SetOpen(bool value)
{
    if (value == Open()) return;
    if (!value) CloseAll();
    else if (UsesSocket()) OpenSocket();
    else OpenSerial();
}

void MeterPort::CloseAll()
{
    if (Serial->isOpen()) Serial->close();
    if (Socket->state() != QAbstractSocket::UnconnectedState) Socket->abort();
}

// ---------------------------------------------------------------- serial line

void MeterPort::OpenSerial()
{
    if (FPortName.empty()) ChooseSerialPort();
    Serial->setPortName(ToQ(FPortName));
    // Opened without parity: the asked parity follows once the port is open, where a refusal
    // does not stop the opening.
    Serial->setBaudRate(FBaud);
    Serial->setDataBits(QSerialPort::Data8);
    Serial->setParity(QSerialPort::NoParity);
    Serial->setStopBits(QSerialPort::OneStop);
    Serial->setFlowControl(QSerialPort::NoFlowControl);
    if (!Serial->open(QIODevice::ReadWrite)) {
        FLastError = "Cannot open port " + FPortName + ": " + FromQ(Serial->errorString());
        Serial->clearError();
        // A device that cannot be opened is no choice: the next opening asks again.
        FPortName.clear();
        throw EPortRefused(FLastError);
    }
    ApplySerialSettings();
}

void MeterPort::ChooseSerialPort()
{
    if (!FPromptForPort) throw Exception("No serial port was chosen");
    const std::optional<std::string> chosen = PickPort();
    if (!chosen || chosen->empty()) throw Exception("No serial port was chosen");
    FPortName = *chosen;
}

// A device that refuses a baud rate or a parity (a pseudo-terminal refuses parity) keeps working
// with what it had; the port keeps what was asked, so the hunt steps on from there.
void MeterPort::ApplySerialSettings()
{
    if (!Serial->isOpen()) return;
    if (!Serial->setBaudRate(FBaud) || !Serial->setParity(SerialParity(FParity))) {
        FLastError = FromQ(Serial->errorString());
        Serial->clearError();
    }
}

void MeterPort::SetBaud(int value)
{
    FBaud = value;
    ApplySerialSettings();
}

void MeterPort::SetParity(TParity value)
{
    FParity = value;
    ApplySerialSettings();
}

void MeterPort::ReadSerial()
{
    const QByteArray data = Serial->readAll();
    if (!data.isEmpty()) emit DataArrived(data);
}

void MeterPort::SerialFailed()
{
    const QSerialPort::SerialPortError error = Serial->error();
    if (error == QSerialPort::NoError) return;
    FLastError = FromQ(Serial->errorString());
    // The device went away (an adapter pulled out, the far end of a terminal closed): the port is
    // closed. Left open, a hung-up device reports its read failure again at every turn of the
    // event loop. Other failures are reported where they happen.
    const bool lineGone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (!lineGone || !Serial->isOpen()) return;
    Serial->close();
    emit LineLost();
}

// ---------------------------------------------------------------- TCP/IP

void MeterPort::OpenSocket()
{
    if (FWsAddress.empty() || FWsAddress == "0.0.0.0") throw Exception("No TCP/IP address was chosen");
    const int port = SocketPortNumber();
    // A handler running inside the wait of an opening may use the port: it joins that wait
    // instead of starting the connection again.
    if (Socket->state() == QAbstractSocket::UnconnectedState)
        Socket->connectToHost(ToQ(FWsAddress), static_cast<quint16>(port));
    WaitForConnection();
}

int MeterPort::SocketPortNumber() const
{
    int32_t port = 0;
    if (!TryStrToInt(FWsPort, port) || port < 1 || port > 65535)
        throw Exception("Invalid TCP/IP port " + FWsPort);
    return port;
}

// Waits, processing window messages, until the connection is made, fails or takes too long.
void MeterPort::WaitForConnection()
{
    QPointer<MeterPort> self(this);
    if (Socket->state() != QAbstractSocket::ConnectedState) {
        QEventLoop loop;
        connect(Socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        connect(Socket, &QTcpSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
            if (state == QAbstractSocket::UnconnectedState) loop.quit();
        });
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        if (FReplyTimeOut > 0) limit.start(FReplyTimeOut);
        if (Socket->state() != QAbstractSocket::UnconnectedState) loop.exec();
    }
    if (!self) throw Exception("The port was destroyed while connecting");
    if (Socket->state() == QAbstractSocket::ConnectedState) return;
    const bool timedOut = Socket->state() != QAbstractSocket::UnconnectedState;
    FLastError = "Cannot connect to " + PeerText() + ": " +
                 (timedOut ? std::string("no connection within ") + IntToStr(FReplyTimeOut) + " ms"
                           : FromQ(Socket->errorString()));
    Socket->abort();
    throw Exception(FLastError);
}

std::string MeterPort::PeerText() const
{
    return FWsAddress + ":" + FWsPort;
}

void MeterPort::ReadSocket()
{
    const QByteArray data = Socket->readAll();
    if (!data.isEmpty()) emit DataArrived(data);
}

// The peer closed the connection or it broke: the socket is unconnected now (the port reads as
// closed); the reason is kept. A failure while connecting is reported by the opening.
void MeterPort::SocketFailed()
{
    FLastError = FromQ(Socket->errorString());
}

void MeterPort::OpenOnFirstUse()
{
    if (UsesSocket() && !Open()) OpenSocket();
}

// ---------------------------------------------------------------- buffers

void MeterPort::FlushInBuffer()
{
    OpenOnFirstUse();
    if (UsesSocket()) Socket->readAll();
    else if (Serial->isOpen()) Serial->clear(QSerialPort::Input);
    emit InputFlushed();
}

void MeterPort::FlushOutBuffer()
{
    OpenOnFirstUse();
    // A socket cannot take back what it has queued; it goes out at once anyway.
    if (!UsesSocket() && Serial->isOpen()) Serial->clear(QSerialPort::Output);
}

void MeterPort::PutString(const std::string& text)
{
    OpenOnFirstUse();
    QIODevice* device = UsesSocket() ? static_cast<QIODevice*>(Socket) : static_cast<QIODevice*>(Serial);
    if (!Open()) throw Exception("Cannot write to a closed port");
    const qint64 written = device->write(text.data(), static_cast<qint64>(text.size()));
    if (written != static_cast<qint64>(text.size())) {
        FLastError = "Cannot write to the port: " + FromQ(device->errorString());
        throw Exception(FLastError);
    }
    // Out on the line now, not at the next turn of the event loop: the window's own updates that
    // follow a send must not hold the command back.
    if (UsesSocket()) Socket->flush();
    else Serial->flush();
}

int MeterPort::OutBuffFree()
{
    OpenOnFirstUse();
    if (!Open()) return 0;
    const qint64 queued = UsesSocket() ? Socket->bytesToWrite() : Serial->bytesToWrite();
    return queued >= OutBufferSize ? 0 : OutBufferSize - static_cast<int>(queued);
}

}  // namespace ulmar
