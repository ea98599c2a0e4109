// The message boxes and the default exception handler.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "Fixtures.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

// Traced cases: 'd' and the byte 0xE9 sort after '.' and gain one, so 0xE9 counts as above '.' and
// not as a negative char. A quote (0x27), '-' (0x2D) and '.' itself take none, and an empty
// message stays empty.
TEST(ErrorBoxText, AppendsAFullStopOnlyAfterACharacterThatSortsAfterIt)
{
    struct Case { std::string message; std::string shown; };
    const Case cases[] = {{"Port closed", "Port closed."}, {"Failed to get data for 'x'", "Failed to get data for 'x'"},
                          {"Done.", "Done."}, {"value -", "value -"}, {"", ""}, {"caf\xe9", "caf\xe9."}};
    for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

// An error naming a native file shows every letter of it, and takes its full stop by the same
// rule as the code-page text it carries.
TEST(ErrorBoxText, AnErrorWithLettersOutsideTheCodePageKeepsThemAndTheSameFullStop)
{
    // Each case holds the code-page message with '?' for the lost letter, the full display text,
    // and the Text and Display the box must show. The full stop is decided on the code-page text
    // and added to both, so a closing '"' gives none while a closing '?' gives one.
    struct Case { std::string message; QString display; std::string text; QString shown; };
    const Case cases[] = {
        {"Cannot create file \"?.bas\"", QStringLiteral("Cannot create file \"\u03a9.bas\""),
         "Cannot create file \"?.bas\"", QStringLiteral("Cannot create file \"\u03a9.bas\"")},
        {"Cannot open ?", QStringLiteral("Cannot open \u03a9"), "Cannot open ?.", QStringLiteral("Cannot open \u03a9.")},
        {"Done.", QStringLiteral("Done."), "Done.", QStringLiteral("Done.")},
    };
    for (const Case& c : cases) {
        // The recorder must hold exactly one box per case, of kind mtError.
        test::MessageRecorder boxes;
        ShowErrorBox(EUnicodeException(c.message, c.display));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
        EXPECT_EQ(boxes.Boxes()[0].Text, c.text) << c.message;
        EXPECT_EQ(boxes.Boxes()[0].Display, c.shown) << c.message;
    }
}

TEST(MessageBoxes, CarryKindCaptionTextAndButtons)
{
    test::MessageRecorder boxes;
    // The title set here must be the caption of the plain ShowMessage box, while the warning box
    // takes the caption "Warning" instead.
    SetApplicationTitle("Ulmar Development System");
    // The answer given to the recorder, mrNo, is what MessageDlg must return for the first box.
    boxes.Answer(mrNo);
    EXPECT_EQ(MessageDlg("Save?\r\nNow", TMsgDlgType::mtWarning, mbYes | mbNo), mrNo);
    ShowMessage("plain");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].Caption, "Warning");
    EXPECT_EQ(boxes.Boxes()[0].Text, "Save?\r\nNow");
    EXPECT_EQ(boxes.Boxes()[0].Buttons, static_cast<TMsgDlgButtons>(mbYes | mbNo));
    EXPECT_EQ(boxes.Boxes()[1].Kind, TMsgDlgType::mtPlain);
    EXPECT_EQ(boxes.Boxes()[1].Caption, "Ulmar Development System");
}

// Real boxes: Esc and the close box give an ordinary question its No, and do nothing to a question
// that only a button may answer; its buttons answer it as any box's do.
TEST(MessageBoxes, EscAndTheCloseBoxAnswerNoUnlessTheQuestionWantsAButton)
{
    // A key of 0 means the close box is used instead of a key; buttonOnly picks
    // MessageDlgButtonsOnly over MessageDlg.
    struct Case { const char* name; bool buttonOnly; int key; int answer; };
    const Case cases[] = {
        {"ordinary, Esc", false, Qt::Key_Escape, mrNo},
        {"ordinary, close box", false, 0, mrNo},
        {"button only, Esc, then Yes", true, Qt::Key_Escape, mrYes},
        {"button only, close box, then Yes", true, 0, mrYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool stayed = false;
        // The handler works on the real box: it presses the key on the focused widget, or on the
        // box itself, or it closes the box. It then notes whether the box is still visible and, if
        // so, clicks Yes so the dialog can end.
        test::OnRealMessageBox([&](QMessageBox& box) {
            if (c.key) QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key(c.key));
            else box.close();
            stayed = box.isVisible();
            if (stayed) box.button(QMessageBox::Yes)->click();
        });
        const int answer = c.buttonOnly ? MessageDlgButtonsOnly("Save?", TMsgDlgType::mtWarning, mbYes | mbNo)
                                        : MessageDlg("Save?", TMsgDlgType::mtWarning, mbYes | mbNo);
        // Only a button-only question may still be visible after Esc or the close box, and the
        // click then answers it Yes.
        EXPECT_EQ(stayed, c.buttonOnly);
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(DefaultHandler, ShowsAnEscapedExceptionAndTheProgramGoesOn)
{
    test::MessageRecorder boxes;
    bool later = false;
    // The exception is thrown from inside the event loop; the second timer, 5 ms later, can only
    // fire if the loop kept running after the default handler dealt with it.
    QTimer::singleShot(0, [] { throw Exception("TKelParseCompiled: Error parsing compiled code."); });
    QTimer::singleShot(5, [&later] { later = true; });
    EXPECT_TRUE(test::WaitUntil([&] { return later; }));
    // Exactly one box must have been raised, carrying the exception's message as its text.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"TKelParseCompiled: Error parsing compiled code."}));
    EXPECT_EQ(boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
}

}  // namespace
}  // namespace ulmar
