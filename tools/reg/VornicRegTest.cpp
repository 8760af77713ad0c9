// Drives the vornic-reg program itself and checks what it prints and what it stores.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/support/TempDir.h"

// Runs the built vornic-reg program as a child process and compares its exit code, its two output
// streams and the store file with what is expected. The fixture gives each test a temporary folder
// of its own as the child's XDG_CONFIG_HOME, so the store starts out absent. Run returns one
// call's outcome as a Result; what a call writes stays in the folder, so later calls in the same
// test, or a Registry opened on Store(), build on it.
extern char** environ;

namespace vornic::registry {
namespace {

namespace fs = std::filesystem;

struct Result {
    // Stays -1 when the child did not exit by itself, for example when a signal ended it.
    int exitCode = -1;
    std::string out, err;
};

class VornicRegTest : public ::testing::Test {
  protected:
    void SetUp() override { home_ = tmp_.path(); }

    // Has to match the path the program derives from XDG_CONFIG_HOME; the help test compares the
    // two.
    fs::path Store() const { return home_ / "vornic" / "registry.db"; }

    // Starts the program, hands it `input`, closes its standard input, reads both outputs to their
    // end and only then waits for it. With an empty `input` the child meets the end of file at
    // once, which its Yes/No question takes as a no.
    Result Run(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), VORNIC_REG);
        std::vector<char*> argv;
        // These pointers lead into the strings of `args`, so the vector must not change from here
        // until the child is started.
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child gets these variables and nothing of the test's own environment, so a setting
        // of the user's cannot redirect its store.
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home_.string(), "PATH=/usr/bin:/bin",
                                        "ASAN_OPTIONS=detect_leaks=0"};
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        int in[2], out[2], err[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        // The child closes its copies of the parent's ends. If it kept in[1] open, it would itself
        // hold off the end of file on its own standard input.
        for (int fd : {in[1], out[0], err[0]}) posix_spawn_file_actions_addclose(&fa, fd);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        // The parent gives up the child's ends: while it still held out[1] or err[1], drain would
        // never see the end of the stream.
        close(in[0]);
        close(out[1]);
        close(err[1]);
        if (!input.empty()) {
            EXPECT_EQ(write(in[1], input.data(), input.size()), ssize_t(input.size()));
        }
        close(in[1]);
        Result r;
        auto drain = [](int fd, std::string& into) {
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) into.append(buf, n);
            close(fd);
        };
        drain(out[0], r.out);
        drain(err[0], r.err);
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    test::TempDir tmp_{"vornic-reg"};
    fs::path home_;
};

// Each step relies on the store the steps before it left behind.
TEST_F(VornicRegTest, AddQueryDeleteRoundTrip) {
    // The blank in " 12" is deliberate: the query below has to print it, after the four blanks
    // that separate the columns.
    auto r = Run({"add", "HKLM\\Software\\Brennow Software\\Vornic\\Setup", "/v", "Octave", "/t",
                  "REG_SZ", "/d", " 12", "/f"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    r = Run({"add", "HKEY_LOCAL_MACHINE\\Software\\Brennow Software\\Vornic\\Setup", "/v", "Vol",
             "/t", "REG_DWORD", "/d", "12", "/f"});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Key and value name are typed in lower case here, yet the answer carries the stored spelling
    // and the long name of the root.
    r = Run({"query", "hklm\\software\\brennow software\\vornic\\setup", "/v", "octave"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "HKEY_LOCAL_MACHINE\\Software\\Brennow Software\\Vornic\\Setup\n"
              "    Octave    REG_SZ     12\n");

    // This key exists only because Setup was added beneath it. It has no values, so its path is
    // followed by the blank line and the subkey.
    r = Run({"query", "HKLM\\Software\\Brennow Software\\Vornic"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "HKEY_LOCAL_MACHINE\\Software\\Brennow Software\\Vornic\n\n"
              "HKEY_LOCAL_MACHINE\\Software\\Brennow Software\\Vornic\\Setup\n");
    r = Run({"query", "HKLM\\Software\\Brennow Software\\Vornic\\Setup"});
    EXPECT_EQ(r.out,
              "HKEY_LOCAL_MACHINE\\Software\\Brennow Software\\Vornic\\Setup\n"
              "    Octave    REG_SZ     12\n"
              "    Vol    REG_DWORD    0xc\n");

    // The program sees what the command wrote.
    Registry reg(Store());
    EXPECT_EQ(reg.GetDword(HKEY_LOCAL_MACHINE, "Software\\Brennow Software\\Vornic\\Setup", "Vol"),
              12u);

    r = Run({"delete", "HKLM\\Software\\Brennow Software\\Vornic\\Setup", "/v", "Octave", "/f"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Run({"query", "HKLM\\Software\\Brennow Software\\Vornic\\Setup", "/v", "Octave"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");

    // Deleting a key two levels up takes Setup with it, which the last query confirms.
    r = Run({"delete", "HKLM\\Software\\Brennow Software", "/f"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Run({"query", "HKLM\\Software\\Brennow Software\\Vornic\\Setup"});
    EXPECT_EQ(r.exitCode, 1);
}

TEST_F(VornicRegTest, AskBeforeOverwritingWithoutF) {
    // No /f and no input, but the value does not exist yet, so nothing is asked.
    ASSERT_EQ(Run({"add", "HKCU\\K", "/v", "V", "/d", "one"}).exitCode, 0);
    EXPECT_EQ(Run({"add", "HKCU\\K", "/v", "V", "/d", "two"}, "no\n").exitCode, 1);
    EXPECT_NE(Run({"query", "HKCU\\K", "/v", "V"}).out.find("one"), std::string::npos);
    EXPECT_EQ(Run({"add", "HKCU\\K", "/v", "V", "/d", "two"}, "yes\n").exitCode, 0);
    EXPECT_NE(Run({"query", "HKCU\\K", "/v", "V"}).out.find("two"), std::string::npos);
}

// Each row breaks one rule of the command line, such as an odd number of hex digits ("ABC") or a
// second /v, and must end with status 2 and the usage text.
TEST_F(VornicRegTest, BadArgumentsWriteNothing) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"add"},
        {"frob", "HKLM\\K"},
        {"add", "HKXX\\K", "/v", "V", "/d", "1", "/f"},
        {"add", "HKLM\\K", "/v", "V", "/t", "REG_QWORD", "/d", "1", "/f"},
        {"add", "HKLM\\K", "/v", "V", "/t", "REG_DWORD", "/d", "twelve", "/f"},
        {"add", "HKLM\\K", "/v", "V", "/t", "REG_DWORD", "/d", "-1", "/f"},
        {"add", "HKLM\\K", "/v", "V", "/t", "REG_BINARY", "/d", "ABC", "/f"},
        {"add", "HKLM\\K", "/v"},
        {"add", "HKLM\\K", "/v", "V", "/v", "W", "/f"},
        {"add", "HKLM\\K", "/d", "1", "/f"},
        {"query", "HKLM\\K", "/f"},
        {"delete", "HKLM", "/f"},
        {"add", "HKLM\\K", "/x"},
    };
    for (const auto& args : bad) {
        auto r = Run(args);
        std::string shown;
        for (auto& a : args) shown += a + " ";
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_NE(r.err.find("Usage"), std::string::npos) << shown;
    }
    // Looked at once after all rows, so a single row that wrote something would fail it.
    EXPECT_FALSE(fs::exists(Store()));
}

// Help is accepted as the first word or right after an operation, whose case does not matter
// ("QUERY").
TEST_F(VornicRegTest, HelpAndVersionAnswerOnStandardOutputAndTouchNothing) {
    const std::vector<std::vector<std::string>> helps = {
        {"/?"}, {"-?"}, {"-h"}, {"--help"}, {"add", "/?"}, {"QUERY", "--help"}, {"delete", "-h"},
    };
    for (const auto& args : helps) {
        auto r = Run(args);
        EXPECT_EQ(r.exitCode, 0) << args[0];
        EXPECT_NE(r.out.find("vornic-reg add    KEY"), std::string::npos) << args[0];
        EXPECT_NE(r.out.find("Store: " + Store().string() + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    auto r = Run({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "vornic-reg " VORNIC_VERSION "\n");
    EXPECT_FALSE(fs::exists(Store()));
}

}  // namespace
}  // namespace vornic::registry
