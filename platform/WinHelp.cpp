#include "platform/WinHelp.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <filesystem>

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace ulmar {

namespace {

const char kHelpExtension[] = ".hlp";
const char kNeedsWine[] = "Windows help files are shown by wine's help viewer (winhlp32), and wine is not installed.";
const char kWineFailed[] = "wine could not be started.";
const char kNoViewer[] = "No program here opens such a file.";

HelpViewer& Viewer()
{
    static HelpViewer viewer;
    return viewer;
}

}  // namespace

std::string HelpFileOf(const HelpRequest& request)
{
    const std::string file = MatchCase(request.File);
    if (FileExists(file)) return file;
    const std::string withExtension = MatchCase(request.File + kHelpExtension);
    return FileExists(withExtension) ? withExtension : file;
}

std::string WinHelp(const HelpRequest& request)
{
    if (Viewer()) {
        Viewer()(request);
        return "";
    }
    const std::string file = HelpFileOf(request);
    const std::string native = NativePath(file);
    // Help files are Windows help files; only another kind of file that is there goes to the
    // desktop's viewer. A missing one is wine's viewer's to report.
    const bool windowsHelp = QString::fromStdString(native).endsWith(QLatin1String(kHelpExtension), Qt::CaseInsensitive);
    if (!windowsHelp && FileExists(file)) {
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(ToQ(native)))) return "";
        return kNoViewer;
    }
    const std::string wine = WineProgram();
    if (wine.empty()) return kNeedsWine;
    // Wine's own drive for the Linux root, so the viewer finds the file wherever it lies.
    std::error_code error;
    const std::string windowsPath = "Z:" + PathText(std::filesystem::absolute(native, error).string());
    if (!QProcess::startDetached(ToQ(wine), {QStringLiteral("winhlp32.exe"), ToQ(windowsPath)})) return kWineFailed;
    return "";
}

void SetHelpViewer(HelpViewer viewer)
{
    Viewer() = std::move(viewer);
}

}  // namespace ulmar
