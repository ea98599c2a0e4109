#pragma once
// The device-information window: one row per "Device Info" value of the compiler key (name,
// the meter's reply, the register), shown modally, sized to its rows.

#include <QDialog>

#include <string>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace ulmar {

class TFrmDeviceInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int PanelHeight = 32;
    static constexpr int RowHeight = 24;

    explicit TFrmDeviceInfo(QWidget* owner);

    // The grid's row count; never below 1.
    void SetRowCount(int count);
    std::string Cell(int column, int row) const;
    void SetCell(int column, int row, const std::string& text);

    // The grid's row height and the width its grid lines add to a row (0 without grid lines).
    int DefaultRowHeight() const;
    int GridLineWidth() const;

    void FormShow();
    void FormResize();
    void Button1Click();

    QTableWidget* StringGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildGrid();
    void BuildPanel();
    void PlaceGridAndPanel();
};

}  // namespace ulmar
