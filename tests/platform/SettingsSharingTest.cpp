// One settings file shared by running programs: whatever name each program reaches the file by
// (a symbolic link, its target, a hard link), and wherever it lies (a folder the user may pass
// through but not read), the programs take turns at it, so no change is lost and no reader sees
// another program's write half done.

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace ulmar {
namespace {

using test::ScopedEnv;
using test::WriteBytes;

const std::string kSettingsKey = "SOFTWARE\\Kelmora\\Compiler";
const std::string kV5 = "Windows Registry Editor Version 5.00\r\n\r\n";

// The user a program runs as in the cases that need someone other than the folder's owner.
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

// A settings_writer process changing the settings file it reaches by `name`: PREFIX0 ..
// PREFIX<count-1>, `pause` milliseconds apart, as the user `uid` (-1: ours).
pid_t StartWriter(const fs::path& name, const std::string& prefix, int count, uid_t uid = static_cast<uid_t>(-1),
                  int pause = 0, const fs::path& errors = "/dev/null")
{
    const std::string countText = std::to_string(count);
    const std::string pauseText = std::to_string(pause);
    const std::string registry = "ULMAR_REGISTRY=" + name.string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ULMAR_REGISTRY=", 0) != 0) env.push_back(*e);
    env.push_back(const_cast<char*>(registry.c_str()));
    env.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(ULMAR_SETTINGS_WRITER), const_cast<char*>(prefix.c_str()),
                          const_cast<char*>(countText.c_str()), const_cast<char*>(pauseText.c_str()), nullptr};
    const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = fork();
    if (pid == 0) {
        if (errorFile >= 0) dup2(errorFile, STDERR_FILENO);
        if (uid != static_cast<uid_t>(-1) && (setgroups(0, nullptr) != 0 || setgid(kOtherGroup) != 0 || setuid(uid) != 0))
            _exit(101);
        execve(ULMAR_SETTINGS_WRITER, argv, env.data());
        _exit(102);
    }
    if (errorFile >= 0) close(errorFile);
    EXPECT_GT(pid, 0);
    return pid;
}

// The writer's count of refused changes (see settings_writer), or -1 when it did not end normally.
int Refusals(pid_t pid)
{
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How many of the changes PREFIX0 .. PREFIX<count-1> of each prefix the file at `name` holds.
int ChangesKept(const fs::path& name, const std::vector<std::string>& prefixes, int count)
{
    ScopedEnv env("ULMAR_REGISTRY", name.c_str());
    int kept = 0;
    try {
        TRegistry reg;
        if (!reg.OpenKey(kSettingsKey, false)) return 0;
        for (const std::string& prefix : prefixes)
            for (int i = 0; i < count; ++i) kept += reg.ReadString(prefix + std::to_string(i)) == prefix + std::to_string(i);
    } catch (const ERegistryException& e) {
        ADD_FAILURE() << e.Message;
    }
    return kept;
}

class SettingsSharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("ulmar-sharing-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A settings file in a folder of its own below the test's folder.
    fs::path MakeFile(const std::string& folder, const std::string& bytes = kV5)
    {
        fs::create_directories(dir_ / folder);
        const fs::path file = dir_ / folder / "settings.reg";
        WriteBytes(file, bytes);
        return file;
    }
    fs::path Link(const std::string& folder, const fs::path& target)
    {
        fs::create_directories(dir_ / folder);
        const fs::path link = dir_ / folder / "settings.reg";
        fs::create_symlink(target, link);
        return link;
    }
    fs::path HardLink(const std::string& folder, const fs::path& target)
    {
        fs::create_directories(dir_ / folder);
        const fs::path link = dir_ / folder / "settings.reg";
        fs::create_hard_link(target, link);
        return link;
    }

    fs::path dir_;
};

// Two programs, each making its changes through its own name for one file: every change each
// reports as made is in the file, whichever way the file is reached and rewritten (a new file
// renamed over it, or the file itself rewritten when it has two names).
TEST_F(SettingsSharing, TwoProgramsReachingOneFileByDifferentNamesKeepEveryChange)
{
    struct Case {
        const char* what;
        std::function<std::pair<fs::path, fs::path>()> names;  // the first program's, the second's
    };
    const std::vector<Case> cases = {
        {"a link and its target", [&] { const fs::path file = MakeFile("target"); return std::make_pair(Link("link", file), file); }},
        {"two links", [&] { const fs::path file = MakeFile("target"); return std::make_pair(Link("one", file), Link("two", file)); }},
        {"two hard links", [&] { const fs::path file = MakeFile("first"); return std::make_pair(file, HardLink("second", file)); }},
        {"a link and a hard link", [&] { const fs::path file = MakeFile("first"); return std::make_pair(Link("link", file), HardLink("hard", file)); }},
    };
    constexpr int kChanges = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        const auto [first, second] = c.names();
        const pid_t a = StartWriter(first, "a", kChanges);
        const pid_t b = StartWriter(second, "b", kChanges);
        EXPECT_EQ(Refusals(a), 0);
        EXPECT_EQ(Refusals(b), 0);
        EXPECT_EQ(ChangesKept(first, {"a", "b"}, kChanges), 2 * kChanges);
    }
}

// A settings folder the user may pass through but not read (mode 0711, another user's): the file
// in it is still shared safely, rewritten in place since the folder takes no new file.
TEST_F(SettingsSharing, ProgramsSharingAFileInAFolderTheyCannotReadKeepEveryChange)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs a second user to own the folder";
    const fs::path file = MakeFile("closed");
    ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir_ / "closed").c_str(), 0711), 0);
    constexpr int kChanges = 200;
    const pid_t a = StartWriter(file, "a", kChanges, kOtherUser);
    const pid_t b = StartWriter(file, "b", kChanges, kOtherUser);
    EXPECT_EQ(Refusals(a), 0);
    EXPECT_EQ(Refusals(b), 0);
    EXPECT_EQ(ChangesKept(file, {"a", "b"}, kChanges), 2 * kChanges);
}

// A settings file the user may only read: a change is refused as a write to it is, and the file
// stays as it was (it is opened for reading only, and so locked as a reader locks it).
TEST_F(SettingsSharing, AChangeToASettingsFileTheUserMayOnlyReadIsRefusedAsAWrite)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs a second user to own the file";
    const std::string before = kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n\"a0\"=\"old\"\r\n\r\n";
    const fs::path file = MakeFile("own", before);
    ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chown((dir_ / "own").c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const fs::path errors = dir_ / "errors.txt";
    EXPECT_EQ(Refusals(StartWriter(file, "a", 1, kOtherUser, 0, errors)), 1);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "a0: Failed to set data for 'a0'\n");
    std::ifstream kept(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), before);
}

// A program reading the settings while another rewrites the file in place (the file has a second
// name) reads the file whole, before or after each change: never "Invalid registry file".
TEST_F(SettingsSharing, AReaderNeverSeesAWriteInPlaceHalfDone)
{
    // Enough bytes behind the settings key that a read takes several steps and every change
    // moves them.
    std::string padding = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Padding]\r\n";
    for (int i = 0; i < 400; ++i) padding += "\"p" + std::to_string(i) + "\"=\"" + std::string(100, 'x') + "\"\r\n";
    const fs::path file = MakeFile("first", kV5 + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmora\\Compiler]\r\n\r\n" +
                                                padding + "\r\n");
    const fs::path other = HardLink("second", file);
    // Changes a few milliseconds apart, as people make them, leave the reader its turns.
    constexpr int kChanges = 300;
    const pid_t writer = StartWriter(other, "a", kChanges, static_cast<uid_t>(-1), 5);

    ScopedEnv env("ULMAR_REGISTRY", file.c_str());
    int reads = 0;
    int status = 0;
    std::vector<std::string> failures;
    for (;;) {
        const bool writerDone = waitpid(writer, &status, WNOHANG) != 0;
        try {
            TRegistry reg;
            if (!reg.OpenKey(kSettingsKey, false)) failures.push_back("no settings key");
            const std::vector<std::string> names = reg.GetValueNames();
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i].rfind("a", 0) != 0) failures.push_back("a value named " + names[i]);
        } catch (const ERegistryException& e) {
            failures.push_back(e.Message);
        }
        ++reads;
        if (writerDone) break;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ChangesKept(file, {"a"}, kChanges), kChanges);
    EXPECT_EQ(failures, std::vector<std::string>{}) << failures.size() << " of " << reads << " reads failed";
}

}  // namespace
}  // namespace ulmar
