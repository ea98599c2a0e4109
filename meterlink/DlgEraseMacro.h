#pragma once
// The erase dialog: erase the macro area, erase the OEM macro area, or re-initialise the meter.
// Its modal result names the choice (see the buttons' ModalResult in the form); Esc and closing
// it count as Cancel.

#include <QDialog>

#include "platform/ModalDialog.h"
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
    void ArrangeButtons();
};

}  // namespace ulmar
