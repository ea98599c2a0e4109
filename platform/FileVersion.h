#pragma once
// File versions: the "FileVersion" text of a Windows executable's version resource, and this
// program's own version, which comes from the build.
//
// The version resource (VS_VERSION_INFO) is found by scanning the file for its UTF-16LE key
// followed by the fixed-information signature 0xFEEF04BD, so it is found in a PE file and in any
// other file that carries such a block (a script stand-in for comp.exe with the block appended).

#include <string>

#include "platform/runtime/SysUtils.h"

namespace ulmar {

// The text of a file without a version resource.
extern const char* const kNoVersionInfo;  // "File does not contain version info"

// Raised for a file without a version resource, with the text kNoVersionInfo.
class ENoVersionInfo : public Exception {
public:
    ENoVersionInfo() : Exception(kNoVersionInfo) {}
};

// The "FileVersion" string of the first version resource in `bytes` (pure; from the first string
// table that has one), converted to Windows-1252; "" when the resource has no such string, as the
// platform's reader gives it. Raises
// ENoVersionInfo when there is no version resource.
std::string FileVersionOfBytes(const std::string& bytes);

// The same for a file (a path text). Raises Exception "Cannot open file \"<path>\". <reason>"
// when it cannot be read.
std::string ReadFileVersion(const std::string& path);

// This program's version, "1.0.0" style, from the build.
std::string ProgramVersion();

// The native path of this program's executable.
std::string ProgramFileName();

// The file-version reader of the main window and the about box: at first it reads this program,
// whose version is ProgramVersion(); any other file is read for its version resource.
class TStVersionInfo {
public:
    TStVersionInfo();

    std::string FileName;  // a path text

    std::string FileVersion() const;
};

}  // namespace ulmar
