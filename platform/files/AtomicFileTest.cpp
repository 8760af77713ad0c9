#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/files/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace vornic::files {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Files of the folder other than `file` itself.
std::vector<std::string> Others(const fs::path& folder, const fs::path& file) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path() != file) names.push_back(entry.path().filename().string());
    return names;
}

mode_t ModeOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(ReplaceFile, NewAndOldFilesAndLinks) {
    test::TempDir dir("atomic");
    const fs::path file = dir / "map.keymap";

    // A new file, with the user's usual permissions.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(ReplaceFile(file, "first\n"), "");
    ::umask(mask);
    EXPECT_EQ(Read(file), "first\n");
    EXPECT_EQ(ModeOf(file), 0644u);

    // An old one keeps its own.
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(ReplaceFile(file, "second\n"), "");
    EXPECT_EQ(Read(file), "second\n");
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_TRUE(Others(dir.path(), file).empty());

    // A link stays a link; the file it points to gets the new text.
    fs::create_directory(dir / "elsewhere");
    Write(dir / "elsewhere" / "real.keymap", "old\n");
    fs::create_symlink("elsewhere/real.keymap", dir / "linked.keymap");
    EXPECT_EQ(ReplaceFile(dir / "linked.keymap", "new\n"), "");
    EXPECT_TRUE(fs::is_symlink(dir / "linked.keymap"));
    EXPECT_EQ(Read(dir / "elsewhere" / "real.keymap"), "new\n");
}

TEST(ReplaceFile, AFailureLeavesTheOldFileAndNoTemporaryOne) {
    test::TempDir dir("atomic");
    // The last step fails: a folder is in the way of the rename.
    const fs::path folder = dir / "map.keymap";
    fs::create_directory(folder);
    Write(folder / "inside", "old\n");
    const std::string why = ReplaceFile(folder, "new\n");
    EXPECT_NE(why.find("cannot replace"), std::string::npos) << why;
    EXPECT_EQ(Read(folder / "inside"), "old\n");
    EXPECT_TRUE(Others(dir.path(), folder).empty());

    EXPECT_NE(ReplaceFile(dir / "no-such-folder" / "map.keymap", "new\n"), "");

    // The first step fails: the folder cannot be written (root writes anyway).
    if (::geteuid() == 0) return;
    const fs::path file = dir / "other.keymap";
    Write(file, "old\n");
    ::chmod(dir.path().c_str(), 0500);
    const std::string refused = ReplaceFile(file, "new\n");
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_NE(refused.find("cannot create"), std::string::npos) << refused;
    EXPECT_EQ(Read(file), "old\n");
}

// A child process saves two large texts in turn, as fast as it can, and is killed at a moment
// of the parent's choosing, again and again: every time, the file holds one text or the other
// in full. Some kills land in the middle of a save (its temporary file is still there), and the
// next save clears what they left.
TEST(ReplaceFile, AKillDuringASaveLeavesTheOldFileOrTheNew) {
    test::TempDir dir("atomic");
    const fs::path file = dir / "map.keymap";
    const std::string texts[] = {std::string(1 << 19, 'a') + "\n",
                                 std::string(1 << 20, 'b') + "\n"};
    ASSERT_EQ(ReplaceFile(file, texts[0]), "");

    std::mt19937 random(12345);
    int cutShort = 0;
    constexpr int kKills = 25;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            for (int i = 0;; ++i) {
                ReplaceFile(file, texts[i % 2]);
                // Tells the parent a save is done: the next one is under way.
                if (::write(ready[1], "x", 1) < 0) ::_exit(1);
            }
        }
        ::close(ready[1]);
        char done = 0;
        ASSERT_EQ(::read(ready[0], &done, 1), 1);
        // Somewhere within the next save.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);

        const std::string now = Read(file);
        EXPECT_TRUE(now == texts[0] || now == texts[1])
            << "kill " << kill << ": " << now.size() << " bytes";
        if (!Others(dir.path(), file).empty()) ++cutShort;
    }
    EXPECT_GT(cutShort, 0) << "no kill came during a save";
    ASSERT_EQ(ReplaceFile(file, "after\n"), "");
    EXPECT_TRUE(Others(dir.path(), file).empty());
    EXPECT_EQ(Read(file), "after\n");
}

}  // namespace
}  // namespace vornic::files
