#pragma once
// Replacing a file so that it is never seen half written: whatever happens meanwhile (the
// program killed, the machine losing power, a full disk), the file holds either its old content
// or the new one.

#include <filesystem>
#include <string>
#include <string_view>

namespace vornic::files {

// Writes `bytes` to a new file beside `file` (hidden: a dot, the file's name and six random
// characters), flushes it to the disk, renames it over `file` and flushes the folder. A new file
// is made with the user's usual permissions, an old one keeps its own; a symbolic link keeps
// pointing where it did, and the file it points to is replaced. What earlier saves that were
// cut short left behind is removed. Returns an empty string on success, else why it failed, and
// then the old file is as it was.
std::string ReplaceFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace vornic::files
