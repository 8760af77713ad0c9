#pragma once
// Reading a small file whole, safely: a name that turns out to be a FIFO, a device or a folder is
// told apart and never waited on (it is opened without blocking and looked at before a byte is
// read), and a file that cannot be read says why, as the system gives the reason.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vornic::files {

struct FileRead {
    enum class Problem { None, Missing, NotRegular, TooLarge, Unreadable };
    std::optional<std::string> bytes;  // the whole file; nothing when it cannot be read
    Problem problem = Problem::None;
    std::string reason;  // the system's reason where it gave one ("Permission denied")
};

// Reads `file` whole when it is a regular file (a symbolic link to one counts) of at most
// `largest` bytes.
FileRead ReadRegularFile(const std::filesystem::path& file, std::uintmax_t largest);

}  // namespace vornic::files
