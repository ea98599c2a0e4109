#pragma once
// The system's texts are byte strings in the Windows-1252 code page; widgets take QString.
// These are the only conversions between the two.

#include <QString>
#include <string>

namespace ulmar {

// Windows-1252 bytes to a QString (the five unassigned bytes map to the C1 controls, as Windows does).
QString ToQ(const std::string& bytes);

// A QString to Windows-1252 bytes; characters the code page lacks become "?" (one each).
std::string FromQ(const QString& text);

// File names are not text of the system: they are the file system's own bytes (UTF-8 on Linux)
// inside a path text (FileSystem.h), whatever letters they hold. These are their conversions.
// A path text as the user sees it: the native path, every letter as the file system names it.
QString PathToQ(const std::string& pathText);
// A native path (from a dialog, the command line) as a path text, its bytes unchanged.
std::string PathFromQ(const QString& nativePath);

// The settings' texts (Registry.h) are UTF-8 and may hold any letter; these are their conversions.
QString SettingToQ(const std::string& text);
std::string SettingFromQ(const QString& text);

// The first character of a text that Windows-1252 cannot hold, counted from 0; -1 when there is
// none. A surrogate pair counts as the one character it stands for.
qsizetype FirstNonAnsi(const QString& text);

}  // namespace ulmar
