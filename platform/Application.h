#pragma once
// The application object: the message loop and the framework's default exception handler.

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

namespace ulmar {

class UlmarApplication : public QApplication {
    Q_OBJECT
public:
    UlmarApplication(int& argc, char** argv);

    // An exception that escapes an event handler ends that handler and is shown in the error
    // box; the program goes on. Exceptions never cross the event loop.
    bool notify(QObject* receiver, QEvent* event) override;

    // Keeps `work` to run as soon as the handling of the event being handled now is over, before
    // the event loop turns again (no wake-up, no extra turn of the loop); an exception it raises is
    // shown like one of an event handler. False, with nothing kept, when no event is being handled
    // here (or only the work of one that is over): the caller then posts an event of its own.
    static bool AfterThisEvent(std::function<void()> work);

    // Ends the message loop without closing the main window (no close sequence).
    static void Terminate();
    static bool Terminated();
};

// The words of the command line, without the program's own name.
void SetCommandLine(std::vector<std::string> words);
int ParamCount();
std::string ParamStr(int index);  // 1-based, as the words are counted

// An exception's message: our own exceptions carry a byte string that may hold a NUL, which
// what() would cut there.
std::string ExceptionMessage(const std::exception& e);

// Shows an exception's message in the plain box (ShowMessage), with every letter it holds.
void ShowMessageOf(const std::exception& e);

// Shows an exception the way the default handler does (the error box).
void ShowException(const std::exception& e);

}  // namespace ulmar
