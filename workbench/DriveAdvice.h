#pragma once
// What a message about a path adds when the path lies on a drive letter the wine prefix does not
// map: the link that is missing and how to make it.

#include <string>

namespace ulmar {

// "" for a path whose drive is found (or that has none).
std::string MissingDriveAdvice(const std::string& pathText);

}  // namespace ulmar
