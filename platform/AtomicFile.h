#pragma once
// The one way the program writes a user's file (sources, the settings file, the syntax file).
//
// The rules, whoever calls:
// - a file the user may not write (its mode grants this user no write, or the system says no) is
//   refused and left as it was; the mode bits are honoured even for a privileged user, so a file
//   marked read-only, or another user's file, is never replaced behind its owner's back;
// - a symbolic link is written through: the link stays, the file it names gets the contents;
// - the contents go to a new temporary file beside the target, flushed to disk, which is renamed
//   over the target; the replaced file keeps its mode, and its owner and group where the system
//   allows; a failure removes the temporary file and leaves the target untouched;
// - when the folder refuses a temporary file but the file itself may be written, the file is
//   written in place and flushed.

#include <string>

namespace ulmar {

// Writes `bytes` as the whole file at the native path. Returns 0 or the operating system's error
// number (EACCES for a refused target); nothing is raised.
int WriteWholeFile(const std::string& nativePath, const std::string& bytes);

}  // namespace ulmar
