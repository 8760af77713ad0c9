#pragma once
// A fresh folder of its own for one test, removed again when the test ends. Unique per call,
// so test programs of several build trees can run side by side.
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vornic::test {

class TempDir {
  public:
    explicit TempDir(const std::string& tag = "vornic") {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace vornic::test
