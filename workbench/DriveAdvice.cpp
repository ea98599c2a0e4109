/*
 * Builds the advice for a path on an unmapped drive letter, but only when MissingDriveLink reports
 * a link.
 */
#include "workbench/DriveAdvice.h"

#include "platform/FileSystem.h"
#include "workbench/MainTexts.h"

namespace ulmar {

std::string MissingDriveAdvice(const std::string& pathText)
{
    const std::string link = MissingDriveLink(pathText);
    if (link.empty()) return std::string();
    // The drive is the path's first character; "D:\src\a.bas" gives "D:". The message names the
    // link twice.
    const std::string drive = std::string(1, pathText[0]) + ":";
    return texts::DriveNotMapped1 + drive + texts::DriveNotMapped2 + link + texts::DriveNotMapped3 + link;
}

}  // namespace ulmar
