// The message boxes and the default exception handler.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "Fixtures.h"
#include "platform/Dialogs.h"
#include "platform/runtime/SysUtils.h"

namespace ulmar {
namespace {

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
    struct Case { std::string message; QString display; std::string text; QString shown; };
    const Case cases[] = {
        {"Cannot create file \"?.bas\"", QStringLiteral("Cannot create file \"\u03a9.bas\""),
         "Cannot create file \"?.bas\"", QStringLiteral("Cannot create file \"\u03a9.bas\"")},
        {"Cannot open ?", QStringLiteral("Cannot open \u03a9"), "Cannot open ?.", QStringLiteral("Cannot open \u03a9.")},
        {"Done.", QStringLiteral("Done."), "Done.", QStringLiteral("Done.")},
    };
    for (const Case& c : cases) {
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
    SetApplicationTitle("Ulmar Development System");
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

TEST(DefaultHandler, ShowsAnEscapedExceptionAndTheProgramGoesOn)
{
    test::MessageRecorder boxes;
    bool later = false;
    QTimer::singleShot(0, [] { throw Exception("TKelParseCompiled: Error parsing compiled code."); });
    QTimer::singleShot(5, [&later] { later = true; });
    EXPECT_TRUE(test::WaitUntil([&] { return later; }));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"TKelParseCompiled: Error parsing compiled code."}));
    EXPECT_EQ(boxes.Boxes()[0].Kind, TMsgDlgType::mtError);
}

}  // namespace
}  // namespace ulmar
