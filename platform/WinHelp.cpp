#include "platform/WinHelp.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace ulmar {

namespace {

HelpViewer& Viewer()
{
    static HelpViewer viewer;
    return viewer;
}

}  // namespace

void WinHelp(const HelpRequest& request)
{
    if (Viewer()) {
        Viewer()(request);
        return;
    }
    const QString file = ToQ(NativePath(request.File));
    const QString wine = ToQ(WineProgram());
    if (!wine.isEmpty()) {
        QStringList arguments{QStringLiteral("winhlp32.exe")};
        if (request.Command == HELP_KEY) arguments << QStringLiteral("-k") << ToQ(request.Keyword);
        if (request.Command == HELP_CONTEXT) arguments << QStringLiteral("-n") << QString::number(request.Context);
        arguments << file;
        QProcess::startDetached(wine, arguments);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void SetHelpViewer(HelpViewer viewer)
{
    Viewer() = std::move(viewer);
}

}  // namespace ulmar
