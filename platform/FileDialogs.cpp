#include "platform/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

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
    for (int i = 0; i + 1 < parts.size(); i += 2) entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return entries.join(QStringLiteral(";;"));
}

QString StartPath(const TFileDialog& dialog)
{
    const std::string name = dialog.FileName;
    const bool hasFolder = name.find_first_of("\\:") != std::string::npos;
    if (hasFolder) return ToQ(NativePath(name));
    std::string folder = NativePath(dialog.InitialDir);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return ToQ(folder + name);
}

}  // namespace

bool TFileDialog::Execute()
{
    if (Answerer()) return Answerer()(*this);
    QFileDialog dialog(QApplication::activeWindow(), QString(), StartPath(*this), QtFilter(Filter));
    dialog.setAcceptMode(DialogKind == Kind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(DialogKind == Kind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    std::string ext = DefaultExt;
    if (ext.rfind("*.", 0) == 0) ext = ext.substr(2);
    dialog.setDefaultSuffix(ToQ(ext));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    FileName = PathText(FromQ(dialog.selectedFiles().first()));
    return true;
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

}  // namespace ulmar
