#pragma once
// The modeless find and replace dialogs of the Search menu. They keep their text and options
// between uses and report each request through OnFind and OnReplace.

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace ulmar {

enum TFindOption : unsigned { frDown = 0x01, frMatchCase = 0x04, frWholeWord = 0x02, frReplaceAll = 0x80 };

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    TFindDialog(QWidget* owner, bool replace);

    // The find text holds at most 255 characters; a longer one is cut.
    void SetFindText(const std::string& text);
    std::string FindText() const;
    std::string ReplaceText() const;
    void SetReplaceText(const std::string& text);
    unsigned Options() const;
    void SetOptions(unsigned options);

    // Shows the dialog and returns at once.
    void Execute();

    std::function<void()> OnFind;
    std::function<void()> OnReplace;

private:
    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QRadioButton* Down = nullptr;
    QRadioButton* Up = nullptr;
    bool ReplaceAllRequested = false;
};

}  // namespace ulmar
