/*
 * Loads the chosen animation's strip from the resources and paints one slice of it, centred in the
 * widget. A timer that runs only while the animation is active advances the slice on each tick.
 */
#include "meterlink/FileAnimation.h"

#include <QPainter>

namespace ulmar {

namespace {

const char* StripOf(TCommonAVI animation)
{
    switch (animation) {
    case TCommonAVI::aviCopyFile: return ":/images/anim-copy-file.png";
    case TCommonAVI::aviDeleteFile: return ":/images/anim-delete-file.png";
    case TCommonAVI::aviNone: break;
    }
    return nullptr;
}

}  // namespace

TAnimate::TAnimate(QWidget* parent) : QWidget(parent)
{
    Ticker.setInterval(FrameInterval);
    connect(&Ticker, &QTimer::timeout, this, [this] { NextFrame(); });
}

void TAnimate::SetCommonAVI(TCommonAVI value)
{
    SetActive(false);
    FCommonAVI = value;
    const char* strip = StripOf(value);
    // An animation with no strip leaves a null pixmap, which SetActive will not play and
    // paintEvent skips.
    Frames = strip ? QPixmap(QString::fromLatin1(strip)) : QPixmap();
    FCurrentFrame = StartFrame;
    updateGeometry();
    update();
}

void TAnimate::SetActive(bool value)
{
    if (value && !Frames.isNull()) {
        FCurrentFrame = StartFrame;
        Ticker.start();
    } else {
        Ticker.stop();
    }
    update();
}

QSize TAnimate::sizeHint() const
{
    return Frames.isNull() ? QWidget::sizeHint() : FrameSize();
}

void TAnimate::NextFrame()
{
    // After StopFrame the animation wraps to StartFrame, so with the defaults frame 24 is followed
    // by frame 0.
    FCurrentFrame = FCurrentFrame >= StopFrame ? StartFrame : FCurrentFrame + 1;
    update();
}

void TAnimate::paintEvent(QPaintEvent*)
{
    if (Frames.isNull()) return;
    const QSize frame = FrameSize();
    QPainter painter(this);
    const QPoint at((width() - frame.width()) / 2, (height() - frame.height()) / 2);
    // Frame n starts n frame widths into the strip: in a 1000-pixel strip each frame is 40 wide,
    // so frame 3 starts at x 120.
    painter.drawPixmap(at, Frames, QRect(QPoint(FCurrentFrame * frame.width(), 0), frame));
}

}  // namespace ulmar
