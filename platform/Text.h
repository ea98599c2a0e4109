#pragma once
// The system's texts are byte strings in the Windows-1252 code page; widgets take QString.
// These are the only conversions between the two.

#include <QString>
#include <string>

namespace ulmar {

// Windows-1252 bytes to a QString (the five unassigned bytes map to the C1 controls, as Windows does).
QString ToQ(const std::string& bytes);

// A QString to Windows-1252 bytes; characters the code page lacks become "?".
std::string FromQ(const QString& text);

}  // namespace ulmar
