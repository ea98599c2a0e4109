// The path texts of the system: their name rules and their mapping to native paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/FileSystem.h"

namespace ulmar {
namespace {

TEST(PathNames, FileFolderAndStem)
{
    // Paths use backslashes. A bare drive letter, or a name with no folder, yields a root folder;
    // a doubled separator collapses; the stem drops only the last extension.
    struct Case { std::string path, name, folder, stem; };
    const Case cases[] = {
        {"D:\\work\\pump.cmp", "pump.cmp", "D:\\work\\", "pump"},
        {"D:\\pump.bas", "pump.bas", "D:\\", "pump"},
        {"D:pump.bas", "pump.bas", "D:\\", "pump"},
        {"pump.bas", "pump.bas", "\\", "pump"},
        {"\\home\\x\\my.file.bas", "my.file.bas", "\\home\\x\\", "my.file"},
        {"\\a.bas", "a.bas", "\\", "a"},
        {"\\x\\noext", "noext", "\\x\\", "noext"},
        {"\\x\\\\double", "double", "\\x\\", "double"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(StemOf(FileNamePart(c.path)), c.stem) << c.path;
    }
}

TEST(PathNames, TextsMapToNativePathsAndBack)
{
    // WINEPREFIX decides where a C: drive text maps; it is set before the cases and removed after
    // them.
    setenv("WINEPREFIX", "/wine", 1);
    struct Case { std::string text, native; };
    // Z: in either case maps to the native root, and a trailing separator is kept. C: goes under
    // the prefix's drive_c, and a relative text only has its separators turned.
    const Case cases[] = {
        {"\\opt\\kelmora\\config\\symbols.txt", "/opt/kelmora/config/symbols.txt"},
        {"Z:\\opt\\kelmora\\", "/opt/kelmora/"},
        {"z:\\opt", "/opt"},
        {"C:\\Kelmora\\comp.exe", "/wine/drive_c/Kelmora/comp.exe"},
        {"relative\\file", "relative/file"},
    };
    for (const Case& c : cases) EXPECT_EQ(NativePath(c.text), c.native) << c.text;
    EXPECT_EQ(PathText("/opt/kelmora/x.bas"), "\\opt\\kelmora\\x.bas");
    // FolderText ends with a separator whether or not the native folder had one.
    EXPECT_EQ(FolderText("/opt/kelmora"), "\\opt\\kelmora\\");
    EXPECT_EQ(FolderText("/opt/kelmora/"), "\\opt\\kelmora\\");
    unsetenv("WINEPREFIX");
}

}  // namespace
}  // namespace ulmar
