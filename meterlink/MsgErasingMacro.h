#pragma once
// The progress window of the meter operations that wait long: an erase, and the download's
// transfer. Shown modeless; the waiting code watches its visibility. It takes the keyboard focus
// when it shows, so Esc closes it at once; so does its timer once the application is ending;
// either way its ModalResult becomes mrCancel.

#include <QTimer>
#include <QWidget>

#include <string>

#include "ui_MsgErasingMacro.h"

namespace ulmar {

class TMsgErasing : public QWidget, public Ui::TMsgErasing {
    Q_OBJECT
public:
    static constexpr int TimerInterval = 250;

    // "Erasing macro." over the delete-file animation.
    explicit TMsgErasing(QWidget* owner);
    // `message` over the copy-file animation.
    TMsgErasing(QWidget* owner, const std::string& message);

    void FormCreate();
    void FormClose();
    void FormKeyPress(char key);
    void Timer1Timer();

    int ModalResult = 0;
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpForm();
    void Cancel();
};

// Whether the application is ending: the progress windows close themselves then.
bool ApplicationTerminating();

// Every progress window that shows is closed as Esc closes it; true when one showed.
bool CancelProgressWindows();

}  // namespace ulmar
