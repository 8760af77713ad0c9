/*
 * Checks that the lock passes on when its holder goes, using real files in the temporary folder.
 * Asking HeldElsewhere() on a free file also takes the lock, which is how a test that never calls
 * Acquire() gets its holder. Two objects in one process stand in for two copies of the program,
 * and a forked child for a copy that is killed.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/instance/InstanceLock.h"

namespace vornic::instance {
namespace {

std::filesystem::path TempLock(const char* name) {
    auto file = std::filesystem::temp_directory_path() /
                ("vornic-lock-test-" + std::to_string(getpid()) + "-" + name);
    // remove_all also clears a folder, since one test uses this path as a base folder.
    std::filesystem::remove_all(file);
    return file;
}

TEST(InstanceLock, FirstHolderKeepsItUntilItGoes) {
    const auto file = TempLock("a.lock");
    auto first = std::make_unique<InstanceLock>(file);
    EXPECT_FALSE(first->HeldElsewhere());
    InstanceLock second(file);
    EXPECT_TRUE(second.HeldElsewhere());
    EXPECT_TRUE(second.HeldElsewhere());  // asking twice changes nothing
    EXPECT_FALSE(first->HeldElsewhere());
    first.reset();
    EXPECT_FALSE(second.HeldElsewhere());
    std::filesystem::remove(file);
}

TEST(InstanceLock, KilledHolderNeverBlocksTheNextStart) {
    const auto file = TempLock("b.lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        InstanceLock lock(file);
        // The byte sent after this attempt holds the parent back until the child has the lock.
        const char ok = lock.Acquire() ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    InstanceLock next(file);
    EXPECT_TRUE(next.HeldElsewhere());
    // SIGKILL runs no destructor, so only the system can drop the lock; waitpid makes sure the
    // child has ended before the next look.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(next.HeldElsewhere());
    close(ready[0]);
    close(ready[1]);
    std::filesystem::remove(file);
}

TEST(InstanceLock, DefaultPathIsInTheRuntimeFolderElseInAPrivateFolderOfTheUser) {
    const auto base = TempLock("folders");
    std::filesystem::create_directories(base / "run");
    setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base / "cache").c_str(), 1);
    EXPECT_EQ(InstanceLock::DefaultPath(), base / "run/vornic.lock");

    // The test never makes base/cache, so DefaultPath() has to create the folder itself, open to
    // its owner alone.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::DefaultPath(), base / "cache/vornic/vornic.lock");
    EXPECT_EQ(std::filesystem::status(base / "cache/vornic").permissions(),
              std::filesystem::perms::owner_all);
    std::filesystem::remove_all(base);
}

TEST(InstanceLock, LinkedLockFileIsRefusedAndLetsTheProgramStart) {
    const auto file = TempLock("c.lock");
    // The link dangles. Both answers below are false: nobody else holds the lock, and this object
    // does not either.
    std::filesystem::create_symlink("/nonexistent/target", file);
    InstanceLock lock(file);
    EXPECT_FALSE(lock.HeldElsewhere());
    EXPECT_FALSE(lock.Acquire());
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace vornic::instance
