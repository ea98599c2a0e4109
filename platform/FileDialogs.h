#pragma once
// The open and save dialogs of the main window's form: their settings live between runs, as the
// form's components do. Tests install an answerer in place of the real dialog.

#include <QString>

#include <functional>
#include <string>

namespace ulmar {

class TFileDialog {
public:
    enum class Kind { Open, Save };
    explicit TFileDialog(Kind kind) : DialogKind(kind) {}

    std::string Filter;      // "Source|*.bas|Compiled|*.cmp"
    std::string DefaultExt;  // "*.bas"
    std::string InitialDir;  // a folder text
    std::string FileName;    // a path text (or a bare name)

    // Runs the dialog; true when the user confirmed a name the program can use, and FileName then
    // holds the chosen path as a path text. A name it cannot use is refused (TakeNativePath).
    bool Execute();

    Kind DialogKind;
};

// Replaces the real dialogs (tests): gets the dialog, returns whether the user confirmed, and then
// sets the native path chosen, as the real dialog gives it.
using FileDialogAnswerer = std::function<bool(TFileDialog&, std::string& nativeChoice)>;
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

// A native path the user gave (a dialog, the command line) as a path text, in `pathText`. Path
// texts keep "\" and ":" for folders and drives, so a name holding either would stand for another
// file: it is refused with a warning naming it, and the result is false.
bool TakeNativePath(const QString& nativePath, std::string& pathText);

}  // namespace ulmar
