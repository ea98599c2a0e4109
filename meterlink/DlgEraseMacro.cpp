#include "meterlink/DlgEraseMacro.h"

#include <QPushButton>

#include "platform/Dialogs.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

namespace {

// Handed from the constructor to FormCreate, which runs inside it.
bool ShowOemErase = false;

// Cancel's left edge: it moves left into the OEM button's place when that one is hidden.
constexpr int kCancelLeftWithOem = 176;
constexpr int kCancelLeftWithoutOem = 134;

}  // namespace

TDlgEraseWarning::TDlgEraseWarning(QWidget* owner, bool showOemErase) : QDialog(owner)
{
    ShowOemErase = showOemErase;
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    Label2->setBackgroundRole(QPalette::ToolTipBase);
    Label2->setForegroundRole(QPalette::ToolTipText);
    Memo1->selectAll();
    Memo1->setAlignment(Qt::AlignHCenter);
    Memo1->moveCursor(QTextCursor::Start);
    BindModalResults();
    CentreOn(*this, ulmar::Main);
    FormCreate();
}

void TDlgEraseWarning::FormCreate()
{
    Button1->setVisible(ShowOemErase);
    Button4->move(ShowOemErase ? kCancelLeftWithOem : kCancelLeftWithoutOem, Button4->y());
    Button4->setFocus();
}

// Esc and the window's closing end the dialog as Cancel.
void TDlgEraseWarning::reject()
{
    done(mrCancel);
}

void TDlgEraseWarning::BindModalResults()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const int result = button->property("ModalResult").toInt();
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
}

}  // namespace ulmar
