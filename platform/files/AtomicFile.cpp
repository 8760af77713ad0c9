#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace vornic::files {

namespace {

namespace fs = std::filesystem;

constexpr size_t kRandomCharacters = 6;

std::string Why(const char* what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// A name for the temporary file that no other file has; the caller creates it exclusively.
fs::path TemporaryName(const fs::path& file, std::mt19937& random) {
    static constexpr char kCharacters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<size_t> pick(0, sizeof(kCharacters) - 2);
    std::string name = "." + file.filename().string() + ".";
    for (size_t i = 0; i < kRandomCharacters; ++i) name += kCharacters[pick(random)];
    return file.parent_path() / name;
}

bool IsLeftOver(const fs::path& candidate, const fs::path& file) {
    const std::string prefix = "." + file.filename().string() + ".";
    const std::string name = candidate.filename().string();
    return name.size() == prefix.size() + kRandomCharacters && name.starts_with(prefix);
}

// Temporary files of saves that were cut short (the program killed between writing and
// renaming).
void RemoveLeftOvers(const fs::path& file) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path(), ec))
        if (IsLeftOver(entry.path(), file)) fs::remove(entry.path(), ec);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ReplaceFile(const fs::path& given, std::string_view bytes) {
    std::error_code ec;
    fs::path file = given;
    if (fs::is_symlink(file, ec)) {
        const fs::path target = fs::read_symlink(file, ec);
        if (!ec) file = target.is_absolute() ? target : file.parent_path() / target;
    }
    if (file.parent_path().empty()) file = fs::path(".") / file;
    RemoveLeftOvers(file);

    std::random_device seed;
    std::mt19937 random(seed());
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(file, random);
        // The user's umask applies to the mode, as to any file the user makes.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Why("cannot create", temporary);
    }
    if (fd < 0) return Why("cannot create", temporary);

    auto fail = [&](const char* what, const fs::path& path) {
        std::string why = Why(what, path);
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return why;
    };
    if (!WriteAll(fd, bytes)) return fail("cannot write", temporary);
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail("cannot set the permissions of", temporary);
    if (::fsync(fd) != 0) return fail("cannot flush", temporary);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("cannot write", temporary);
    if (::rename(temporary.c_str(), file.c_str()) != 0) return fail("cannot replace", file);
    // The rename itself reaches the disk with the folder. The file is replaced by now whatever
    // this says: some file systems cannot flush a folder.
    SyncFolder(file.parent_path());
    return {};
}

}  // namespace vornic::files
