/*
 * Sends each message box through Show, which fills the record's Display from its code-page Text
 * when the caller gave none, turns CR LF and lone CR into LF, and then hands the record to an
 * installed answerer or to a real Qt box. The title and the answerer live in function-local
 * statics shared by all box functions. The real box adds only the requested buttons, in a fixed
 * order, and maps the one pressed back to a modal result. Error boxes end their text with a full
 * stop when needed, and beeps are counted.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Text.h"

namespace ulmar {

namespace {

// A function-local static is built on first use, so the title exists whatever order static
// initialisers run in.
std::string& TitleStorage()
{
    static std::string title;
    return title;
}

MessageAnswerer& Answerer()
{
    static MessageAnswerer answerer;
    return answerer;
}

// A value outside the enum falls past the switch and gets no icon.
QMessageBox::Icon IconOf(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtPlain: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// Message texts use CR LF (and sometimes a lone CR) for line breaks; a plain-text label wants LF.
QString DisplayText(QString q)
{
    // CR LF must be replaced before the lone CR, or each CR LF would become two line breaks:
    // "a\r\nb\rc" gives "a\nb\nc".
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

// A box that, when asked, only its buttons close: Esc and the close box leave it up.
class AnswerBox : public QMessageBox {
public:
    // The active window, when there is one, becomes the parent, so the box is modal over it.
    explicit AnswerBox(const MessageRecord& record)
        : QMessageBox(IconOf(record.Kind), ToQ(record.Caption), record.Display, QMessageBox::NoButton,
                      QApplication::activeWindow()),
          ButtonsOnly(record.ButtonsOnly)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (ButtonsOnly && event->matches(QKeySequence::Cancel)) return;
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // clickedButton stays null until a button is pressed, so a close without one is ignored
        // only in the buttons-only box.
        if (ButtonsOnly && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool ButtonsOnly;
};

int RunRealBox(const MessageRecord& record)
{
    AnswerBox box(record);
    box.setTextFormat(Qt::PlainText);
    struct Choice { TMsgDlgBtn button; QMessageBox::StandardButton standard; int result; };
    // The array's order fixes the order in which the buttons are added, and it also maps each
    // pressed button to its modal result.
    const Choice choices[] = {{mbYes, QMessageBox::Yes, mrYes}, {mbNo, QMessageBox::No, mrNo},
                              {mbOK, QMessageBox::Ok, mrOk}, {mbCancel, QMessageBox::Cancel, mrCancel},
                              {mbRetry, QMessageBox::Retry, mrRetry}};
    for (const Choice& c : choices)
        if (record.Buttons & c.button) box.addButton(c.standard);
    box.exec();
    // For a box closed without a button, standardButton gives NoButton, so no choice matches and
    // the fallback below decides.
    const auto pressed = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (pressed == c.standard) return c.result;
    // Closed without a button (Esc or the close box): the box's cancelling answer.
    if (record.Buttons & mbCancel) return mrCancel;
    // With Yes and No only, Esc gives mrNo; with OK only, it gives mrOk.
    if (record.Buttons & mbNo) return mrNo;
    return mrOk;
}

int Show(MessageRecord record)
{
    record.Display = DisplayText(record.Display.isNull() ? ToQ(record.Text) : record.Display);
    // The answerer receives the record with Display already normalised, so tests see exactly the
    // text a real box would show.
    if (Answerer()) return Answerer()(record);
    return RunRealBox(record);
}

}  // namespace

// The title is not given to the toolkit as the application's display name: the toolkit would then
// append it to every window's title, and each window's caption is to stand alone.
void SetApplicationTitle(const std::string& title)
{
    TitleStorage() = title;
}

const std::string& ApplicationTitle()
{
    return TitleStorage();
}

std::string MessageCaption(TMsgDlgType kind)
{
    switch (kind) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Information";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtPlain: return ApplicationTitle();
    }
    return ApplicationTitle();
}

int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext)
{
    // Display is left null here, so Show derives it from the code-page text.
    return Show({kind, MessageCaption(kind), text, buttons, helpContext});
}

int MessageDlgButtonsOnly(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    MessageRecord record{kind, MessageCaption(kind), text, buttons, 0};
    record.ButtonsOnly = true;
    return Show(record);
}

int MessageDlgUnicode(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    // Text holds the code-page form for the record, while Display keeps every character of the
    // caller's text.
    return Show({kind, MessageCaption(kind), FromQ(text), buttons, 0, text});
}

int MessageDlgOfSettings(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    return MessageDlgUnicode(SettingToQ(text), kind, buttons);
}

void ShowMessage(const std::string& text)
{
    Show({TMsgDlgType::mtPlain, ApplicationTitle(), text, mbOK, 0});
}

int ApplicationMessageBox(const std::string& text, const std::string& caption, TMsgDlgButtons buttons)
{
    return Show({TMsgDlgType::mtPlain, caption, text, buttons, 0});
}

std::string ErrorBoxText(const std::string& message)
{
    // Bytes compare as unsigned: "Done" (last byte 0x65, above 0x2E) becomes "Done.", while
    // "Done." and "Done!" (0x21) stay as they are; a last byte of a multi-byte character is at
    // least 0x80, so it gets the stop.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

void ShowErrorBox(const std::string& message)
{
    Show({TMsgDlgType::mtError, ApplicationTitle(), ErrorBoxText(message), mbOK, 0});
}

EUnicodeException SettingsTextError(const std::string& text)
{
    return EUnicodeException(FromQ(SettingToQ(text)), SettingToQ(text));
}

void ShowMessage(const EUnicodeException& e)
{
    Show({TMsgDlgType::mtPlain, ApplicationTitle(), e.Message, mbOK, 0, e.Display});
}

void ShowErrorBox(const EUnicodeException& e)
{
    // The full stop is decided once, on the code-page text, and the shown text follows it.
    const std::string text = ErrorBoxText(e.Message);
    // The sizes differ only when a stop was appended, so Display gets one exactly when Text did.
    const QString display = text.size() == e.Message.size() ? e.Display : e.Display + QLatin1Char('.');
    Show({TMsgDlgType::mtError, ApplicationTitle(), text, mbOK, 0, display});
}

namespace {
// The count only grows here; tests read it through MessageBeepCount.
int beeps = 0;
}

// The type is ignored: every call gives the toolkit's one beep.
void MessageBeep(unsigned)
{
    ++beeps;
    QApplication::beep();
}

int MessageBeepCount()
{
    return beeps;
}

void SetMessageAnswerer(MessageAnswerer answerer)
{
    // An empty function tests false in Show, which then runs the real box again.
    Answerer() = std::move(answerer);
}

}  // namespace ulmar
