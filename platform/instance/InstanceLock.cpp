/*
 * Lets one copy of the program per user run at a time by holding an flock on a file in a private
 * folder. The lock lives as long as the open descriptor, so a crash frees it too; the file itself
 * stays behind and means nothing.
 */
#include "platform/instance/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vornic::instance {

namespace {

// lstat does not follow links, so a link to a folder is refused as well.
bool IsOwnDirectory(const std::filesystem::path& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

}  // namespace

std::filesystem::path InstanceLock::DefaultPath() {
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run && IsOwnDirectory(run))
        return std::filesystem::path(run) / "vornic.lock";
    std::filesystem::path cache;
    if (const char* c = std::getenv("XDG_CACHE_HOME"); c && *c)
        cache = c;
    else if (const char* home = std::getenv("HOME"); home && *home)
        cache = std::filesystem::path(home) / ".cache";
    else
        cache = std::filesystem::temp_directory_path() / ("vornic-" + std::to_string(::getuid()));
    // The fallback in the temporary folder already has its own name, such as vornic-1000 for user
    // 1000, and needs no subfolder.
    const auto dir = cache.filename().string().starts_with("vornic-") ? cache : cache / "vornic";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ::chmod(dir.c_str(), 0700);
    return dir / "vornic.lock";
}

InstanceLock::InstanceLock(std::filesystem::path file) : file_(std::move(file)) {}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::Acquire() {
    if (held_) return true;
    if (fd_ < 0) {
        // Never through a link: the lock file is ours and nothing else.
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return false;
    }
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Tells a lock held by another process from a file system that cannot lock. The descriptor
        // stays open for the next try.
        takenElsewhere_ = errno == EWOULDBLOCK;
        return false;
    }
    held_ = true;
    return true;
}

bool InstanceLock::HeldElsewhere() {
    if (held_) return false;
    // Asking takes the lock when it is free, and keeps it.
    if (Acquire()) return false;
    // Only a lock that somebody holds counts: a file system without locks lets the copy run.
    return takenElsewhere_;
}

}  // namespace vornic::instance
