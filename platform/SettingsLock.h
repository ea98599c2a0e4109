#pragma once
// The lock by which programs of ours take turns at the settings file: a change reads the file,
// changes its value and writes the file while it holds the lock, so no change made by another
// program in between is lost. It is an exclusive lock (flock) on the file's folder, which stays
// the same whatever the writer does to the file (a new file renamed over it, a link written
// through). Only programs of ours take it; other programs are not kept out.

#include <chrono>
#include <string>

namespace ulmar {

class SettingsLock {
public:
    enum class State {
        Held,         // the lock is ours until this object goes
        Busy,         // another program kept it the whole time we were willing to wait
        Unavailable,  // the folder cannot be opened (or made): there is nothing to lock
    };

    // Waits up to `patience` for the lock on the folder of the file at the native path `file`,
    // making the folder when it is missing.
    SettingsLock(const std::string& file, std::chrono::milliseconds patience);
    ~SettingsLock();
    SettingsLock(const SettingsLock&) = delete;
    SettingsLock& operator=(const SettingsLock&) = delete;

    State Outcome() const { return state_; }

private:
    int folder_ = -1;
    State state_ = State::Unavailable;
};

}  // namespace ulmar
