#include "platform/FileSystem.h"

#include <QString>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/runtime/AsciiCase.h"

namespace ulmar {

namespace {

// Where a path text is split into names: a backslash, or a slash, which a native path written in
// the settings brings and every file operation accepts alike.
constexpr char kSeparators[] = "\\/";

bool IsDrivePrefix(const std::string& path)
{
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::filesystem::path DriveLink(const std::string& prefix, char drive)
{
    return std::filesystem::path(prefix) / "dosdevices" / (std::string(1, LowerAscii(drive)) + ":");
}

// Whether the prefix's dosdevices folder holds a drive link (a link named by a letter and a colon).
bool HasDriveLinks(const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fs::path(prefix) / "dosdevices", error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == 2 && IsDrivePrefix(name) && entry.is_symlink(error)) return true;
    }
    return false;
}

// The folder a drive letter stands for, without a trailing slash ("" for the root): where the
// wine prefix's drive link (dosdevices/d: and so on) points. A prefix with drive links maps only
// their letters: another letter stands for its missing link, so nothing is found there and the
// messages name that link. A prefix without any gives wine's defaults: Z: the root, any other
// letter drive_c.
std::string DriveRoot(char drive)
{
    namespace fs = std::filesystem;
    const std::string prefix = WinePrefix();
    const fs::path link = DriveLink(prefix, drive);
    std::error_code error;
    fs::path target = fs::is_symlink(link, error) ? fs::read_symlink(link, error) : fs::path();
    if (error || target.empty()) {
        if (HasDriveLinks(prefix)) return link.string();
        return LowerAscii(drive) == 'z' ? "" : prefix + "/drive_c";
    }
    if (target.is_relative()) target = link.parent_path() / target;
    std::string root = target.lexically_normal().string();
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root;
}

bool EntryExists(const std::string& pathText)
{
    struct stat info {};
    return lstat(NativePath(pathText).c_str(), &info) == 0;
}

// The entries of the folder whose names equal `name` without regard to case, in byte order.
std::vector<std::string> CaseVariants(const std::string& folderText, const std::string& name)
{
    std::string folder = folderText;
    if (folder.empty()) folder = ".";
    else if (folder.back() == ':') folder += '\\';  // the drive's root
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    std::vector<std::string> variants;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(NativePath(folder), error)) {
        const std::string found = entry.path().filename().string();
        if (QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size())).compare(wanted, Qt::CaseInsensitive) == 0)
            variants.push_back(found);
    }
    std::sort(variants.begin(), variants.end());
    return variants;
}

// The entry of the folder whose name equals `name` without regard to case (the first in byte
// order when several do), or `name` itself when none does.
std::string MatchedName(const std::string& folderText, const std::string& name)
{
    const std::vector<std::string> variants = CaseVariants(folderText, name);
    return variants.empty() ? name : variants.front();
}

}  // namespace

std::string MatchCase(const std::string& pathText)
{
    size_t start = IsDrivePrefix(pathText) ? 2 : 0;
    std::string result = pathText.substr(0, start);
    for (;;) {
        size_t end = pathText.find_first_of(kSeparators, start);
        if (end == std::string::npos) end = pathText.size();
        const std::string name = pathText.substr(start, end - start);
        const bool plain = name.empty() || name == "." || name == "..";
        result += plain || EntryExists(result + name) ? name : MatchedName(result, name);
        if (end == pathText.size()) return result;
        result += pathText[end];
        start = end + 1;
    }
}

std::string FileNamePart(const std::string& path)
{
    const size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderPart(const std::string& path)
{
    const size_t cut = path.find_last_of("\\:");
    std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder + "\\";
}

std::string StemOf(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string NativePath(const std::string& pathText)
{
    std::string path = pathText;
    std::string root;
    if (IsDrivePrefix(path)) {
        root = DriveRoot(path[0]);
        path = path.substr(2);
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    return root + path;
}

std::string PathText(const std::string& nativePath)
{
    std::string text = nativePath;
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

std::string FolderText(const std::string& nativeFolder)
{
    std::string text = PathText(nativeFolder);
    if (text.empty() || text.back() != '\\') text += '\\';
    return text;
}

std::string WinePrefix()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.wine";
}

std::string MissingDriveLink(const std::string& pathText)
{
    if (!IsDrivePrefix(pathText)) return std::string();
    const std::string prefix = WinePrefix();
    const std::filesystem::path link = DriveLink(prefix, pathText[0]);
    std::error_code error;
    if (std::filesystem::is_symlink(link, error) || !HasDriveLinks(prefix)) return std::string();
    return link.string();
}

bool FileExists(const std::string& pathText)
{
    struct stat info {};
    return stat(NativePath(pathText).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DeleteFile(const std::string& pathText)
{
    return std::remove(NativePath(pathText).c_str()) == 0;
}

void DeleteEveryCase(const std::string& pathText)
{
    const size_t cut = pathText.find_last_of(std::string(kSeparators) + ":");
    const std::string folder = cut == std::string::npos ? std::string() : pathText.substr(0, cut + 1);
    const std::string name = pathText.substr(cut == std::string::npos ? 0 : cut + 1);
    for (const std::string& variant : CaseVariants(folder, name)) DeleteFile(folder + variant);
}

bool RenameFile(const std::string& fromText, const std::string& toText)
{
    const std::string from = NativePath(fromText);
    const std::string to = NativePath(toText);
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    // Another file system: copy, then remove the original, as a move between drives does.
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error && std::remove(from.c_str()) == 0;
}

}  // namespace ulmar

namespace ulmar {

bool SameFile(const std::string& aText, const std::string& bText)
{
    struct stat a {};
    struct stat b {};
    return stat(NativePath(aText).c_str(), &a) == 0 && stat(NativePath(bText).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool DirectoryExists(const std::string& pathText)
{
    struct stat info {};
    return stat(NativePath(pathText).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace ulmar
