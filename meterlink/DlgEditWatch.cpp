#include "meterlink/DlgEditWatch.h"

#include "meterlink/WatchLogic.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"
#include "platform/WindowTitle.h"

namespace ulmar {

TDlgEditWatchValue::TDlgEditWatchValue(QWidget* owner) : QDialog(owner)
{
    setupUi(this);
    // The form's width cuts the title in the frame; the edit box keeps the form's margins.
    FitTitle(*this);
    Edit1->resize(width() - 2 * Edit1->x(), Edit1->height());
    // Return and the keypad's Enter alike.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyDown(); });
}

void TDlgEditWatchValue::SetValue(const std::string& text, const std::string& format)
{
    Format = format;
    Edit1->setText(ToQ(text));
    Edit1->selectAll();
}

void TDlgEditWatchValue::Edit1KeyDown()
{
    const WatchWrite write = WriteValueFor(Format, FromQ(Edit1->text()));
    if (!write.Refusal.empty()) {
        MessageDlg(write.Refusal, TMsgDlgType::mtWarning, mbOK);
        return;
    }
    Value = write.Value;
    accept();
}

}  // namespace ulmar
