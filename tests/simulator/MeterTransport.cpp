/*
 * Carries the simulated meter over two kinds of line: a TCP server on loopback and the master side
 * of a pseudo-terminal. Each line hands its incoming bytes to a MeterSession. The session frames
 * them into commands, passes each to the shared MeterCore and gives the reply to its ReplyWriter.
 * The writer keeps timed pieces in one queue and drains them from a single-shot timer into a sink
 * that the transport supplies. A reply that asks for a hang-up ends the queue with a hang-up
 * piece, which clears the queue and calls back into the transport to take the line down.
 */
#include "MeterTransport.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ulmar::sim {

// ---- ReplyWriter ----

ReplyWriter::ReplyWriter(Sink sink, HangUp hangUp, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), hangUp_(std::move(hangUp))
{
    // Flush restarts this timer for whichever piece is due next. The precise timer type keeps
    // millisecond delays and fragment pauses from being stretched by coarse timer slack.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ReplyWriter::Flush);
    // Every due time is measured in milliseconds on this clock, counted from construction.
    clock_.start();
}

void ReplyWriter::Post(const Reply& reply, const Switches& switches)
{
    QByteArray bytes;
    // Each line gets CRLF. A reply with no lines gives no bytes, so Pieces yields nothing for it.
    for (const std::string& line : reply.lines) bytes += QByteArray(line.data(), qsizetype(line.size())) + "\r\n";
    const qint64 now = clock_.elapsed();
    // Taking the max with lastDue_ keeps a reply from overtaking an earlier one. With delayMs 120
    // and then 0, the second reply starts at max(now, now+120), so it follows the first.
    for (Piece& piece : Pieces(std::max(now + (bytes.isEmpty() ? 0 : switches.delayMs), lastDue_), bytes, switches))
        Schedule(piece.due, std::move(piece.bytes), false, piece.first);
    // The hang-up is due after the last piece, or now if that time has passed. It is marked first,
    // so PostUnasked puts junk ahead of it, never after it.
    if (reply.hangUp) Schedule(std::max(lastDue_, now), {}, true, true);
    // Anything already due goes out before Post returns, so a reply with no delay and no pause is
    // written at once. The timer is armed for the rest.
    Flush();
}

void ReplyWriter::PostUnasked(const std::string& line, const Switches& switches)
{
    const QByteArray bytes = QByteArray(line.data(), qsizetype(line.size())) + "\r\n";
    // These pieces are due from now, not from lastDue_, so they can go out ahead of delayed
    // replies.
    const std::deque<Piece> junk = Pieces(clock_.elapsed(), bytes, switches);
    // Behind the rest of a reply that has begun to go out, ahead of every reply still to begin.
    auto at = std::find_if(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.first; });
    // Flush only looks at the front of the queue, so position in the queue decides order, not due
    // time. Junk placed behind the unsent pieces of a half-sent reply waits for them even though
    // it is due earlier.
    pieces_.insert(at, junk.begin(), junk.end());
    // The bytes always hold at least CRLF, so junk is never empty here. Moving lastDue_ forward
    // makes a later Post start after the junk.
    if (lastDue_ < junk.back().due) lastDue_ = junk.back().due;
    Flush();
}

// A reply's bytes from `due` on, in pieces of the fragment switch's size.
std::deque<ReplyWriter::Piece> ReplyWriter::Pieces(qint64 due, const QByteArray& bytes, const Switches& switches) const
{
    std::deque<Piece> pieces;
    // A fragment size of 0 or less gives one piece holding the whole reply. With size 3,
    // "abcd\r\ne\r\n" becomes "abc", "d\r\n" and "e\r\n".
    const qsizetype size = switches.fragmentBytes > 0 ? switches.fragmentBytes : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        // Only the piece at offset 0 is marked first. Each later piece is due fragmentPauseMs
        // after the one before it.
        pieces.push_back({due, bytes.mid(at, size), false, at == 0});
        due += switches.fragmentPauseMs;
    }
    return pieces;
}

void ReplyWriter::Schedule(qint64 due, QByteArray bytes, bool hangUp, bool first)
{
    // The piece goes to the back, and its due becomes lastDue_ even if it is earlier than the old
    // value.
    pieces_.push_back({due, std::move(bytes), hangUp, first});
    lastDue_ = due;
}

void ReplyWriter::Clear()
{
    // This drops everything queued, a hang-up included. lastDue_ is kept.
    pieces_.clear();
    timer_.stop();
}

void ReplyWriter::Flush()
{
    // Due pieces are sent strictly from the front, in queue order.
    while (!pieces_.empty() && pieces_.front().due <= clock_.elapsed()) {
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        if (!piece.hangUp) {
            sink_(piece.bytes);
            continue;
        }
        // A hang-up discards whatever is queued behind it and then calls back into the transport.
        // Returning at once keeps the loop off a queue that the callback may already have cleared.
        Clear();
        hangUp_();
        return;
    }
    // The timer is re-armed for the new front piece, at zero when that piece is overdue.
    if (!pieces_.empty()) timer_.start(int(std::max<qint64>(0, pieces_.front().due - clock_.elapsed())));
}

// ---- MeterSession ----

MeterSession::MeterSession(MeterCore& core, ReplyWriter::Sink sink, ReplyWriter::HangUp hangUp, QObject* parent)
    : QObject(parent),
      core_(core),
      writer_(std::move(sink),
              [this, hangUp = std::move(hangUp)]() {
                  // This is set before the transport's callback runs, so Receive stops feeding the
                  // core and the junk timer stops at its next check.
                  hungUp_ = true;
                  hangUp();
              },
              this)
{
    // Connect is called once for each session, so a new TCP client or a new Open starts it again.
    core_.Connect();
    junk_.setTimerType(Qt::PreciseTimer);
    connect(&junk_, &QTimer::timeout, this, &MeterSession::SendJunk);
    // Junk starts at once if the switch is already on.
    FollowJunkSwitch();
}

void MeterSession::Receive(const QByteArray& bytes)
{
    // One read may carry several commands, or part of one that the framer holds until the rest
    // arrives. For example, "SW5,a b,c*SR5*" gives two commands.
    for (const std::string& command : framer_.Feed(bytes.toStdString())) {
        // Once a hang-up has gone out, the rest of the batch is not handed to the core. With
        // dropAfter 2, a third command in the same read goes unanswered.
        if (hungUp_) return;
        writer_.Post(core_.Handle(command), core_.switches);
    }
    // The switch is checked after each batch, so a change to it takes effect with the next bytes
    // heard.
    FollowJunkSwitch();
}

void MeterSession::FollowJunkSwitch()
{
    // A session that has hung up treats the junk switch as off.
    const int every = hungUp_ ? 0 : core_.switches.junkEveryMs;
    if (every <= 0) {
        junk_.stop();
    } else if (!junk_.isActive() || junk_.interval() != every) {
        junk_.start(every);
    }
}

void MeterSession::SendJunk()
{
    // Checking first means a switch turned off since the last tick stops the timer, and this tick
    // then sends nothing.
    FollowJunkSwitch();
    if (junk_.isActive()) writer_.PostUnasked(core_.switches.garbageLine, core_.switches);
}

// ---- MeterTcpServer ----

MeterTcpServer::MeterTcpServer(MeterCore& core, QObject* parent)
    : QObject(parent), core_(core), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &MeterTcpServer::Accept);
}

MeterTcpServer::~MeterTcpServer()
{
    // abort closes the connection at once and discards unwritten bytes.
    if (client_) client_->abort();
}

bool MeterTcpServer::Listen(quint16 port)
{
    // Loopback only: the simulator is never reachable from another machine.
    return server_->listen(QHostAddress(QHostAddress::LocalHost), port);
}

void MeterTcpServer::StopListening()
{
    server_->close();
}

quint16 MeterTcpServer::Port() const
{
    return server_->serverPort();
}

QString MeterTcpServer::ErrorText() const
{
    return server_->errorString();
}

void MeterTcpServer::Accept()
{
    // This loops because several connections can queue before the signal is handled. Each one
    // replaces the one before, so only the newest stays.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (client_) {
            // The newest connection takes the line over: a client that reconnects before the
            // old connection's end has been seen here must not be turned away.
            client_->disconnect(this);
            // Disconnecting from this object first keeps abort's disconnected signal from running
            // Detach a second time. Detach is then called directly.
            client_->abort();
            Detach();
        }
        Attach(socket);
    }
}

void MeterTcpServer::Attach(QTcpSocket* socket)
{
    client_ = socket;
    // Low delay turns off Nagle's algorithm, so small fragments leave as separate segments instead
    // of being merged.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The callbacks hold a guarded pointer. If the writer fires after the socket is gone, its
    // writes and hang-ups are dropped.
    const QPointer<QTcpSocket> line(socket);
    session_ = new MeterSession(
        core_, [line](const QByteArray& bytes) { if (line) line->write(bytes); },
        [line]() { if (line) line->disconnectFromHost(); }, this);
    connect(socket, &QTcpSocket::readyRead, session_, [this, socket]() {
        if (session_) session_->Receive(socket->readAll());
    });
    // The session's hang-up calls disconnectFromHost, and the resulting disconnected signal also
    // arrives here.
    connect(socket, &QTcpSocket::disconnected, this, &MeterTcpServer::Detach);
    emit ClientConnected();
}

void MeterTcpServer::Detach()
{
    // deleteLater is used because Detach can run inside a signal from the very socket being
    // dropped.
    if (session_) session_->deleteLater();
    if (client_) client_->deleteLater();
    session_.clear();
    client_.clear();
    // This is emitted on every Detach, a takeover included.
    emit ClientDisconnected();
}

void MeterTcpServer::DropClient()
{
    if (client_) client_->disconnectFromHost();
}

qint64 MeterTcpServer::SendUnasked(const QByteArray& bytes)
{
    // The result is -1 also while the socket is connecting or closing.
    if (!client_ || client_->state() != QAbstractSocket::ConnectedState) return -1;
    client_->write(bytes);
    // This reports what the socket still buffers: these bytes plus reply pieces already handed to
    // it. Pieces the writer still holds are not counted.
    return client_->bytesToWrite();
}

// ---- MeterPty ----

MeterPty::MeterPty(MeterCore& core, QObject* parent) : QObject(parent), core_(core) {}

MeterPty::~MeterPty()
{
    Close();
}

bool MeterPty::Fail(const char* what)
{
    // errno is read before Close, whose close calls can change it.
    error_ = QString::fromLatin1(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
    Close();
    return false;
}

bool MeterPty::Open()
{
    // Closing first lets Open be called again to start a fresh terminal.
    Close();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) return Fail("posix_openpt");
    // The slave can't be opened until grantpt and unlockpt have succeeded.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return Fail("grantpt/unlockpt");
    char name[256] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) return Fail("ptsname_r");
    path_ = name;
    // Non-blocking mode lets ReadReady and WritePending loop until EAGAIN without stalling the
    // event loop.
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) return Fail("fcntl");
    // OpenSlave calls Fail itself, which has already closed the master.
    if (!OpenSlave()) return false;
    readNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &MeterPty::ReadReady);
    writeNotifier_ = new QSocketNotifier(master_, QSocketNotifier::Write, this);
    // The write notifier is armed only while pending_ holds bytes. Otherwise it would fire on
    // every pass for a master that is always writable.
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &MeterPty::WritePending);
    // The session is created only after every step has succeeded, so a failed Open leaves no
    // session and IsOpen false.
    session_ = new MeterSession(
        core_, [this](const QByteArray& bytes) { Send(bytes); }, [this]() { HangUpLine(); }, this);
    return true;
}

bool MeterPty::OpenSlave()
{
    // Holding this descriptor open keeps the line up when the client closes its own descriptor.
    slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) return Fail("open slave");
    termios settings {};
    if (tcgetattr(slave_, &settings) != 0) return Fail("tcgetattr");
    // Raw mode turns off echo, line editing, CR/NL translation and the signal characters, and
    // passes 8-bit bytes unchanged.
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    if (tcsetattr(slave_, TCSANOW, &settings) != 0) return Fail("tcsetattr");
    return true;
}

void MeterPty::Close()
{
    // The notifiers go later, the descriptor now: they must not watch it meanwhile.
    for (QSocketNotifier* notifier : {readNotifier_.data(), writeNotifier_.data()}) {
        if (!notifier) continue;
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    // deleteLater is needed because Close can run from inside this session's own hang-up path.
    if (session_) session_->deleteLater();
    readNotifier_.clear();
    writeNotifier_.clear();
    session_.clear();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
    // Bytes not yet written belonged to the closed terminal, so they are dropped.
    pending_.clear();
}

void MeterPty::ReadReady()
{
    char buffer[4096];
    // master_ is rechecked on each pass because a Receive can lead to the terminal being closed.
    while (master_ >= 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            if (session_) session_->Receive(QByteArray(buffer, n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        } else {
            // The terminal itself failed: treat it as a line that went down.
            HangUpLine();
            return;
        }
    }
}

void MeterPty::Send(const QByteArray& bytes)
{
    // New bytes go behind anything not yet written, so replies and unasked bytes keep their order.
    pending_ += bytes;
    WritePending();
}

qint64 MeterPty::SendUnasked(const QByteArray& bytes)
{
    if (master_ < 0) return -1;
    Send(bytes);
    // The count covers only what the terminal did not take at once.
    return pending_.size();
}

void MeterPty::WritePending()
{
    while (master_ >= 0 && !pending_.isEmpty()) {
        const ssize_t n = ::write(master_, pending_.constData(), size_t(pending_.size()));
        // On a full terminal buffer or an error the loop stops. The write notifier resumes it when
        // the master can take more.
        if (n <= 0) break;
        pending_.remove(0, n);
    }
    // This also disarms the notifier once everything has been written.
    if (writeNotifier_) writeNotifier_->setEnabled(!pending_.isEmpty());
}

void MeterPty::HangUpLine()
{
    // A hang-up throws away what the client has not read yet, so the last reply is given time
    // to be taken off the line first (up to a limit, for a client that never reads). The
    // terminal passes written bytes on a moment later, hence the short wait even when it
    // shows nothing unread.
    QElapsedTimer waited;
    waited.start();
    WaitUntilRead(waited);
}

void MeterPty::WaitUntilRead(QElapsedTimer waited)
{
    int unread = 0;
    // FIONREAD on the slave counts bytes that no reader has taken yet. A failed call counts as
    // nothing unread.
    if (slave_ >= 0 && ::ioctl(slave_, FIONREAD, &unread) != 0) unread = 0;
    // The line counts as settled only after kHangUpSettleMs, with nothing left in pending_ or in
    // the terminal.
    const bool settled = unread == 0 && pending_.isEmpty() && waited.elapsed() >= kHangUpSettleMs;
    // Until then it polls every 5 ms. It stops when settled, when something else has closed the
    // terminal, or when kHangUpGraceMs has passed.
    if (!settled && master_ >= 0 && waited.elapsed() < kHangUpGraceMs) {
        // waited is captured by value, so every poll measures from the start of the hang-up.
        QTimer::singleShot(5, this, [this, waited]() { WaitUntilRead(waited); });
        return;
    }
    // HungUp is emitted after Close, so IsOpen is already false for whoever receives it.
    Close();
    emit HungUp();
}

}  // namespace ulmar::sim
