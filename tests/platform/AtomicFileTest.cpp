// The one file writer: what it refuses, what it keeps, and how it writes when the folder says no.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace ulmar {
namespace {

namespace fs = std::filesystem;

// An owner that is not this process's user, nor in its groups.
constexpr uid_t kStranger = 54321;

class AtomicFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    static struct stat Stat(const std::string& path)
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info;
    }
    std::vector<std::string> Entries(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    QTemporaryDir Dir;
};

// A file the user may not write is refused and stays as it was: its mode or its owner says no.
TEST_F(AtomicFileTest, AFileTheUserMayNotWriteIsRefusedAndLeftAsItWas)
{
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;
        gid_t group;
    } cases[] = {
        {"read-only", 0444, ::geteuid(), ::getegid()},
        {"another owner's", 0644, kStranger, kStranger},
        {"another owner's, group read-only", 0664, kStranger, kStranger},
    };
    std::string notRun;  // cases this user cannot set up: only a privileged user can give a file away
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("kept.bas");
        fs::remove(path);
        Write(path, "old\r\n");
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (c.owner != ::geteuid() && ::chown(path.c_str(), c.owner, c.group) != 0) {
            notRun += std::string(notRun.empty() ? "" : ", ") + c.what;
            continue;
        }
        const ino_t inode = Stat(path).st_ino;

        EXPECT_EQ(WriteWholeFile(path, "new\r\n"), EACCES);

        EXPECT_EQ(Read(path), "old\r\n");
        EXPECT_EQ(Stat(path).st_ino, inode);
        EXPECT_EQ(Stat(path).st_uid, c.owner);
        EXPECT_EQ(Stat(path).st_mode & 07777, c.mode);
        EXPECT_EQ(Entries(Dir.path().toStdString()), (std::vector<std::string>{"kept.bas"}));
    }
    if (!notRun.empty()) GTEST_SKIP() << "not run, as only a privileged user can give a file away: " << notRun;
}

// A replaced file keeps mode, owner and group; a link stays a link and its target is replaced.
TEST_F(AtomicFileTest, AReplacedFileKeepsModeOwnerAndGroupAndALinkStaysALink)
{
    const std::string real = Path("real.bas");
    const std::string link = Path("link.bas");
    Write(real, "old\r\n");
    ASSERT_EQ(::chmod(real.c_str(), 0660), 0);
    const gid_t group = ::getegid();
    ASSERT_EQ(::chown(real.c_str(), ::geteuid(), group), 0);
    fs::create_symlink(real, link);
    const ino_t inode = Stat(real).st_ino;

    EXPECT_EQ(WriteWholeFile(link, "new\r\n"), 0);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(real), "new\r\n");
    EXPECT_NE(Stat(real).st_ino, inode) << "replaced by a rename, not rewritten";
    EXPECT_EQ(Stat(real).st_mode & 07777, 0660u);
    EXPECT_EQ(Stat(real).st_uid, ::geteuid());
    EXPECT_EQ(Stat(real).st_gid, group);
    EXPECT_EQ(Entries(Dir.path().toStdString()), (std::vector<std::string>{"link.bas", "real.bas"}));

    const std::string dangling = Path("ahead.bas");
    fs::create_symlink("later.bas", dangling);
    EXPECT_EQ(WriteWholeFile(dangling, "first\r\n"), 0);
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(Read(Path("later.bas")), "first\r\n");
}

// A folder that refuses a temporary file: a writable file in it is written in place (the same
// file, shorter or longer), a new file cannot be made there.
TEST_F(AtomicFileTest, AFolderThatRefusesATemporaryFileGetsItsFileWrittenInPlace)
{
    const std::string folder = Path("locked");
    fs::create_directory(folder);
    const std::string path = folder + "/pump.bas";
    Write(path, "a much longer old text\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t inode = Stat(path).st_ino;

    EXPECT_EQ(WriteWholeFile(path, "new\r\n"), 0);
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_EQ(WriteWholeFile(path, "newer and longer\r\n"), 0);
    EXPECT_EQ(Read(path), "newer and longer\r\n");

    EXPECT_EQ(Stat(path).st_ino, inode);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);
    EXPECT_EQ(WriteWholeFile(folder + "/other.bas", "x"), EACCES);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"pump.bas"}));
    ::chmod(folder.c_str(), 0755);
}

// The kernel's own limit on a file's size fails a write in place as a full disk does, with no
// stand-in: the reservation is refused before a byte is overwritten, and the file keeps its bytes.
TEST_F(AtomicFileTest, AWriteInPlaceBeyondTheKernelsLimitKeepsTheOldBytes)
{
    const std::string folder = Path("locked");
    fs::create_directory(folder);
    const std::string path = folder + "/pump.bas";
    const std::string old(42000, 'o');
    Write(path, old);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit limit = before;
    limit.rlim_cur = 45056;
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const int error = WriteWholeFile(path, std::string(50000, 'n'));

    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(error, EFBIG);
    EXPECT_TRUE(Read(path) == old) << Read(path).size() << " bytes";
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"pump.bas"}));
}

TEST_F(AtomicFileTest, ANewFileIsMadeAndAMissingFolderOrAFolderTargetFails)
{
    EXPECT_EQ(WriteWholeFile(Path("new.bas"), std::string("a\0b", 3)), 0);
    EXPECT_EQ(Read(Path("new.bas")), std::string("a\0b", 3));
    EXPECT_EQ(WriteWholeFile(Path("no/such.bas"), "x"), ENOENT);
    fs::create_directory(Path("taken"));
    EXPECT_EQ(WriteWholeFile(Path("taken"), "x"), EISDIR);
    EXPECT_EQ(Entries(Dir.path().toStdString()), (std::vector<std::string>{"new.bas", "taken"}));
}

}  // namespace
}  // namespace ulmar
