#pragma once
// The MIDI file recorder: every message goes, as it is sent, into a Standard MIDI File of
// format 0 with 1000 ticks per quarter note and a tempo of 1,000,000 µs per quarter, so one
// tick is one millisecond since the device was opened.
//
// The file is a whole recording after every single write, so one cut off at any moment (a
// killed program, a full disk) still reads, and holds every message whose Send returned: a
// message goes in beyond the track's End of Track first, then the track's length takes it in,
// then the old End of Track is overwritten (by the message itself when it is four bytes long,
// else by an empty text event).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/midi/device/MidiOutDevice.h"

namespace vornic::midi {

// Device names of the recorder start with this, followed by an absolute path.
inline constexpr std::string_view kMidiFilePrefix = "MIDI File: ";

class MidiFileOut : public MidiOutDevice {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // What Open does with a file that holds something already.
    enum class Existing {
        // A new recording takes its place (the file was chosen to be written anew).
        Replace,
        // What is sent from now on is added at the end of the recording it holds, right after
        // its last message; a file that holds anything other than a recording of this recorder
        // is left as it is, and the open fails. The recorder as a MIDI output opens this way,
        // so going back to it, or choosing it again, never loses what it recorded.
        Continue,
    };

    // The path of a device name "MIDI File: /absolute/path.mid"; empty when the name is not
    // one of a recorder or the path is not absolute.
    static std::filesystem::path PathFromName(std::string_view name);
    // Why `file` cannot take a recording, in words ("it is a folder", "Permission denied");
    // empty when it can. Creates the file when it is missing.
    static std::string WriteProblem(const std::filesystem::path& file);

    MidiFileOut(std::filesystem::path file, Existing existing,
                Clock clock = &std::chrono::steady_clock::now);
    ~MidiFileOut() override;

    const std::string& Name() const override { return name_; }
    // A missing or empty file gets an empty, valid recording. False when the file is a folder or
    // a device, cannot be written, or (continuing) holds something else: Problem() says which.
    bool Open() override;
    bool Send(uint32_t word) override;
    void Close() override;
    // Why the last Open failed; empty after one that succeeded.
    const std::string& Problem() const { return problem_; }

  private:
    bool Fail(std::string problem);
    bool Begin();
    bool Continue(uint64_t size);
    bool Append(const std::vector<uint8_t>& event);
    bool WriteAt(uint64_t offset, const uint8_t* data, size_t size);

    std::filesystem::path file_;
    std::string name_;
    Existing existing_;
    Clock clock_;
    int fd_ = -1;
    std::string problem_;
    std::chrono::steady_clock::time_point start_;
    uint64_t lastTick_ = 0;
    uint64_t endOfTrack_ = 0;  // where the End of Track event starts
};

}  // namespace vornic::midi
