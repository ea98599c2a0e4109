#pragma once
// How the program shows its own modal dialogs. A test answers the dialogs of one type in place of
// the user by setting a runner for that type: the runner gets the dialog, set up and about to be
// shown, and gives the modal result.

#include <QDialog>

#include <functional>

class QWidget;

namespace ulmar {

template <class Dialog>
using ModalRunner = std::function<int(Dialog&)>;

template <class Dialog>
ModalRunner<Dialog>& ModalRunnerFor()
{
    static ModalRunner<Dialog> runner;
    return runner;
}

// nullptr: the dialogs of that type are shown to the user again.
template <class Dialog>
void SetModalRunner(ModalRunner<Dialog> runner)
{
    ModalRunnerFor<Dialog>() = std::move(runner);
}

// Shows the dialog modally, or hands it to the runner set for its type; gives the modal result.
template <class Dialog>
int RunModal(Dialog& dialog)
{
    if (ModalRunnerFor<Dialog>()) return ModalRunnerFor<Dialog>()(dialog);
    return dialog.QDialog::exec();
}

// Places `window` so that its centre is the centre of `owner`'s frame; without an owner it stays
// where it is.
void CentreOn(QWidget& window, const QWidget* owner);

}  // namespace ulmar
