#pragma once
// Shared fixtures of the Qt tests: a temporary installation folder with its own settings file,
// and the recording message-box answerer.

#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dialogs.h"

class QMessageBox;

namespace ulmar::test {

// Records every box shown and answers each from a script (mrOk, or the button the script names).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();

    // Answers the boxes again, after a test let the real ones show.
    void Install();
    void Answer(int result) { Script.push_back(result); }
    void Clear() { Shown.clear(); }
    const std::vector<MessageRecord>& Boxes() const { return Shown; }
    std::vector<std::string> Texts() const;

private:
    std::deque<int> Script;
    std::vector<MessageRecord> Shown;
};

// Acts on the next real message box once it shows, from inside its modal loop (the answerer must
// be taken away first). Gives up after `milliseconds` without a box.
void OnRealMessageBox(std::function<void(QMessageBox&)> act, int milliseconds = 30000);

// A TCP port on 127.0.0.1 that refuses every connection for as long as this object lives: it is
// bound but never listens, so no other program can take the number meanwhile (a number read off a
// server that was closed again could be anybody's by the time it is used). Given a number, it
// takes over the port of a server that was closed just before.
class RefusingPort {
public:
    explicit RefusingPort(unsigned short number = 0);
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    unsigned short Number() const { return FNumber; }

private:
    int Socket = -1;
    unsigned short FNumber = 0;
};

// A temporary installation folder (with config\) and a settings file ($ULMAR_REGISTRY) for it.
class TempInstallation {
public:
    TempInstallation();
    ~TempInstallation();

    std::string Folder() const;      // native, ending in "/"
    std::string FolderText() const;  // as the system writes it, ending in "\"
    std::string RegistryPath() const;

    // Writes a file below the installation folder (relative native path); returns its path.
    std::string WriteFile(const std::string& relative, const std::string& bytes, bool executable = false);

    // Writes the settings file: the settings key with the given extra lines, then any further
    // text (compiler keys). "Install" names this folder unless `lines` sets it.
    void WriteSettings(const std::vector<std::string>& settingsLines, const std::string& more = "");

    // The settings key's default lines: Install, path, Show Device Info = 0, Compiler = name.
    std::vector<std::string> DefaultSettings(const std::string& compiler = "") const;

private:
    QTemporaryDir Dir;
    QByteArray OldRegistry;
};

// Sets (or, for nullptr, removes) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const char* value);
    std::string Name, Old;
    bool HadOld = false;
};

// Writes (or overwrites) a file with exactly these bytes.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);

// The text as UTF-16LE with its byte-order mark, as regedit's version 5 export writes it.
std::string Utf16LeWithBom(const std::u16string& text);

// Pumps events until the condition holds or the time is up; returns the condition.
template <typename Condition>
bool WaitUntil(Condition condition, int milliseconds = 5000);

// Pumps events for a while.
void PumpEvents(int milliseconds = 0);

}  // namespace ulmar::test

#include <QCoreApplication>
#include <QElapsedTimer>

template <typename Condition>
bool ulmar::test::WaitUntil(Condition condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
