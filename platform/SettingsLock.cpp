#include "platform/SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace ulmar {

namespace {

int OpenFolder(const std::string& file)
{
    const fs::path path(file);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// Holders keep the lock for one read and write of a small file, so the waits are short; they
// grow from a millisecond so that a long wait costs no more than a few wake-ups a second.
SettingsLock::SettingsLock(const std::string& file, std::chrono::milliseconds patience)
{
    folder_ = OpenFolder(file);
    if (folder_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (flock(folder_, LOCK_EX | LOCK_NB) == 0) {
            state_ = State::Held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;  // a folder that cannot be locked
        if (std::chrono::steady_clock::now() >= deadline) {
            state_ = State::Busy;
            return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    close(folder_);
    folder_ = -1;
}

SettingsLock::~SettingsLock()
{
    if (folder_ >= 0) close(folder_);  // closing releases the lock
}

}  // namespace ulmar
