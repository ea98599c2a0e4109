#include "platform/SettingsLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace ulmar {

namespace {

int SystemLockCall(int fd, struct flock* range)
{
    return ::fcntl(fd, F_OFD_SETLK, range);
}

int (*gLockCall)(int, struct flock*) = SystemLockCall;

// The bytes locked (locks may lie beyond the end of a file, even an empty one). A change takes
// both, the turnstile first, and keeps them; a read passes the turnstile (takes it shared and
// gives it back) and keeps the contents shared. A change waiting for the readers to leave holds
// the turnstile, so no new reader comes in meanwhile: a stream of reads never keeps a change out.
constexpr off_t kTurnstile = 0;
constexpr off_t kContents = 1;

// O_NONBLOCK: a name that reaches a pipe must not hang the open. A change's lock needs the file
// open for writing.
int OpenFlags(SettingsLock::Use use)
{
    return (use == SettingsLock::Use::Change ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
}

bool Lock(int fd, short type, off_t byte)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return gLockCall(fd, &range) == 0;
}

void MakeFolder(const std::string& file)
{
    const fs::path path(file);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
}

// Whether `file` still names the file open at `fd`: a new file renamed over it does not.
bool StillNamed(int fd, const std::string& file)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(file.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

void SetSettingsLockCall(int (*call)(int fd, struct flock* range))
{
    gLockCall = call ? call : SystemLockCall;
}

// Opens the file the name reaches; false with the state set when there is nothing to lock. A
// file the user may not write is locked for a change as a reader locks it: the write will be
// refused, and say so, and meanwhile the file is read whole.
bool SettingsLock::OpenFile(const std::string& file, Use& use)
{
    made_ = false;
    fd_ = ::open(file.c_str(), OpenFlags(use));
    if (fd_ < 0 && use == Use::Change && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        use = Use::Read;
        fd_ = ::open(file.c_str(), OpenFlags(use));
    }
    if (fd_ < 0 && errno == ENOENT && use == Use::Change) {
        MakeFolder(file);
        fd_ = ::open(file.c_str(), OpenFlags(use) | O_CREAT | O_EXCL, 0666);
        made_ = fd_ >= 0;
        if (fd_ < 0 && errno == EEXIST) fd_ = ::open(file.c_str(), OpenFlags(use));  // another program made it
        if (fd_ < 0) {
            Fail(State::NoFile, errno);  // the write will fail too, and say why
            return false;
        }
    }
    if (fd_ < 0) {
        Fail(errno == ENOENT || errno == ENOTDIR ? State::NoFile : State::Unavailable, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        Fail(State::NoFile, 0);
        return false;
    }
    return true;
}

void SettingsLock::Fail(State state, int error)
{
    Release();
    state_ = state;
    error_ = error;
}

// Holders keep the lock for one read and write of a small file, so the waits are short. They
// grow from one millisecond to ten: short enough that a program polling for the lock still
// finds the gaps between another program's changes.
bool SettingsLock::Take(short type, off_t byte, std::chrono::steady_clock::time_point deadline)
{
    std::chrono::milliseconds pause(1);
    while (!Lock(fd_, type, byte)) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            Fail(State::Unavailable, errno);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail(State::Busy, 0);
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    return true;
}

bool SettingsLock::Wait(Use use, std::chrono::steady_clock::time_point deadline)
{
    const short type = use == Use::Change ? F_WRLCK : F_RDLCK;
    if (!Take(type, kTurnstile, deadline) || !Take(type, kContents, deadline)) return false;
    if (use == Use::Read) Lock(fd_, F_UNLCK, kTurnstile);
    return true;
}

SettingsLock::SettingsLock(const std::string& file, Use use, std::chrono::milliseconds patience) : file_(file)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (Use taken = use; OpenFile(file, taken) && Wait(taken, deadline); taken = use) {
        if (StillNamed(fd_, file)) {
            state_ = State::Held;
            return;
        }
        // The holder before us put a new file in its place: that one is the settings file now.
        Release();
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail(State::Busy, 0);
            return;
        }
    }
}

// A file made only to be locked, which the change did not write after all, goes again: a change
// that fails leaves no settings file where there was none.
void SettingsLock::Release()
{
    if (fd_ < 0) return;
    struct stat info {};
    if (made_ && StillNamed(fd_, file_) && ::fstat(fd_, &info) == 0 && info.st_size == 0) ::unlink(file_.c_str());
    ::close(fd_);  // closing gives the lock back
    fd_ = -1;
}

SettingsLock::~SettingsLock()
{
    Release();
}

}  // namespace ulmar
