/*
 * Runs the reader over one table of names and compares the problem, reason and bytes it gives with
 * those the row expects. Each row holds a function that returns its path, first making the file,
 * link, folder or FIFO where one is needed; the loop calls it just before reading with a limit of
 * 10 bytes. The rows share one temporary folder, so each needs a name of its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/files/ReadFile.h"
#include "tests/support/TempDir.h"

namespace vornic::files {
namespace {

namespace fs = std::filesystem;
using Problem = FileRead::Problem;

// What the reader makes of each kind of name: only a regular file is read, and nothing that
// could make it wait (a FIFO without a writer) is waited on.
TEST(ReadRegularFile, ReadsRegularFilesAndTellsWhatElseANameIs) {
    test::TempDir dir("read-file");
    const struct {
        const char* what;
        std::function<fs::path()> make;
        Problem problem;
        // Empty and absent differ: an empty file gives an empty string, a refused name gives no
        // string.
        std::optional<std::string> bytes;
        const char* reason;
    } cases[] = {
        {"a file, NULs and all",
         [&] {
             // The length of 4 keeps the bytes after the NUL. The stream is a temporary, closed at
             // the semicolon, so the bytes are written out before the path is returned.
             std::ofstream(dir / "a", std::ios::binary) << std::string("x\0y\n", 4);
             return dir / "a";
         },
         Problem::None, std::string("x\0y\n", 4), ""},
        {"a symbolic link to one",
         [&] {
             std::ofstream(dir / "b", std::ios::binary) << "b";
             fs::create_symlink(dir / "b", dir / "to-b");
             return dir / "to-b";
         },
         Problem::None, "b", ""},
        {"an empty file", [&] { return std::ofstream(dir / "e"), dir / "e"; }, Problem::None, "",
         ""},
        {"no file", [&] { return dir / "missing"; }, Problem::Missing, std::nullopt, ""},
        {"a folder",
         [&] {
             fs::create_directory(dir / "f");
             return dir / "f";
         },
         Problem::NotRegular, std::nullopt, ""},
        {"a FIFO",
         [&] {
             ::mkfifo((dir / "p").c_str(), 0600);
             return dir / "p";
         },
         Problem::NotRegular, std::nullopt, ""},
        {"a device", [] { return fs::path("/dev/null"); }, Problem::NotRegular, std::nullopt, ""},
        {"too large",
         [&] {
             // Eleven bytes against a limit of 10: the size from fstat refuses it before any read.
             std::ofstream(dir / "big", std::ios::binary) << std::string(11, 'x');
             return dir / "big";
         },
         Problem::TooLarge, std::nullopt, ""},
        {"a loop of links",
         [&] {
             // A link to itself never resolves, so the open fails with an error other than ENOENT,
             // and the reason carries the system's text.
             fs::create_symlink(dir / "loop", dir / "loop");
             return dir / "loop";
         },
         Problem::Unreadable, std::nullopt, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileRead read = ReadRegularFile(c.make(), 10);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(read.bytes, c.bytes);
    }
}

}  // namespace
}  // namespace vornic::files
