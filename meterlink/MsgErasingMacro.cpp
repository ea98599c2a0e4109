#include "meterlink/MsgErasingMacro.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/ModalDialog.h"
#include "platform/Text.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

namespace {
constexpr char kEscape = 27;
}

// Ending: told to terminate, shutting down, or the main window has closed (the last step before
// the message loop ends; nothing is left to wait for).
bool ApplicationTerminating()
{
    return UlmarApplication::Terminated() || QCoreApplication::closingDown() ||
           (ulmar::Main && !ulmar::Main->isVisible());
}

bool CancelProgressWindows()
{
    bool cancelled = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<TMsgErasing*>(widget);
        if (!window || !window->isVisible()) continue;
        window->FormKeyPress(kEscape);
        cancelled = true;
    }
    return cancelled;
}

TMsgErasing::TMsgErasing(QWidget* owner) : QWidget(owner)
{
    SetUpForm();
    Animate1->SetCommonAVI(TCommonAVI::aviDeleteFile);
    FormCreate();
}

TMsgErasing::TMsgErasing(QWidget* owner, const std::string& message) : QWidget(owner)
{
    SetUpForm();
    Animate1->SetCommonAVI(TCommonAVI::aviDeleteFile);
    FormCreate();
    Label1->setText(ToQ(message));
    Animate1->SetCommonAVI(TCommonAVI::aviCopyFile);
    // Choosing the animation stopped it: the new one plays from its first frame.
    Animate1->SetActive(true);
}

void TMsgErasing::SetUpForm()
{
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFocusPolicy(Qt::StrongFocus);
    for (QWidget* control : findChildren<QWidget*>()) control->setToolTip(toolTip());
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    CentreOn(*this, ulmar::Main);
}

void TMsgErasing::FormCreate()
{
    Animate1->SetActive(true);
    if (Animate1->Active()) Timer1->start();
    else Timer1->stop();
}

void TMsgErasing::FormClose()
{
    Animate1->SetActive(false);
    if (Animate1->Active()) Timer1->start();
    else Timer1->stop();
}

void TMsgErasing::FormKeyPress(char key)
{
    if (key == kEscape) Cancel();
}

void TMsgErasing::Timer1Timer()
{
    if (ApplicationTerminating()) Cancel();
}

void TMsgErasing::Cancel()
{
    ModalResult = mrCancel;
    close();
}

// The user's next key is meant for it: Esc must not go to the main window underneath (it stays on
// top of that already).
void TMsgErasing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void TMsgErasing::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) FormKeyPress(kEscape);
    else QWidget::keyPressEvent(event);
}

// However the window goes (Esc, the timer, or the window manager's close), the wait behind it
// ends early, so it counts as cancelled: a transfer cut short must never read as finished.
void TMsgErasing::closeEvent(QCloseEvent* event)
{
    if (ModalResult == 0) ModalResult = mrCancel;
    FormClose();
    QWidget::closeEvent(event);
}

}  // namespace ulmar
