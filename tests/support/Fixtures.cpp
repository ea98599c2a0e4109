/*
 * Test helpers shared by the Qt tests: a loopback socket that holds a port without accepting, a
 * recorder that stands in for message boxes, a poller that acts on real ones, a temporary
 * installation with its own settings file, a scoped environment variable, and byte and event-loop
 * helpers. TempInstallation and ScopedEnv save the old environment value in their constructors and
 * put it back in their destructors, so they should be destroyed in reverse order of creation.
 * MessageRecorder installs its answerer on construction and removes it on destruction, and its
 * lambda captures `this`.
 */
#include "Fixtures.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "platform/FileSystem.h"

namespace ulmar::test {

// The socket is bound but never listens, so connections to it are refused. SO_REUSEADDR lets a
// given number be bound while a just-closed server's connections still hold it. On any failure the
// socket is closed before the throw.
RefusingPort::RefusingPort(unsigned short number)
{
    Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The closed server's connections may linger on its number.
    const int reuse = 1;
    if (Socket >= 0) ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(number);
    socklen_t length = sizeof address;
    // getsockname reads back the number actually bound: for 0 the kernel picks one at bind, e.g.
    // 40123, which becomes FNumber.
    if (Socket < 0 || ::bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (Socket >= 0) ::close(Socket);
        throw std::runtime_error("no loopback port to refuse connections on");
    }
    FNumber = ntohs(address.sin_port);
}

// Socket is always valid here, because the constructor throws otherwise.
RefusingPort::~RefusingPort()
{
    ::close(Socket);
}

MessageRecorder::MessageRecorder()
{
    Install();
}

// Each box is recorded before it is answered. Example: Answer(7) followed by two boxes answers the
// first with 7 and the second with mrOk.
void MessageRecorder::Install()
{
    SetMessageAnswerer([this](const MessageRecord& record) {
        Shown.push_back(record);
        if (Script.empty()) return static_cast<int>(mrOk);
        const int answer = Script.front();
        Script.pop_front();
        return answer;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageAnswerer(nullptr);
}

// The timer is parented to the application so it outlives this call. It polls every 10 ms, because
// a modal box's own loop still runs timers. It acts on the first visible box only once, then stops
// and deletes itself, or it does so when the time is up.
void OnRealMessageBox(std::function<void(QMessageBox&)> act, int milliseconds)
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(10);
    QElapsedTimer started;
    started.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), started, milliseconds] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            poll->stop();
            act(*box);
            poll->deleteLater();
            return;
        }
        // The time counts from the call, not from the first poll. With the default 30000 ms that
        // is about 3000 polls.
        if (started.elapsed() > milliseconds) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

std::vector<std::string> MessageRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const MessageRecord& box : Shown) texts.push_back(box.Text);
    return texts;
}

// The old value is saved by the initializer, before the body overrides the variable. The
// QTemporaryDir member exists before the body runs.
TempInstallation::TempInstallation() : OldRegistry(qgetenv("ULMAR_REGISTRY"))
{
    QDir(Dir.path()).mkpath(QStringLiteral("config"));
    qputenv("ULMAR_REGISTRY", RegistryPath().c_str());
}

TempInstallation::~TempInstallation()
{
    // qgetenv gives an empty value both for an unset and an empty variable, so either case ends up
    // unset.
    if (OldRegistry.isEmpty()) qunsetenv("ULMAR_REGISTRY");
    else qputenv("ULMAR_REGISTRY", OldRegistry);
}

std::string TempInstallation::Folder() const
{
    return Dir.path().toStdString() + "/";
}

std::string TempInstallation::FolderText() const
{
    return ulmar::FolderText(Dir.path().toStdString());
}

std::string TempInstallation::RegistryPath() const
{
    return Dir.path().toStdString() + "/registry.reg";
}

// Parent folders are created first. Setting executable adds the owner's execute bits after the
// file is closed.
std::string TempInstallation::WriteFile(const std::string& relative, const std::string& bytes, bool executable)
{
    const QString path = Dir.path() + "/" + QString::fromStdString(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path.toStdString();
}

std::vector<std::string> TempInstallation::DefaultSettings(const std::string& compiler) const
{
    std::string install;
    for (char c : FolderText()) {
        if (c == '\\') install += "\\\\";
        else install += c;
    }
    return {"\"Install\"=\"" + install + "\"", "\"path\"=\"" + install + "\"", "\"Show Device Info\"=dword:00000000",
            "\"Compiler\"=\"" + compiler + "\""};
}

// The settings lines each get CR LF, then a blank line, then `more` verbatim, so `more` must carry
// its own CR LFs. Each call replaces the whole file.
void TempInstallation::WriteSettings(const std::vector<std::string>& settingsLines, const std::string& more)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n";
    for (const std::string& line : settingsLines) text += line + "\r\n";
    text += "\r\n" + more;
    QFile file(QString::fromStdString(RegistryPath()));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text.data(), static_cast<qint64>(text.size()));
}

// Existence is kept apart from the value, so an originally empty variable is restored as empty
// rather than removed.
ScopedEnv::ScopedEnv(const char* name, const char* value) : Name(name)
{
    const char* old = std::getenv(name);
    HadOld = old != nullptr;
    if (old) Old = old;
    Set(value);
}

ScopedEnv::~ScopedEnv() { Set(HadOld ? Old.c_str() : nullptr); }

void ScopedEnv::Set(const char* value)
{
    if (value) setenv(Name.c_str(), value, 1);
    else unsetenv(Name.c_str());
}

// good() is checked after close, so a failure while flushing also fails the non-fatal expectation.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write " << file;
}

// Each 16-bit unit goes low byte first after the mark, e.g. u"A" gives FF FE 41 00. Surrogate
// pairs pass through as two units.
std::string Utf16LeWithBom(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// The do-while runs at least one pass even for 0 ms, and each pass processes events for at most 10
// ms.
void PumpEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

}  // namespace ulmar::test
