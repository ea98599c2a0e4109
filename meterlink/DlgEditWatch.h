#pragma once
// The watch-value editor: one edit box; Enter takes its text as the new value, read in the row's
// format, and closes the window; a text that cannot be sent is refused in a box and the window
// stays open. Closing it any other way leaves Value empty and the window rejected.

#include <QDialog>

#include <string>

#include "platform/ModalDialog.h"
#include "ui_DlgEditWatch.h"

namespace ulmar {

class TDlgEditWatchValue : public QDialog, public Ui::TDlgEditWatchValue {
    Q_OBJECT
public:
    explicit TDlgEditWatchValue(QWidget* owner);

    // Puts the row's current value into the edit box; `format` is the row's Format cell.
    void SetValue(const std::string& text, const std::string& format);
    // Enter in the edit box.
    void Edit1KeyDown();

    // The value to write, in decimal for a binary or octal row; empty until Enter took a value.
    std::string Value;

private:
    std::string Format;
};

}  // namespace ulmar
