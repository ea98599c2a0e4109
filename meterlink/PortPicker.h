#pragma once
// "Select Port": the choice of a serial port when the meter port opens without one.
// It lists the serial ports the system enumerates (by default only those that can be opened at
// this moment, leaving out the ones another program holds) and also takes a device path typed by
// hand, for pseudo-terminals and adapters that are not enumerated.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;

namespace ulmar {

struct PortCandidate {
    std::string Path;         // the device path, e.g. /dev/ttyUSB0
    std::string Description;  // what the system tells of the device; may be ""
};

// The serial ports the system enumerates.
std::vector<PortCandidate> EnumeratedPorts();

// Whether the device opens now (it is opened and closed again at once).
bool CanOpenPort(const std::string& path);

// The candidates to offer: all of them when showInUse is set, otherwise those canOpen accepts.
std::vector<PortCandidate> SelectablePorts(const std::vector<PortCandidate>& candidates, bool showInUse,
                                           const std::function<bool(const std::string&)>& canOpen);

// Process-wide: list also the ports another program holds. Off unless switched on.
void SetShowPortsInUse(bool value);
bool ShowPortsInUse();

// Asks for a port: the installed picker, or else the dialog. Gives the chosen path, or none when
// the choice was cancelled.
using PortPickerFunction = std::function<std::optional<std::string>()>;
std::optional<std::string> PickPort();

// Replaces the dialog (tests). An empty function restores it.
void SetPortPicker(PortPickerFunction picker);

class TDlgSelectPort : public QDialog {
    Q_OBJECT
public:
    explicit TDlgSelectPort(const std::vector<PortCandidate>& ports, QWidget* parent = nullptr);

    // The path in the path field, without surrounding blanks.
    std::string ChosenPath() const;

    QListWidget* PortList = nullptr;
    QLineEdit* PathEdit = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void BuildLayout();
    void FillList(const std::vector<PortCandidate>& ports);
    void TakeListChoice();
    void UpdateOkButton();
};

}  // namespace ulmar
