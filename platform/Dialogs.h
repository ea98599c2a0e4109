#pragma once
// Every message box of the system goes through MessageDlg (or ShowMessage, the plain box).
// Tests install an answerer that records each box and returns scripted answers, so every text
// can be checked byte for byte and no test ever blocks on a modal box.

#include <QString>

#include <functional>
#include <string>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtPlain };

// Buttons, combined with |.
enum TMsgDlgBtn : unsigned { mbYes = 0x01, mbNo = 0x02, mbOK = 0x04, mbCancel = 0x08, mbRetry = 0x10 };
using TMsgDlgButtons = unsigned;

// What a box (or a modal window) answers.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

struct MessageRecord {
    TMsgDlgType Kind;
    std::string Caption;
    std::string Text;  // in the system's code page
    TMsgDlgButtons Buttons;
    int HelpContext;
    // The text as the box shows it: every character, also those the code page lacks (a native
    // file name, a character of the user's text).
    QString Display = QString();
    // Only a button answers the box: Esc and the close box leave it up.
    bool ButtonsOnly = false;
};

// The title every plain and error box carries; the application sets it at start.
void SetApplicationTitle(const std::string& title);
const std::string& ApplicationTitle();

// The caption of a box of the given kind ("Warning", "Error", "Information", "Confirm"; the
// application title for the plain box).
std::string MessageCaption(TMsgDlgType kind);

// Shows a modal box and returns the button pressed (mrOk, mrYes, mrNo, mrRetry, mrCancel).
int MessageDlg(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int helpContext = 0);

// MessageDlg for a question that only its buttons answer: Esc and the close box do nothing, where
// neither answer is the step back a user means by them.
int MessageDlgButtonsOnly(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons);

// MessageDlg for a text that may hold any character (native file names, the user's text).
int MessageDlgUnicode(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons);

// MessageDlg for a text that names files or folders of the settings, a dialog or the command line
// (settings texts and path texts: UTF-8, any letters; Text.h).
int MessageDlgOfSettings(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons);

// The plain box: one OK button, captioned with the application title.
void ShowMessage(const std::string& text);

// The application's own message box: a caption of the caller's, no icon.
int ApplicationMessageBox(const std::string& text, const std::string& caption, TMsgDlgButtons buttons);

// The error box of the default exception handler: stop icon, OK, captioned with the application
// title; a "." is appended when the message's last character sorts after ".".
void ShowErrorBox(const std::string& message);
std::string ErrorBoxText(const std::string& message);

// An exception whose message names something the code page cannot hold (a native file name):
// Message keeps the code-page form, the error box shows Display.
class EUnicodeException : public Exception {
public:
    EUnicodeException(std::string message, QString display) : Exception(std::move(message)), Display(std::move(display)) {}
    QString Display;
};
void ShowErrorBox(const EUnicodeException& e);

// An exception whose message holds settings texts (UTF-8, any letters; Text.h).
EUnicodeException SettingsTextError(const std::string& text);

// The plain box (ShowMessage) with every letter of the exception's message.
void ShowMessage(const EUnicodeException& e);

// The system's "asterisk" sound, for a search that found nothing. Counted, so tests can see it.
void MessageBeep(unsigned type);
int MessageBeepCount();

// Replaces the real boxes (tests). An empty function restores them.
using MessageAnswerer = std::function<int(const MessageRecord&)>;
void SetMessageAnswerer(MessageAnswerer answerer);

}  // namespace ulmar
