#include "platform/Application.h"

#include <QIcon>

#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"

// The forms' pictures are compiled into the library; a static library must register them itself.
static void InitUlmarResources()
{
    Q_INIT_RESOURCE(ulmar);
}

namespace ulmar {

namespace {
bool terminated = false;
std::vector<std::string> commandLine;
}

void SetCommandLine(std::vector<std::string> words)
{
    commandLine = std::move(words);
}

int ParamCount()
{
    return static_cast<int>(commandLine.size());
}

std::string ParamStr(int index)
{
    return index >= 1 && index <= ParamCount() ? commandLine[static_cast<size_t>(index) - 1] : std::string();
}

UlmarApplication::UlmarApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InitUlmarResources();
    // Every window of the program shows its icon (the desktop entry names the same picture).
    setWindowIcon(QIcon(QStringLiteral(":/images/ulmar.png")));
    terminated = false;
}

bool UlmarApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowErrorBox("Unknown exception");
    }
    return false;
}

void UlmarApplication::Terminate()
{
    terminated = true;
    QCoreApplication::quit();
}

bool UlmarApplication::Terminated()
{
    return terminated;
}

std::string ExceptionMessage(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message;
    return e.what();
}

void ShowException(const std::exception& e)
{
    if (const auto* unicode = dynamic_cast<const EUnicodeException*>(&e)) return ShowErrorBox(*unicode);
    ShowErrorBox(ExceptionMessage(e));
}

}  // namespace ulmar
