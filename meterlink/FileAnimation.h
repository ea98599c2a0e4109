#pragma once
// The animation control of the progress window: plays one of the file animations (a sheet
// carried from a folder into another folder, or into the waste bin), frame by frame, over and
// over while it is active. Each animation is a strip of equally wide frames in the resources.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace ulmar {

enum class TCommonAVI { aviNone, aviCopyFile, aviDeleteFile };

class TAnimate : public QWidget {
    Q_OBJECT
public:
    static constexpr int FrameCount = 25;
    static constexpr int FrameInterval = 66;  // milliseconds: about 15 frames a second

    explicit TAnimate(QWidget* parent = nullptr);

    // Choosing an animation stops the one playing and shows the new one's first frame.
    TCommonAVI CommonAVI() const { return FCommonAVI; }
    void SetCommonAVI(TCommonAVI value);

    // The frames played, 0 to FrameCount - 1.
    int StartFrame = 0;
    int StopFrame = FrameCount - 1;

    // Activating plays from StartFrame to StopFrame and round again; an animation without
    // frames cannot be activated.
    bool Active() const { return Ticker.isActive(); }
    void SetActive(bool value);

    int CurrentFrame() const { return FCurrentFrame; }
    QSize FrameSize() const { return Frames.isNull() ? QSize() : QSize(Frames.width() / FrameCount, Frames.height()); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void NextFrame();

    TCommonAVI FCommonAVI = TCommonAVI::aviNone;
    QPixmap Frames;
    QTimer Ticker;
    int FCurrentFrame = 0;
};

}  // namespace ulmar
