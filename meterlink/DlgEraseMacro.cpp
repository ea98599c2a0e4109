#include "meterlink/DlgEraseMacro.h"

#include <QPushButton>

#include <algorithm>

#include "platform/Dialogs.h"
#include "workbench/Main.h"
#include "workbench/MainGlobals.h"

namespace ulmar {

namespace {

// Handed from the constructor to FormCreate, which runs inside it.
bool ShowOemErase = false;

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
    ArrangeButtons();
    FormCreate();
    CentreOn(*this, ulmar::Main);
}

// Cancel stands in the OEM button's row place, or, with that one hidden, midway between the first
// and the last button (so it closes the gap).
void TDlgEraseWarning::FormCreate()
{
    Button1->setVisible(ShowOemErase);
    const int withoutOem = (Button3->x() + Button2->x()) / 2;
    Button4->move(ShowOemErase ? Button1->x() + (Button1->x() - Button3->x()) : withoutOem, Button4->y());
    Button4->setFocus();
}

// The form's 75-pixel buttons were sized for a smaller font: all four take the width the widest
// caption needs (the form's at least), keep the form's gaps and margins, and the window widens
// with them.
void TDlgEraseWarning::ArrangeButtons()
{
    QPushButton* const row[] = {Button3, Button1, Button4, Button2};
    const int margin = Button3->x();
    const int gap = Button1->x() - (Button3->x() + Button3->width());
    int width = Button3->width();
    for (const QPushButton* button : row) width = std::max(width, button->sizeHint().width());
    for (int place = 0; place < 4; ++place)
        row[place]->setGeometry(margin + place * (width + gap), row[place]->y(), width, row[place]->height());
    resize(2 * margin + 4 * width + 3 * gap, height());
    Label2->resize(this->width(), Label2->height());
    Memo1->resize(this->width() - 2 * Memo1->x(), Memo1->height());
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
