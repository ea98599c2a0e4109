#pragma once
// The lock by which programs of ours take turns at the settings file. A change reads the file,
// changes its value and writes the file while it holds the lock exclusively, so no change made
// by another program in between is lost; a read holds it shared, so it never meets a write half
// done (a file with two names is rewritten in place).
//
// The lock is the file's own (byte-range locks of an open file description on the file the name
// reaches), so every name of the file meets the same lock: a symbolic link and its target, two
// hard links, and a file in a folder the user may pass through but not read. A write that renames
// a new file over the old one leaves the lock on the old one; so a lock taken counts only while
// the name still reaches the locked file, and otherwise is taken again on the file the name
// reaches now. A change waiting for readers goes before readers that come later. Only programs of
// ours take it; other programs are not kept out.

#include <sys/types.h>

#include <chrono>
#include <string>

struct flock;

namespace ulmar {

class SettingsLock {
public:
    enum class Use {
        Read,    // shared with other readers
        Change,  // exclusive; a missing file is made (empty) so that there is something to lock,
                 // and a file the user may not write is locked shared (its write will be refused)
    };
    enum class State {
        Held,         // the lock is ours until this object goes
        Busy,         // another program kept it the whole time we were willing to wait
        NoFile,       // no file to lock: none there (for a change: none can be made either), or
                      // the name reaches no plain file; the read or write that follows finds out
        Unavailable,  // the file is there but cannot be locked: Error() tells why
    };

    // Waits up to `patience` for the lock of the file at the native path `file`. For a change,
    // a missing folder is made.
    SettingsLock(const std::string& file, Use use, std::chrono::milliseconds patience);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    State Outcome() const { return state_; }
    // The system's error number for Unavailable (and NoFile, where there was one).
    int Error() const { return error_; }

private:
    bool OpenFile(const std::string& file, Use& use);
    bool Take(short type, off_t byte, std::chrono::steady_clock::time_point deadline);
    bool Wait(Use use, std::chrono::steady_clock::time_point deadline);
    void Fail(State state, int error);
    void Release();

    std::string file_;
    int fd_ = -1;
    bool made_ = false;  // the file was made for the lock
    State state_ = State::NoFile;
    int error_ = 0;
};

// The call that takes and gives back a lock on a range of the file, as fcntl F_OFD_SETLK. Tests put
// their own in place to stand for a file system that offers no locks; the program never changes
// it. nullptr: the system's own.
void SetSettingsLockCall(int (*call)(int fd, struct flock* range));

}  // namespace ulmar
