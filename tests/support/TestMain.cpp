// The main() of every unit test program. Each test runs in a process of its own with a fresh,
// private configuration and runtime folder, so no test reads or writes the user's settings,
// and widgets draw offscreen unless a test asks for a display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

// Qt and fontconfig keep a few allocations until exit; leak reports would be noise.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    std::string base = (std::filesystem::temp_directory_path() / "vornic-test-XXXXXX").string();
    const char* home = mkdtemp(base.data());
    if (home) {
        std::filesystem::create_directories(std::filesystem::path(home) / "config");
        std::filesystem::create_directories(std::filesystem::path(home) / "run");
        std::filesystem::permissions(std::filesystem::path(home) / "run",
                                     std::filesystem::perms::owner_all);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (std::string(home) + "/run").c_str(), 1);
        setenv("TEST_TMPDIR", (std::string(home) + "/").c_str(), 1);  // gtest's TempDir()
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (home) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}
