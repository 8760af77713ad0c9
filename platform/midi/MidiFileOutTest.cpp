/*
 * Checks the recorder by writing real files and reading them back through an external Python
 * script, so the result is judged by a separate reader. The fixture gives each test a file of its
 * own in the temporary folder and removes it afterwards. Timing is checked with a clock the test
 * moves by hand; the test with the killed process runs on the real clock and so compares messages
 * without their times.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "platform/midi/MidiFileOut.h"

namespace vornic::midi {
namespace {

using namespace std::chrono_literals;

// What mido reads from the file; "error" lines when it cannot.
std::string ReadBack(const std::filesystem::path& file) {
    // The reader's error output is joined to its normal output, so a failed check shows why the
    // reading failed.
    const std::string command =
        std::string(VORNIC_PYTHON) + " " + VORNIC_READ_MIDI + " '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "error: popen";
    std::string out;
    std::array<char, 256> buf;
    while (fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    // A reader that ends with a failure adds an "error" line, the word the tests search for.
    if (pclose(pipe) != 0) out += "error: reader failed\n";
    return out;
}

class MidiFileOutTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        file_ = std::filesystem::temp_directory_path() /
                ("vornic-recorder-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name() + ".mid");
    }
    void TearDown() override { std::filesystem::remove(file_); }
    std::filesystem::path file_;
};

TEST_F(MidiFileOutTest, NameCarriesAnAbsolutePath) {
    EXPECT_EQ(MidiFileOut::PathFromName("MIDI File: /a/b.mid"), "/a/b.mid");
    EXPECT_EQ(MidiFileOut::PathFromName("MIDI File: b.mid"), "");
    EXPECT_EQ(MidiFileOut::PathFromName("Vornic Synthesizer"), "");
    EXPECT_EQ(MidiFileOut(file_).Name(), "MIDI File: " + file_.string());
}

TEST_F(MidiFileOutTest, EveryMessageIsReadBackAtItsMillisecond) {
    auto now = std::chrono::steady_clock::time_point(100s);
    MidiFileOut out(file_, [&] { return now; });
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(ReadBack(file_), "type 0 division 1000 tracks 1\n0 tempo 1000000\n0 end\n");

    // The status is the lowest byte: 0xC0 with data 0x19, which is 25. Likewise 0x643C90 is note
    // 0x3C at velocity 0x64.
    out.Send(0x19C0);  // program change 25, one data byte
    now += 5ms;
    out.Send(0x643C90);
    out.Send(0x644090);
    now += 1500ms;
    out.Send(0x3C80);
    now += 20s;  // a long pause: a delta of several bytes
    out.Reset();
    EXPECT_EQ(ReadBack(file_).substr(0, 120),
              "type 0 division 1000 tracks 1\n0 tempo 1000000\n0 c0 19\n5 90 3c 64\n"
              "5 90 40 64\n1505 80 3c 00\n21505 b0 40 00\n21505 b0 7b 00\n");
    const std::string all = ReadBack(file_);
    EXPECT_NE(all.find("21505 bf 7b 00\n21505 end\n"), std::string::npos) << all;
    EXPECT_EQ(all.find("error"), std::string::npos) << all;
    out.Close();
    EXPECT_FALSE(out.Send(0x643C90));
}

TEST_F(MidiFileOutTest, RecordingOfAKilledProgramStillReads) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MidiFileOut out(file_);
        // _exit leaves the child without running the rest of the test program; the parent then
        // sees no signal and fails.
        if (!out.Open()) _exit(1);
        out.Send(0x643C90);
        out.Send(0x644090);
        // SIGKILL cannot be caught, so neither Close nor the destructor runs in the child.
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string text = ReadBack(file_);
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
    EXPECT_NE(text.find("90 3c 64\n"), std::string::npos) << text;
    EXPECT_NE(text.find("90 40 64\n"), std::string::npos) << text;
}

TEST_F(MidiFileOutTest, FolderThatCannotBeWrittenFailsTheOpen) {
    MidiFileOut out("/nonexistent-folder/take.mid");
    EXPECT_FALSE(out.Open());
    EXPECT_FALSE(out.Send(0x643C90));
}

}  // namespace
}  // namespace vornic::midi
