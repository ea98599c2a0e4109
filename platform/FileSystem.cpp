#include "platform/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <sys/stat.h>

namespace ulmar {

namespace {

bool IsDrivePrefix(const std::string& path)
{
    if (path.size() < 2 || path[1] != ':') return false;
    const char c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string WineDriveC()
{
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return std::string(prefix) + "/drive_c";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.wine/drive_c";
}

}  // namespace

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
        const char drive = static_cast<char>(path[0] & ~0x20);
        root = drive == 'Z' ? "" : WineDriveC();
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

bool FileExists(const std::string& pathText)
{
    struct stat info {};
    return stat(NativePath(pathText).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DeleteFile(const std::string& pathText)
{
    return std::remove(NativePath(pathText).c_str()) == 0;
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
