#pragma once
// The erase dialog: erase the macro area, erase the OEM macro area, or re-initialise the meter.
// Its modal result names the choice (see the buttons' ModalResult in the form); Esc and closing
// it count as Cancel.

#include <QDialog>

#include <functional>

#include "ui_DlgEraseMacro.h"

namespace ulmar {

// The choices beyond the standard modal results.
enum TEraseChoice : int { mrEraseOem = 8, mrEraseMacro = 10 };

class TDlgEraseWarning : public QDialog, public Ui::TDlgEraseWarning {
    Q_OBJECT
public:
    // `showOemErase`: offer the OEM erase (the fourth button).
    TDlgEraseWarning(QWidget* owner, bool showOemErase);

    void FormCreate();
    void reject() override;

private:
    void BindModalResults();
    void CentreOnMainWindow();
};

// Shows the dialog modally and gives its modal result.
int ShowEraseDialog(TDlgEraseWarning& dialog);

// Replaces the modal showing (tests): the runner gets the dialog, created and not yet shown, and
// returns its modal result. An empty function restores the real showing.
using EraseDialogRunner = std::function<int(TDlgEraseWarning&)>;
void SetEraseDialogRunner(EraseDialogRunner runner);

}  // namespace ulmar
