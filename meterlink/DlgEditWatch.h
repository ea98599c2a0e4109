#pragma once
// The watch-value editor: one edit box; Enter takes its text as the new value, read in the row's
// format, and closes the window; a text that cannot be sent is refused in a box and the window
// stays open. Closing it any other way leaves Value empty and the window rejected.

#include <QDialog>

#include <functional>
#include <string>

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

// Shows the editor modally and gives its result (QDialog::Accepted after Enter).
int ShowEditWatchDialog(TDlgEditWatchValue& dialog);

// Replaces the modal showing (tests): the runner gets the editor, made and filled, not yet shown,
// and returns its result. An empty function restores the real showing.
using EditWatchRunner = std::function<int(TDlgEditWatchValue&)>;
void SetEditWatchRunner(EditWatchRunner runner);

}  // namespace ulmar
