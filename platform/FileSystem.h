#pragma once
// Paths in the system are texts in the Windows form: backslashes between the names, folder texts
// ending in a backslash, formed by plain concatenation (folder + "config\" + name). They are mapped
// to native paths only where a file is touched. A native absolute path "/a/b" is the text "\a\b";
// a drive path "D:\a" is looked for where the wine prefix's drive link for D: points
// ($WINEPREFIX or ~/.wine, dosdevices/d:). A prefix that has drive links maps no other letter: a
// path on such a letter is not found (its native path runs through the missing link). Only a
// prefix without any drive link (or no prefix at all) gives wine's defaults: "Z:\a" is the native
// "/a", and another drive letter is looked for under drive_c.

#include <string>

namespace ulmar {

// The name rules of path texts: the file-name part follows the last backslash or colon; the
// folder ends in one backslash ("\" when the path has none); the stem drops the last "." and
// what follows it.
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);
std::string StemOf(const std::string& name);

// The wine prefix's folder: $WINEPREFIX, or ~/.wine.
std::string WinePrefix();

// Text form (backslashes) to a native path.
std::string NativePath(const std::string& pathText);

// For a path on a drive letter that the wine prefix does not map although it maps others: the
// native path of the missing drive link (".../dosdevices/d:"); "" for any other path.
std::string MissingDriveLink(const std::string& pathText);

// Native path to the text form.
std::string PathText(const std::string& nativePath);

// The text form of an absolute folder, ending in a backslash.
std::string FolderText(const std::string& nativeFolder);

// The path with each name that does not exist as written replaced by the folder's entry whose name
// matches it without regard to case, folder by folder, as Windows finds names; a name that matches
// nothing stays as written (a file yet to be made). For the installation's names only: a name the
// user chose is meant exactly as written.
std::string MatchCase(const std::string& pathText);

bool FileExists(const std::string& pathText);
bool DeleteFile(const std::string& pathText);
// Deletes the file and every other entry of its folder whose name equals its name without regard
// to case (for Windows they are all the same file).
void DeleteEveryCase(const std::string& pathText);
// Moves a file, replacing the target; false when it cannot.
bool RenameFile(const std::string& fromText, const std::string& toText);

}  // namespace ulmar

namespace ulmar {

// Whether two paths lead to the same file on disk (the same device and inode), whatever links
// or ".." they go through; false when either cannot be reached.
bool SameFile(const std::string& aText, const std::string& bText);

bool DirectoryExists(const std::string& pathText);

}  // namespace ulmar
