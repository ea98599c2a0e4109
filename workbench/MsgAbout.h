#pragma once
// The about box: the versions of this program, of the compiler and of the symbols file, the
// installation's release text, and the contact values of the settings key. The web address and
// the last four address lines open with the desktop when clicked; a click on the box's
// background closes it.

#include <QDialog>

#include <string>

#include "platform/FileVersion.h"
#include "platform/ModalDialog.h"
#include "ui_MsgAbout.h"

namespace ulmar {

class TfAbout : public QDialog, public Ui::TfAbout {
    Q_OBJECT
public:
    // Fills the box (CreateAbout); a failure there is shown by the default handler and the box
    // keeps what was filled before it.
    explicit TfAbout(QWidget* owner);

    void CreateAbout();
    void CloseAbout();
    void HyperLink(QLabel* sender);

    // Whether a click on the label opens its text.
    bool IsLink(const QLabel* label) const;

    TStVersionInfo StVersionInfo1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FitCaptions();
    void FitWidth();
    void CollectVersions();
    void CollectContacts();
    static void ShowText(QLabel* label, const std::string& text);
    static void ShowSetting(QLabel* label, const std::string& text);
};

// The about box while TMain::About shows it.
extern TfAbout* fAbout;

}  // namespace ulmar
