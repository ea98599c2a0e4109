#include "meterlink/DlgEditWatch.h"

#include "platform/Text.h"

namespace ulmar {

namespace {

EditWatchRunner& Runner()
{
    static EditWatchRunner runner;
    return runner;
}

}  // namespace

TDlgEditWatchValue::TDlgEditWatchValue(QWidget* owner) : QDialog(owner)
{
    setupUi(this);
    // Return and the keypad's Enter alike.
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { Edit1KeyDown(); });
}

void TDlgEditWatchValue::SetValue(const std::string& text)
{
    Edit1->setText(ToQ(text));
    Edit1->selectAll();
}

void TDlgEditWatchValue::Edit1KeyDown()
{
    Value = FromQ(Edit1->text());
    accept();
}

int ShowEditWatchDialog(TDlgEditWatchValue& dialog)
{
    if (Runner()) return Runner()(dialog);
    return dialog.exec();
}

void SetEditWatchRunner(EditWatchRunner runner)
{
    Runner() = std::move(runner);
}

}  // namespace ulmar
