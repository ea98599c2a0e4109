#pragma once
// The TCP/IP dialog: the meter's network address and TCP port before the link opens over TCP/IP.
// The caller reads Address ("0.0.0.0" = none chosen) and Port after the dialog closes, however it
// was closed.

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace ulmar {

class TDlgTcpIp : public QDialog {
    Q_OBJECT
public:
    static constexpr int DefaultPort = 10001;

    explicit TDlgTcpIp(QWidget* owner);

    void Button1Click();
    void Button2Click();
    // A key goes down in the address box (before it changes the text); true when it closed the
    // dialog.
    bool ComboBox1KeyDown(int key);
    void CheckBox1Click();

    QProgressBar* SearchProgress = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

    std::string Address;
    std::string LocalAddress;
    int Port = DefaultPort;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
};

}  // namespace ulmar
