#pragma once
// The application object: the message loop and the framework's default exception handler.

#include <QApplication>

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

// Shows an exception the way the default handler does (the error box).
void ShowException(const std::exception& e);

}  // namespace ulmar
