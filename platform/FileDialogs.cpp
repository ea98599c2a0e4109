/*
 * Runs the open and save dialogs and checks the chosen native path before it becomes a path text.
 * Execute either asks an installed answerer, decoding its native byte string as a file name, or
 * builds a QFileDialog from the filter, start path and default extension. Both routes end in
 * TakeNativePath, which refuses a name holding "\" or ":" and otherwise writes FileName.
 */
#include "platform/FileDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

namespace ulmar {

namespace {

FileDialogAnswerer& Answerer()
{
    static FileDialogAnswerer answerer;
    return answerer;
}

// "Source|*.bas|Compiled|*.cmp" to "Source (*.bas);;Compiled (*.cmp)".
QString QtFilter(const std::string& filter)
{
    const QStringList parts = ToQ(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Parts are taken in pairs: "Source|*.bas|Compiled|*.cmp" gives "Source (*.bas);;Compiled
    // (*.cmp)", and an odd last part is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

QString StartPath(const TFileDialog& dialog)
{
    const std::string name = dialog.FileName;
    // A name holding "\" or ":" already carries its folder or drive, so InitialDir is not
    // prepended; otherwise "C:\src" and "a.bas" give "C:\src\a.bas".
    const bool hasFolder = name.find_first_of("\\:") != std::string::npos;
    if (hasFolder) return PathToQ(name);
    std::string folder = dialog.InitialDir;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return PathToQ(folder + name);
}

// The one text that refuses a name; %1 is the native path.
const char kNameRefused[] =
    "The file name \"%1\" holds a \"\\\" or a \":\", which this program takes for a folder or drive "
    "separator: it cannot open or save that file.\r\nRename the file, or choose another name.";

}  // namespace

bool TakeNativePath(const QString& nativePath, std::string& pathText)
{
    // A refused name leaves pathText unchanged and returns false after the warning.
    if (nativePath.contains(QLatin1Char('\\')) || nativePath.contains(QLatin1Char(':'))) {
        MessageDlgUnicode(QString::fromLatin1(kNameRefused).arg(nativePath), TMsgDlgType::mtWarning, mbOK);
        return false;
    }
    pathText = PathFromQ(nativePath);
    return true;
}

bool TFileDialog::Execute()
{
    if (Answerer()) {
        std::string chosen;
        // A false answer skips the check; otherwise the answer is decoded as the real dialog's
        // native name would be.
        return Answerer()(*this, chosen) && TakeNativePath(QFile::decodeName(QByteArray::fromStdString(chosen)), FileName);
    }
    QFileDialog dialog(QApplication::activeWindow(), QString(), StartPath(*this), QtFilter(Filter));
    dialog.setAcceptMode(DialogKind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(DialogKind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    std::string ext = DefaultExt;
    // "*.bas" becomes "bas"; a value without "*." is used unchanged.
    if (ext.rfind("*.", 0) == 0) ext = ext.substr(2);
    dialog.setDefaultSuffix(ToQ(ext));
    // A cancel, or an accept with nothing selected, leaves FileName as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return TakeNativePath(dialog.selectedFiles().first(), FileName);
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

}  // namespace ulmar
