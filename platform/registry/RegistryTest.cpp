/*
 * Checks the registry store through its public calls, each test working on a file registry.db in
 * its fixture's temporary directory. A test builds a Registry on that path, writes with SetString,
 * SetDword or RegCreateKeyA, and reads back through an open handle or the convenience getters. No
 * store file exists when a test starts, and the tests rely on that. The later ones put broken
 * content in place first, or reach one file through several Registry objects and processes, to
 * show that what was written is in the file itself.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/registry/Registry.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace vornic::registry {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = tmp_.path();
        file_ = dir_ / "registry.db";
    }

    // Gives bare file names, in no fixed order; a caller has to join one to dir_ before opening
    // it.
    std::vector<fs::path> FilesInDir() const {
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename());
        return files;
    }

    test::TempDir tmp_{"registry"};
    fs::path dir_, file_;
};

TEST_F(RegistryTest, CreatingAKeyCreatesEveryKeyAboveIt) {
    Registry reg(file_);
    HKEY key = 0;
    EXPECT_EQ(reg.RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\A\\B", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, 0u);
    ASSERT_EQ(reg.RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\A\\B", &key), ERROR_SUCCESS);
    EXPECT_EQ(reg.RegCloseKey(key), ERROR_SUCCESS);
    // Only the deepest key was created by name, so opening the two above it shows they came with
    // it. The last path differs in case alone and must find the same key.
    for (const char* path : {"Software", "Software\\A", "Software\\A\\B", "SOFTWARE\\a\\b"}) {
        EXPECT_EQ(reg.RegOpenKeyA(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS) << path;
        reg.RegCloseKey(key);
    }
    // The roots are separate trees.
    EXPECT_EQ(reg.RegOpenKeyA(HKEY_CURRENT_USER, "Software", &key), ERROR_FILE_NOT_FOUND);
    // The create and the four opens were each closed, and the two failed opens must not have left
    // a handle behind.
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST_F(RegistryTest, NamesMatchWithoutCaseAndKeepTheirSpelling) {
    Registry reg(file_);
    ASSERT_TRUE(reg.SetString(HKEY_CURRENT_USER, "Control Panel\\Desktop", "DragFullWindows", "1"));
    EXPECT_EQ(reg.GetString(HKEY_CURRENT_USER, "control panel\\DESKTOP", "dragfullwindows"), "1");
    // The same key and value in another spelling: this write must land on the existing value,
    // changing its data to "0" but leaving the names as first written.
    ASSERT_TRUE(reg.SetString(HKEY_CURRENT_USER, "CONTROL PANEL\\desktop", "DRAGFULLWINDOWS", "0"));
    HKEY key = 0;
    ASSERT_EQ(reg.RegOpenKeyA(HKEY_CURRENT_USER, "control panel\\desktop", &key), ERROR_SUCCESS);
    std::string path;
    reg.KeyPath(key, &path);
    // The path comes from the spelling at creation, not from the lower-case one used to open the
    // key.
    EXPECT_EQ(path, "HKEY_CURRENT_USER\\Control Panel\\Desktop");
    std::vector<ValueInfo> values;
    reg.EnumValues(key, &values);
    ASSERT_EQ(values.size(), 1u);  // replaced, not added
    EXPECT_EQ(values[0].name, "DragFullWindows");
    EXPECT_EQ(std::string(values[0].data.begin(), values[0].data.end()), "0");
    reg.RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesKeepTheirTypes) {
    Registry reg(file_);
    ASSERT_TRUE(reg.SetDword(HKEY_LOCAL_MACHINE, "K", "Number", 12));
    ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, "K", "Path", "%HOME%", REG_EXPAND_SZ));
    HKEY key = 0;
    ASSERT_EQ(reg.RegOpenKeyA(HKEY_LOCAL_MACHINE, "K", &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(reg.RegQueryValueExA(key, "Number", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    ASSERT_EQ(reg.RegQueryValueExA(key, "Path", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_EXPAND_SZ);
    // A buffer too small is refused and told the size it needs.
    uint8_t small[2];
    // size works both ways: it goes in as the room in the buffer, here 2, and comes back as the
    // bytes needed. "%HOME%" has six characters and is stored without a terminator, hence 6.
    size = sizeof small;
    EXPECT_EQ(reg.RegQueryValueExA(key, "Path", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(reg.RegQueryValueExA(key, "Absent", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    reg.RegCloseKey(key);
    EXPECT_EQ(reg.GetDword(HKEY_LOCAL_MACHINE, "K", "Number"), 12u);
    // A number is not turned into text: asking for a string gives nothing rather than "12".
    EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, "K", "Number"), std::nullopt);
}

TEST_F(RegistryTest, HandlesAreCheckedAndReleased) {
    Registry reg(file_);
    DWORD size = 0;
    // Neither 0 nor 0x1234 is a root or a handle this object has given out.
    EXPECT_EQ(reg.RegQueryValueExA(0, "x", nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(reg.RegCloseKey(0x1234), ERROR_INVALID_HANDLE);
    reg.SetString(HKEY_LOCAL_MACHINE, "K", "V", "x");
    // Each call opens and closes a handle of its own, so one forgotten close would show as a count
    // of 1000.
    for (int i = 0; i < 1000; ++i) reg.GetString(HKEY_LOCAL_MACHINE, "K", "V");
    EXPECT_EQ(reg.OpenHandleCount(), 0u);
}

TEST_F(RegistryTest, DeletingAKeyTakesEverythingBelowIt) {
    Registry reg(file_);
    reg.SetString(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", "", "lib.so");
    reg.SetString(HKEY_CLASSES_ROOT, "CLSID\\{X}", "", "Name");
    reg.SetString(HKEY_CLASSES_ROOT, "CLSID\\{Y}", "", "Other");
    // The path is given in lower case on purpose. {X} has a subkey that must go too, while its
    // neighbour {Y} must stay.
    EXPECT_EQ(reg.RegDeleteTreeA(HKEY_CLASSES_ROOT, "clsid\\{x}"), ERROR_SUCCESS);
    HKEY key = 0;
    EXPECT_EQ(reg.RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(reg.GetString(HKEY_CLASSES_ROOT, "CLSID\\{Y}", ""), "Other");
    EXPECT_EQ(reg.RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\{X}"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, NamesAreDataNotSql) {
    Registry reg(file_);
    // The quote would end an SQL text literal if names were pasted into a statement. The text
    // serves as key, value name and data, so all three have to be bound as parameters.
    const std::string evil = "x'); DROP TABLE vals; --";
    ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, evil, evil, evil));
    EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, evil, evil), evil);
}

TEST_F(RegistryTest, ReadsOfAMissingStoreCreateNothing) {
    Registry reg(file_);
    EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, "K", "V"), std::nullopt);
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(RegistryTest, ACorruptStoreIsKeptAsideAndANewOneStarts) {
    // The second case is 16 + 80 = 96 bytes, less than the 100 of a full SQLite header. Its length
    // of 16 is passed explicitly to keep the zero byte that ends the signature.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", std::string(4096, 'x')},
        {"truncated header", std::string("SQLite format 3\0", 16) + std::string(80, '\x01')},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // Clears away the file kept aside by the case before, so that only this case's can be
        // found below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        { std::ofstream(file_, std::ios::binary) << c.content; }
        Registry reg(file_);
        EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, "K", "V"), std::nullopt);
        ASSERT_TRUE(reg.SetString(HKEY_LOCAL_MACHINE, "K", "V", "fresh"));
        EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, "K", "V"), "fresh");
        // A second object has nothing in memory, so it finds "fresh" only if the first one's write
        // reached the file.
        Registry again(file_);
        EXPECT_EQ(again.GetString(HKEY_LOCAL_MACHINE, "K", "V"), "fresh");
        if (c.content.empty()) {  // an empty file is simply a new store
            EXPECT_EQ(log.Warnings("vornic.settings"), 0);
            continue;
        }
        EXPECT_EQ(log.Warnings("vornic.settings", "moved aside"), 1);
        bool keptAside = false;
        for (auto& f : FilesInDir()) {
            // True only when the name starts with the prefix; what follows it is left open.
            if (f.string().rfind("registry.db.bad-", 0) == 0) {
                keptAside = true;
                std::ifstream in(dir_ / f, std::ios::binary);
                std::string kept((std::istreambuf_iterator<char>(in)), {});
                EXPECT_EQ(kept, c.content);
            }
        }
        EXPECT_TRUE(keptAside);
    }
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWrites = 300;
    { Registry(file_).SetString(HKEY_LOCAL_MACHINE, "K", "start", "1"); }
    // The object that wrote "start" is already gone: an SQLite connection must not be carried
    // across a fork. Its write also means the children find the file and key K in place.
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            Registry reg(file_);
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                // Names carry the process number, so neither child overwrites the other's: i = 8
                // in child 0 gives "p0-8" under K\Sub1. The seven subkeys are shared, so both may
                // try to create the same one.
                std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
                ok &= reg.SetString(HKEY_LOCAL_MACHINE, "K\\Sub" + std::to_string(i % 7), name,
                                    std::to_string(i));
                // Both children keep replacing this one value. Either may come last, so its final
                // content is not checked.
                ok &= reg.SetString(HKEY_LOCAL_MACHINE, "K", "shared", name);
            }
            // A failed expectation in the child would not reach the parent's results, so the exit
            // status carries the outcome. _exit also keeps the child from going on with the rest
            // of the test program.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Opened only after both children have ended; all 2 x 300 values must be there.
    Registry reg(file_);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(reg.GetString(HKEY_LOCAL_MACHINE, "K\\Sub" + std::to_string(i % 7),
                                    "p" + std::to_string(p) + "-" + std::to_string(i)),
                      std::to_string(i));
}

}  // namespace
}  // namespace vornic::registry
