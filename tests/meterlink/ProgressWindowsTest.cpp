// The erase dialog, the progress window and its animation, on their own.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "Fixtures.h"
#include "meterlink/DlgEraseMacro.h"
#include "meterlink/FileAnimation.h"
#include "meterlink/MsgErasingMacro.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"

using namespace ulmar;

namespace {

// Checks three windows of the meter link in isolation: the erase warning dialog, the erasing
// progress window and the file animation that window plays. Parameterised suites build the dialog
// with and without its OEM button, then check where each button lands and which modal result each
// button, Escape or closing gives. A registered modal runner is shown to take the place of the
// real modal showing. The progress window tests check its texts, tooltips and running timer, and
// that every way of closing it leaves mrCancel. The animation tests record each frame shown
// through an event filter on the whole application.
bool FramelessOnTop(const QWidget& window)
{
    return window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
           window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// --- The erase dialog ---

struct ButtonRow {
    // The flag handed to the dialog's constructor.
    bool showOem;
    // What Button1's visibility must be for that flag.
    bool oemVisible;
    // Cancel's expected x, checked only while the buttons keep their 75-pixel form width.
    int cancelLeft;
};

// Lets gtest name each parameter in its output as three or four buttons instead of dumping the
// struct's bytes.
void PrintTo(const ButtonRow& row, std::ostream* out)
{
    *out << (row.showOem ? "four buttons" : "three buttons");
}

class EraseDialogLayoutTest : public ::testing::TestWithParam<ButtonRow> {};

TEST_P(EraseDialogLayoutTest, OffersTheOemEraseOnlyWhenAskedAndCancelClosesTheGap)
{
    const ButtonRow row = GetParam();
    TDlgEraseWarning dialog(nullptr, row.showOem);
    EXPECT_EQ(dialog.Button1->isVisibleTo(&dialog), row.oemVisible);
    // The form's places (8, 92, 176, 260; Cancel at 134 in the gap) for its 75-pixel buttons;
    // wider buttons keep the 9-pixel gaps and the 8-pixel margins.
    const int step = (dialog.Button4->width() - 75) + 84;
    // With 75-pixel buttons step is 84, so Button3, Button1 and Button2 sit at 8, 92 and 260.
    EXPECT_EQ(dialog.Button3->x(), 8);
    EXPECT_EQ(dialog.Button1->x(), 8 + step);
    // With the OEM button shown, Cancel takes its own slot at 8 + 2 * 84 = 176. Without it, Cancel
    // is centred between Button3 and Button2: (8 + 260) / 2 = 134.
    EXPECT_EQ(dialog.Button4->x(), row.showOem ? 8 + 2 * step : (dialog.Button3->x() + dialog.Button2->x()) / 2);
    // Only at the form's own button width can the fixed pixel from the parameter be compared; a
    // style that widens buttons moves every slot.
    if (step == 84) EXPECT_EQ(dialog.Button4->x(), row.cancelLeft);
    EXPECT_EQ(dialog.Button2->x(), 8 + 3 * step);
    for (QPushButton* button : {dialog.Button1, dialog.Button2, dialog.Button3})
        EXPECT_EQ(button->width(), dialog.Button4->width());
    // geometry().right() is inclusive, hence the + 1; then the 8-pixel margin. At 75 pixels: 260 +
    // 74 + 1 + 8 = 343.
    EXPECT_EQ(dialog.width(), dialog.Button2->geometry().right() + 1 + 8);
    // Cancel is the button holding focus once the dialog is built.
    EXPECT_EQ(dialog.focusWidget(), dialog.Button4);
}

// Each caption stands clear of its button's border, with the room the style gives a button's text.
TEST_P(EraseDialogLayoutTest, EveryCaptionFitsItsButton)
{
    TDlgEraseWarning dialog(nullptr, GetParam().showOem);
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        SCOPED_TRACE(FromQ(button->text()));
        EXPECT_GE(button->width(), button->sizeHint().width());
        EXPECT_GE(button->height(), button->sizeHint().height());
        EXPECT_TRUE(dialog.rect().contains(button->geometry()));
    }
    // Right edge plus left offset equal to the width means the label and the memo leave the same
    // margin on both sides.
    for (QWidget* across : {static_cast<QWidget*>(dialog.Label2), static_cast<QWidget*>(dialog.Memo1)})
        EXPECT_EQ(across->geometry().right() + 1 + across->x(), dialog.width()) << across->objectName().toStdString();
}

// Without the OEM button Cancel fills the gap at 134; with it, Cancel stands at 176.
INSTANTIATE_TEST_SUITE_P(Rows, EraseDialogLayoutTest,
                         ::testing::Values(ButtonRow{false, false, 134}, ButtonRow{true, true, 176}));

TEST(EraseDialogTest, ShowsTheWarningFramelessAndOnTop)
{
    TDlgEraseWarning dialog(nullptr, true);
    EXPECT_TRUE(FramelessOnTop(dialog));
    EXPECT_EQ(FromQ(dialog.Label2->text()), "!! WARNING !!");
    EXPECT_TRUE(dialog.Label2->font().bold());
    EXPECT_EQ(dialog.Label2->backgroundRole(), QPalette::ToolTipBase);
    EXPECT_EQ(FromQ(dialog.Memo1->toPlainText()),
              "ERASED Data cannot be \nrestored unless you have \nthe source or compiled data \nsaved to disk.");
    EXPECT_TRUE(dialog.Memo1->isReadOnly());
    EXPECT_EQ(dialog.Memo1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(FromQ(dialog.Button3->text()), "Erase Macro");
    EXPECT_EQ(FromQ(dialog.Button1->text()), "OEM Erase");
    EXPECT_EQ(FromQ(dialog.Button4->text()), "Cancel");
    EXPECT_EQ(FromQ(dialog.Button2->text()), "Re-initialize");
    EXPECT_EQ(FromQ(dialog.Button3->toolTip()), "Erase macro code space.");
    EXPECT_EQ(FromQ(dialog.Button1->toolTip()), "Erase OEM macro code space.");
    EXPECT_EQ(FromQ(dialog.Button2->toolTip()), "Restore meter to factory default settings.");
}

struct Choice {
    const char* button;
    int result;
};

void PrintTo(const Choice& c, std::ostream* out)
{
    *out << c.button;
}

class EraseDialogResultTest : public ::testing::TestWithParam<Choice> {};

TEST_P(EraseDialogResultTest, EachButtonEndsTheDialogWithItsModalResult)
{
    TDlgEraseWarning dialog(nullptr, true);
    auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(GetParam().button));
    ASSERT_NE(button, nullptr);
    // The click is queued so that it runs inside the loop exec starts, not before the dialog is
    // showing.
    QTimer::singleShot(0, button, [button] { button->click(); });
    EXPECT_EQ(dialog.exec(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Buttons, EraseDialogResultTest,
                         ::testing::Values(Choice{"Button3", 10}, Choice{"Button1", 8}, Choice{"Button4", mrCancel},
                                           Choice{"Button2", mrOk}));

TEST(EraseDialogTest, EscapeAndClosingCountAsCancel)
{
    {
        TDlgEraseWarning dialog(nullptr, false);
        // Escape sent from inside the running modal loop must end it as Cancel.
        QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(dialog.exec(), mrCancel);
    }
    {
        TDlgEraseWarning dialog(nullptr, false);
        // Closing the window without any button must count as Cancel too.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
        EXPECT_EQ(dialog.exec(), mrCancel);
    }
}

TEST(EraseDialogTest, TheRunnerStandsInForTheModalShowing)
{
    std::vector<bool> seenOem;
    // The runner receives the dialog as built and its return value becomes RunModal's result.
    // Recording Button1's visibility proves it saw this very dialog.
    SetModalRunner<TDlgEraseWarning>([&seenOem](TDlgEraseWarning& dialog) {
        seenOem.push_back(dialog.Button1->isVisibleTo(&dialog));
        return 10;
    });
    TDlgEraseWarning dialog(nullptr, true);
    EXPECT_EQ(RunModal(dialog), 10);
    EXPECT_EQ(seenOem, std::vector<bool>{true});
    // Cleared so the runner does not stand in for the dialogs of later tests.
    SetModalRunner<TDlgEraseWarning>(nullptr);
}

// --- The progress window ---

TEST(ProgressWindowTest, DefaultShowsErasingOverTheDeleteAnimation)
{
    TMsgErasing window(nullptr);
    EXPECT_TRUE(FramelessOnTop(window));
    EXPECT_EQ(FromQ(window.Label1->text()), "Erasing macro.");
    EXPECT_EQ(FromQ(window.Label2->text()), "This may take a minute to two...");
    EXPECT_TRUE(window.Label1->font().bold());
    EXPECT_TRUE(window.Label2->font().bold());
    EXPECT_EQ(window.Animate1->CommonAVI(), TCommonAVI::aviDeleteFile);
    EXPECT_TRUE(window.Animate1->Active());
    EXPECT_TRUE(window.Timer1->isActive());
    EXPECT_EQ(window.Timer1->interval(), 250);
    // 0 means the window is still open and nothing has ended it.
    EXPECT_EQ(window.ModalResult, 0);
}

TEST(ProgressWindowTest, MessageConstructorShowsTheTextOverTheCopyAnimation)
{
    TMsgErasing window(nullptr, "Downloading data please wait");
    EXPECT_EQ(FromQ(window.Label1->text()), "Downloading data please wait");
    EXPECT_EQ(window.Animate1->CommonAVI(), TCommonAVI::aviCopyFile);
    EXPECT_TRUE(window.Animate1->Active());
    EXPECT_TRUE(window.Timer1->isActive());
}

TEST(ProgressWindowTest, EveryPartShowsTheEscapeHint)
{
    TMsgErasing window(nullptr);
    // The two trailing spaces are part of the text and must match exactly.
    const std::string hint = "\"ESC\" to cancel  ";
    EXPECT_EQ(FromQ(window.toolTip()), hint);
    for (QWidget* part : {static_cast<QWidget*>(window.Label1), static_cast<QWidget*>(window.Label2),
                          static_cast<QWidget*>(window.Animate1)})
        EXPECT_EQ(FromQ(part->toolTip()), hint) << part->objectName().toStdString();
}

TEST(ProgressWindowTest, EscapeClosesItAsCancelledAndStopsTheAnimation)
{
    TMsgErasing window(nullptr);
    window.show();
    // A key other than Escape must leave the window open with its result untouched.
    QTest::keyClick(&window, Qt::Key_A);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ModalResult, 0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.ModalResult, mrCancel);
    // Closing must also stop the animation and the timer, so nothing ticks on a hidden window.
    EXPECT_FALSE(window.Animate1->Active());
    EXPECT_FALSE(window.Timer1->isActive());
}

TEST(ProgressWindowTest, ClosedAnyOtherWayItStillCountsAsCancelled)
{
    TMsgErasing window(nullptr);
    window.show();
    window.close();
    EXPECT_EQ(window.ModalResult, mrCancel);
}

TEST(ProgressWindowTest, ItsTimerLeavesItOpenUntilTheApplicationEnds)
{
    TMsgErasing window(nullptr);
    window.show();
    // 600 ms covers more than two 250 ms ticks, so the timer alone must not close the window.
    test::PumpEvents(600);
    EXPECT_TRUE(window.isVisible());
    UlmarApplication::Terminate();
    // Once the application is told to end, the window must close within a second, as Cancel.
    EXPECT_TRUE(test::WaitUntil([&window] { return !window.isVisible(); }, 1000));
    EXPECT_EQ(window.ModalResult, mrCancel);
}

// --- The animation ---

// Records each frame an animation shows, in order.
class FrameRecorder : public QObject {
public:
    explicit FrameRecorder(const TAnimate& animation) : Animation(animation)
    {
        // The starting frame is recorded first, so Seen is never empty when eventFilter reads
        // back().
        Seen.push_back(animation.CurrentFrame());
        // Installed on the application object so that every event handled anywhere passes through
        // the filter.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FrameRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject*, QEvent*) override
    {
        // Only a change is recorded, so a frame held across many events appears once. Returning
        // false lets every event go on to its target.
        if (Animation.CurrentFrame() != Seen.back()) Seen.push_back(Animation.CurrentFrame());
        return false;
    }

    // Held by reference: the animation must outlive the recorder.
    const TAnimate& Animation;
    std::vector<int> Seen;
};

TEST(FileAnimationTest, PlaysItsTwentyFiveFramesRoundAndRound)
{
    TAnimate animation;
    animation.SetCommonAVI(TCommonAVI::aviCopyFile);
    EXPECT_FALSE(animation.Active());
    // Both animations share the 272 by 60 frame size.
    EXPECT_EQ(animation.FrameSize(), QSize(272, 60));
    animation.SetActive(true);
    // The frame is looked at before every event the application handles, the ticks among them,
    // so every frame shown is seen however many ticks one turn of the event loop handles.
    FrameRecorder frames(animation);
    // Thirty frames is more than one full turn of 25, so the wrap from 24 back to 0 is seen. The i
    // % 25 check then requires the frames to start at 0 and never skip.
    ASSERT_TRUE(test::WaitUntil([&frames] { return frames.Seen.size() >= 30; }, 20000));
    for (std::size_t i = 0; i < frames.Seen.size(); ++i) EXPECT_EQ(frames.Seen[i], static_cast<int>(i % 25)) << i;
}

TEST(FileAnimationTest, BothAnimationsHaveTheirFramesAndNoneHasNothingToPlay)
{
    TAnimate animation;
    animation.SetCommonAVI(TCommonAVI::aviDeleteFile);
    EXPECT_EQ(animation.FrameSize(), QSize(272, 60));
    animation.SetActive(true);
    // Switching to aviNone while playing stops the animation.
    animation.SetCommonAVI(TCommonAVI::aviNone);
    EXPECT_FALSE(animation.Active());
    // With nothing to play, asking it to run leaves it inactive.
    animation.SetActive(true);
    EXPECT_FALSE(animation.Active());
}

}  // namespace
