#pragma once
// The previous-instance test: the first copy of the program holds an exclusive lock on a file
// of the user's runtime folder for as long as it runs. The system drops the lock when the
// process ends in any way, so a crashed copy never blocks the next start.

#include <filesystem>

namespace vornic::instance {

class InstanceLock {
  public:
    // $XDG_RUNTIME_DIR/vornic.lock; without a runtime folder, vornic.lock in a folder of the
    // user's own ($XDG_CACHE_HOME/vornic or ~/.cache/vornic, made private).
    static std::filesystem::path DefaultPath();

    explicit InstanceLock(std::filesystem::path file = DefaultPath());
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this object holds the lock now (taking it if it is free). False when another
    // holder has it, or the lock file cannot be made: then no copy could ever prove it runs,
    // so this one is let through.
    bool Acquire();
    // True when another holder (another copy of the program) has the lock.
    bool HeldElsewhere();
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    int fd_ = -1;
    bool held_ = false;
    bool takenElsewhere_ = false;  // the last attempt found the lock held by another holder
};

}  // namespace vornic::instance
