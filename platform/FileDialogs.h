#pragma once
// The open and save dialogs of the main window's form: their settings live between runs, as the
// form's components do. Tests install an answerer in place of the real dialog.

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

    // Runs the dialog; true when the user confirmed, and FileName then holds the chosen path.
    bool Execute();

    Kind DialogKind;
};

// Replaces the real dialogs (tests): gets the dialog, may set its FileName, returns the choice.
using FileDialogAnswerer = std::function<bool(TFileDialog&)>;
void SetFileDialogAnswerer(FileDialogAnswerer answerer);

}  // namespace ulmar
