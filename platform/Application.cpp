#include "platform/Application.h"

#include <QAbstractEventDispatcher>
#include <QIcon>
#include <QThread>

#include <csignal>
#include <optional>

#include "platform/Dialogs.h"
#include "platform/Registry.h"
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

// One per event being handled on the GUI thread, innermost last; a frame whose event is over runs
// its work closed, so that work it gives rise to is posted rather than held for the outer event.
// Qt hands the events of its own helper threads (host lookups, the thread pool) to notify as well:
// they get no frames, so the GUI thread's stack is never touched from another thread.
struct EventFrame {
    std::vector<std::function<void()>> after;
    bool open = true;
};
std::vector<EventFrame> eventFrames;

// An event loop that runs inside the handling of an event (a wait, a box) would hold up the work
// kept for that event until the wait is over: before such a loop sleeps, the work goes to the
// loop as posted events.
void PostHeldWork()
{
    for (EventFrame& frame : eventFrames) {
        for (std::function<void()>& work : frame.after)
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
        frame.after.clear();
    }
}

bool OnGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

template <typename Handler>
bool Guarded(Handler&& handler)
{
    try {
        return handler();
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowErrorBox("Unknown exception");
    }
    return false;
}
}  // namespace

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
    // Under a file-size limit (ulimit -f) a write past it must fail with EFBIG, to be reported as
    // any failed save is, instead of ending the program with the user's edit. The compiler and
    // the converter are started with the default handling again.
    std::signal(SIGXFSZ, SIG_IGN);
    // Every window of the program shows its icon (the desktop entry names the same picture).
    setWindowIcon(QIcon(QStringLiteral(":/images/ulmar.png")));
    terminated = false;
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &PostHeldWork);
}

bool UlmarApplication::notify(QObject* receiver, QEvent* event)
{
    if (!OnGuiThread()) return Guarded([&] { return QApplication::notify(receiver, event); });
    eventFrames.emplace_back();
    const bool result = Guarded([&] { return QApplication::notify(receiver, event); });
    std::vector<std::function<void()>> after = std::move(eventFrames.back().after);
    eventFrames.back().open = false;
    for (const std::function<void()>& work : after)
        Guarded([&] {
            work();
            return true;
        });
    eventFrames.pop_back();
    return result;
}

bool UlmarApplication::AfterThisEvent(std::function<void()> work)
{
    if (!OnGuiThread() || eventFrames.empty() || !eventFrames.back().open) return false;
    eventFrames.back().after.push_back(std::move(work));
    return true;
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

namespace {

// An exception whose message may hold letters the code page lacks, with them: a settings error
// names the settings file and the keys and values of the settings, all settings texts.
std::optional<EUnicodeException> WithLetters(const std::exception& e)
{
    if (const auto* unicode = dynamic_cast<const EUnicodeException*>(&e)) return *unicode;
    if (dynamic_cast<const ERegistryException*>(&e)) return SettingsTextError(ExceptionMessage(e));
    return std::nullopt;
}

}  // namespace

void ShowMessageOf(const std::exception& e)
{
    if (const auto unicode = WithLetters(e)) return ShowMessage(*unicode);
    ShowMessage(ExceptionMessage(e));
}

void ShowException(const std::exception& e)
{
    if (const auto unicode = WithLetters(e)) return ShowErrorBox(*unicode);
    ShowErrorBox(ExceptionMessage(e));
}

}  // namespace ulmar
