/*
 * Builds a small tree of folders and checks that the search takes folders in the order given, and
 * that within one folder a default name beats the alphabet.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/midi/synth/SoundFontCatalogue.h"

namespace vornic::midi {
namespace {

TEST(SoundFontCatalogue, SearchPrefersTheDefaultLinkThenNameOrder) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornic-sf-" + std::to_string(getpid()));
    // A run that broke off may have left a folder under the same process id.
    std::filesystem::remove_all(dir);
    for (const char* f :
         {"one/b.sf2", "one/a.sf2", "one/notes.txt", "two/default-GM.sf2", "two/a.sf2"}) {
        std::filesystem::create_directories((dir / f).parent_path());
        std::ofstream(dir / f) << "x";
    }
    std::filesystem::create_directories(dir / "empty");
    // The default in "two" does not outrank a plain file in an earlier folder.
    EXPECT_EQ(FindSoundFont({dir / "empty", dir / "one", dir / "two"}), dir / "one/a.sf2");
    EXPECT_EQ(FindSoundFont({dir / "two", dir / "one"}), dir / "two/default-GM.sf2");
    EXPECT_EQ(FindSoundFont({dir / "empty", dir / "missing"}), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vornic::midi
