#pragma once
// The device-information window: one row per "Device Info" value of the compiler key, the
// meter's reply for each in column 1.

#include <QWidget>

class QCheckBox;
class QTableWidget;

namespace ulmar {

class TFrmDeviceInfo : public QWidget {
    Q_OBJECT
public:
    explicit TFrmDeviceInfo(QWidget* owner);

    // The grid's row count; never below 1.
    void SetRowCount(int count);
    std::string Cell(int column, int row) const;
    void SetCell(int column, int row, const std::string& text);

    QTableWidget* StringGrid1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
};

}  // namespace ulmar
