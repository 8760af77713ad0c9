#include "platform/files/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vornic::files {

namespace {

FileRead Failed(FileRead::Problem problem, int error = 0) {
    FileRead read;
    read.problem = problem;
    if (error) read.reason = std::strerror(error);
    return read;
}

}  // namespace

FileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t largest) {
    // Without blocking: opening a FIFO that no writer holds would wait for one for ever.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return Failed(FileRead::Problem::Missing);
        return Failed(FileRead::Problem::Unreadable, error);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat about {};
    if (::fstat(fd, &about) != 0) return Failed(FileRead::Problem::Unreadable, errno);
    if (!S_ISREG(about.st_mode)) return Failed(FileRead::Problem::NotRegular);
    if (static_cast<std::uintmax_t>(about.st_size) > largest)
        return Failed(FileRead::Problem::TooLarge);
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Failed(FileRead::Problem::Unreadable, errno);
        if (got == 0) break;
        bytes.append(buffer, static_cast<size_t>(got));
        // A file that grew while it was read is still no larger than a map may be.
        if (bytes.size() > largest) return Failed(FileRead::Problem::TooLarge);
    }
    FileRead read;
    read.bytes = std::move(bytes);
    return read;
}

}  // namespace vornic::files
