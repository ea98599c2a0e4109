#include "platform/OpenUrl.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/Text.h"

namespace ulmar {

namespace {

ShellOpener& Opener()
{
    static ShellOpener opener;
    return opener;
}

}  // namespace

void ShellOpen(const std::string& target)
{
    if (Opener()) {
        Opener()(target);
        return;
    }
    if (target.empty()) return;
    // fromUserInput gives "www.example.com" its scheme and turns an absolute path into a file URL,
    // as the shell would take them.
    const QUrl url = QUrl::fromUserInput(SettingToQ(target));
    if (url.isValid()) QDesktopServices::openUrl(url);
}

void SetShellOpener(ShellOpener opener)
{
    Opener() = std::move(opener);
}

}  // namespace ulmar
