#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "platform/midi/file/MidiFileOut.h"

namespace vornic::midi {
namespace {

using namespace std::chrono_literals;
using Existing = MidiFileOut::Existing;
using Bytes = std::vector<uint8_t>;

// What mido reads from the file; "error" lines when it cannot.
std::string ReadBack(const std::filesystem::path& file) {
    const std::string command =
        std::string(VORNIC_PYTHON) + " " + VORNIC_READ_MIDI + " '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "error: popen";
    std::string out;
    std::array<char, 256> buf;
    while (fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    if (pclose(pipe) != 0) out += "error: reader failed\n";
    return out;
}

// The channel messages of a read-back, one "tick bytes" line each (its header, tempo and End of
// Track lines left out).
std::vector<std::string> Messages(const std::string& readBack) {
    std::vector<std::string> lines;
    std::istringstream in(readBack);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line))
        if (line.find(" tempo ") == std::string::npos && !line.ends_with(" end"))
            lines.push_back(line);
    return lines;
}

Bytes Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::filesystem::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A recording's file as the recorder starts it, followed by `track` and the End of Track, with
// the track length counting `extra` bytes more or less than it holds.
Bytes Recording(const Bytes& track, int extra = 0) {
    Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8, 'M', 'T', 'r', 'k'};
    Bytes body = {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40};
    body.insert(body.end(), track.begin(), track.end());
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const uint32_t length = static_cast<uint32_t>(static_cast<int>(body.size()) + extra);
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

class MidiFileOutTest : public testing::Test {
  protected:
    void SetUp() override {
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
    EXPECT_EQ(MidiFileOut(file_, Existing::Replace).Name(), "MIDI File: " + file_.string());
}

TEST_F(MidiFileOutTest, EveryMessageIsReadBackAtItsMillisecond) {
    auto now = std::chrono::steady_clock::time_point(100s);
    MidiFileOut out(file_, Existing::Replace, [&] { return now; });
    ASSERT_TRUE(out.Open());
    EXPECT_EQ(ReadBack(file_), "type 0 division 1000 tracks 1\n0 tempo 1000000\n0 end\n");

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
        MidiFileOut out(file_, Existing::Replace);
        if (!out.Open()) _exit(1);
        out.Send(0x643C90);
        out.Send(0x644090);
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

// A recorder killed at any moment leaves a file that a standard reader takes whole, holding
// every message whose Send had returned. The child records as fast as it can, with pauses of
// every length (so events of every size), and counts what went in on a page it shares with the
// test; the test kills it with SIGKILL once a number of messages drawn at random went in.
TEST_F(MidiFileOutTest, ARecordingKilledAtAnyMomentReadsWithAllThatWentIn) {
    auto* sent = static_cast<std::atomic<uint64_t>*>(mmap(nullptr, sizeof(std::atomic<uint64_t>),
                                                          PROT_READ | PROT_WRITE,
                                                          MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(sent, MAP_FAILED);
    // The child's messages and pauses, drawn the same way by the test to know what to expect.
    struct Take {
        std::mt19937 random;
        uint64_t count = 0;
        std::chrono::milliseconds time{0};
        uint32_t Next() {
            const uint32_t kind = random() % 8;
            time += kind < 4   ? 0ms
                    : kind < 6 ? std::chrono::milliseconds(random() % 127)
                    : kind < 7 ? std::chrono::milliseconds(random() % 16000)
                               : std::chrono::milliseconds(random() % 3000000);
            const uint32_t note = count % 128;
            return count++ % 5 == 4 ? 0xC0 | note << 8 : 0x90 | note << 8 | 100 << 16;
        }
    };
    std::mt19937 random(17);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        sent->store(0);
        const uint64_t target = 1 + random() % 3000;
        const uint32_t seed = random();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Take take{std::mt19937(seed)};
            std::chrono::steady_clock::time_point now{};
            MidiFileOut out(file_, Existing::Replace, [&] { return now; });
            if (!out.Open()) _exit(1);
            for (;;) {
                const uint32_t word = take.Next();
                now = std::chrono::steady_clock::time_point(take.time);
                if (!out.Send(word)) _exit(2);
                sent->store(take.count);
            }
        }
        const auto until = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (sent->load() < target && std::chrono::steady_clock::now() < until &&
               waitpid(child, &status, WNOHANG) == 0)
            std::this_thread::yield();
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        const uint64_t in = sent->load();
        ASSERT_GE(in, target);

        const std::string text = ReadBack(file_);
        ASSERT_EQ(text.find("error"), std::string::npos)
            << "after " << in << " messages\n"
            << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
        const std::vector<std::string> read = Messages(text);
        ASSERT_GE(read.size(), in) << "every message that went in is there";
        ASSERT_LE(read.size(), in + 1) << "and at most the one under way";
        Take expected{std::mt19937(seed)};
        for (size_t i = 0; i < read.size(); ++i) {
            const uint32_t word = expected.Next();
            char line[64];
            if ((word & 0xF0) == 0xC0)
                std::snprintf(line, sizeof line, "%lld c0 %02x",
                              static_cast<long long>(expected.time.count()), (word >> 8) & 0x7F);
            else
                std::snprintf(line, sizeof line, "%lld 90 %02x 64",
                              static_cast<long long>(expected.time.count()), (word >> 8) & 0x7F);
            ASSERT_EQ(read[i], line) << "message " << i;
        }
    }
    munmap(sent, sizeof(std::atomic<uint64_t>));
}

// The recorder as an output, opened again (going back to it, or choosing it again), adds to
// what it recorded: the new messages follow the last one, as long after it as they came after
// the open.
TEST_F(MidiFileOutTest, ARecordingOpenedAgainToContinueKeepsWhatItHeld) {
    auto now = std::chrono::steady_clock::time_point(100s);
    {
        MidiFileOut out(file_, Existing::Replace, [&] { return now; });
        ASSERT_TRUE(out.Open());
        out.Send(0x19C0);
        now += 40ms;
        out.Send(0x643C90);
    }
    now += 5s;  // the time away is not recorded
    MidiFileOut again(file_, Existing::Continue, [&] { return now; });
    ASSERT_TRUE(again.Open()) << again.Problem();
    now += 7ms;
    again.Send(0x3C80);
    EXPECT_EQ(ReadBack(file_),
              "type 0 division 1000 tracks 1\n0 tempo 1000000\n0 c0 19\n40 90 3c 64\n47 80 3c 00\n"
              "47 end\n");
    again.Close();

    // Replaced, what it held is gone, however long it was.
    MidiFileOut anew(file_, Existing::Replace, [&] { return now; });
    ASSERT_TRUE(anew.Open());
    EXPECT_EQ(ReadBack(file_), "type 0 division 1000 tracks 1\n0 tempo 1000000\n0 end\n");
    EXPECT_EQ(std::filesystem::file_size(file_), 33u);
}

// An append that was cut off leaves bytes beyond the track, or an End of Track inside it: both
// are tidied when the recording is continued, so a reader that stops at the first End of Track
// reads it all.
TEST_F(MidiFileOutTest, WhatACutOffAppendLeftIsTidiedOnContinuing) {
    const Bytes note = {0x00, 0x90, 0x3C, 0x64};
    const Bytes innerEnd = {0x00, 0xFF, 0x2F, 0x00};
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"bytes beyond the track",
         [&] {
             Bytes b = Recording(note);
             b.insert(b.end(), {0x05, 0x80, 0x3C, 0x00, 0x00, 0xFF});
             return b;
         }()},
        {"an End of Track inside the track",
         [&] {
             Bytes track = note;
             track.insert(track.end(), innerEnd.begin(), innerEnd.end());
             return Recording(track);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(file_, c.file);
        MidiFileOut out(file_, Existing::Continue,
                        [] { return std::chrono::steady_clock::time_point{}; });
        ASSERT_TRUE(out.Open()) << out.Problem();
        ASSERT_TRUE(out.Send(0x3C80));
        out.Close();
        const std::string text = ReadBack(file_);
        EXPECT_EQ(Messages(text), (std::vector<std::string>{"0 90 3c 64", "0 80 3c 00"})) << text;
        EXPECT_EQ(text.find(" end\n"), text.size() - 5) << "one End of Track, at the end\n" << text;
    }
}

// A file that holds anything but a recording of the recorder is never added to, nor changed:
// the open fails, and says why. Nothing that the file holds makes the recorder misbehave.
TEST_F(MidiFileOutTest, AFileThatIsNoRecordingIsLeftAsItIs) {
    const Bytes good = Recording({0x00, 0x90, 0x3C, 0x64});
    auto changed = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"a text", Bytes{'n', 'o', 't', 'e', 's', '\n'}},
        {"a header alone", Bytes(good.begin(), good.begin() + 14)},
        {"format 1", changed(9, {1})},
        {"two tracks", changed(11, {2})},
        {"another division", changed(12, {0x01, 0xE0})},
        {"a track longer than the file", Recording({0x00, 0x90, 0x3C, 0x64}, 1)},
        {"a track that ends inside an event", Recording({0x00, 0x90, 0x3C, 0x64}, -5)},
        {"data bytes above 127", Recording({0x00, 0x90, 0xBC, 0x64})},
        {"running status with nothing before", Recording({0x00, 0x3C, 0x64})},
        {"a delta of five bytes", Recording({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64})},
        {"a meta event longer than the track", Recording({0x00, 0xFF, 0x01, 0x7F, 0x41})},
        {"an End of Track with a time of its own",
         [&] {
             Bytes b = Recording({});
             b[b.size() - 4] = 0x05;
             return b;
         }()},
        {"no End of Track",
         [&] {
             Bytes b = Recording({0x00, 0x90, 0x3C, 0x64}, -4);
             b.resize(b.size() - 4);
             return b;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(file_, c.file);
        MidiFileOut out(file_, Existing::Continue);
        EXPECT_FALSE(out.Open());
        EXPECT_EQ(out.Problem(),
                  "it holds something other than a recording of this program; it is left as it is");
        EXPECT_FALSE(out.Send(0x643C90));
        EXPECT_EQ(Contents(file_), c.file);
    }
}

// Every cut and every damaged byte of a recording: continuing it either adds to it, and the
// file then reads, or leaves it as it was.
TEST_F(MidiFileOutTest, ContinuingADamagedRecordingNeverLosesOrBreaksIt) {
    // A program change, a note on after a pause, one more by running status, a text event.
    const Bytes good = Recording({0x00, 0xC0, 0x19, 0x83, 0x60, 0x90, 0x3C, 0x64, 0x10, 0x3C, 0x00,
                                  0x00, 0xFF, 0x01, 0x02, 'h', 'i'});
    std::vector<Bytes> damaged;
    for (size_t n = 0; n < good.size(); ++n)
        damaged.push_back(Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    std::mt19937 random(5);
    for (int i = 0; i < 400; ++i) {
        Bytes b = good;
        for (int k = 0; k < 1 + i % 3; ++k) b[random() % b.size()] = static_cast<uint8_t>(random());
        damaged.push_back(b);
    }
    int continued = 0;
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i));
        Write(file_, damaged[i]);
        MidiFileOut out(file_, Existing::Continue);
        if (!out.Open()) {
            EXPECT_EQ(Contents(file_), damaged[i]);
            continue;
        }
        ++continued;
        ASSERT_TRUE(out.Send(0x3C80));
        out.Close();
        const Bytes now = Contents(file_);
        // Its head stays (an empty file is begun anew).
        if (!damaged[i].empty()) {
            EXPECT_TRUE(std::equal(now.begin(), now.begin() + 18, damaged[i].begin()));
        }
        if (i % 20 == 0) {  // mido is slow; a sample of them is read
            const std::string text = ReadBack(file_);
            EXPECT_EQ(text.find("error"), std::string::npos) << text;
        }
    }
    EXPECT_GT(continued, 1) << "some damage leaves a recording that can go on";
}

TEST_F(MidiFileOutTest, FolderThatCannotBeWrittenFailsTheOpen) {
    MidiFileOut out("/nonexistent-folder/take.mid", Existing::Replace);
    EXPECT_FALSE(out.Open());
    EXPECT_FALSE(out.Send(0x643C90));
    EXPECT_EQ(out.Problem(), "No such file or directory");
}

// Where a recording cannot go: the open fails and says why, and nothing is written.
TEST_F(MidiFileOutTest, APlaceThatTakesNoRecordingFailsTheOpen) {
    const struct {
        const char* what;
        std::filesystem::path file;
        std::string problem;
    } cases[] = {
        {"a folder", std::filesystem::temp_directory_path(), "it is a folder"},
        {"a device", "/dev/null", "it is a device, not a file"},
        {"a file that takes no writing", "/proc/version", ""},
    };
    for (const auto& c : cases) {
        for (Existing existing : {Existing::Replace, Existing::Continue}) {
            SCOPED_TRACE(std::string(c.what) + (existing == Existing::Replace ? ", anew" : ", on"));
            MidiFileOut out(c.file, existing);
            EXPECT_FALSE(out.Open());
            EXPECT_FALSE(out.Problem().empty());
            if (!c.problem.empty()) {
                EXPECT_EQ(out.Problem(), c.problem);
            }
            EXPECT_FALSE(out.Send(0x643C90));
        }
        if (!c.problem.empty()) {
            EXPECT_EQ(MidiFileOut::WriteProblem(c.file), c.problem);
        }
    }
    EXPECT_EQ(MidiFileOut::WriteProblem(file_), "");
}

}  // namespace
}  // namespace vornic::midi
