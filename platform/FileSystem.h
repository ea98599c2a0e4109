#pragma once
// Paths in the system are texts in the Windows form: backslashes between the names, folder texts
// ending in a backslash, formed by plain concatenation (folder + "config\" + name). They are mapped
// to native paths only where a file is touched. A native absolute path "/a/b" is the text "\a\b";
// a drive path "Z:\a" is the native "/a" (wine's mapping of the root), and another drive letter
// "C:\a" is looked for under wine's drive_c.

#include <string>

namespace ulmar {

// The name rules of path texts: the file-name part follows the last backslash or colon; the
// folder ends in one backslash ("\" when the path has none); the stem drops the last "." and
// what follows it.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
std::string StemOf(const std::string& name);

// Text form (backslashes) to a native path.
std::string NativePath(const std::string& pathText);

// Native path to the text form.
std::string PathText(const std::string& nativePath);

// The text form of an absolute folder, ending in a backslash.
std::string FolderText(const std::string& nativeFolder);

bool FileExists(const std::string& pathText);
bool DeleteFile(const std::string& pathText);
// Moves a file, replacing the target; false when it cannot.
bool RenameFile(const std::string& fromText, const std::string& toText);

}  // namespace ulmar

namespace ulmar {

// Whether two paths lead to the same file on disk (the same device and inode), whatever links
// or ".." they go through; false when either cannot be reached.
bool SameFile(const std::string& aText, const std::string& bText);

bool DirectoryExists(const std::string& pathText);

}  // namespace ulmar
