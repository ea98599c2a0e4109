#pragma once
// The splash window: on screen while the main window is built, gone when it is ready.

#include <QWidget>

namespace ulmar {

class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget* owner = nullptr);

    // Closes the window, which then frees itself.
    void CloseSplash();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ulmar
