#pragma once
// What MIDI devices this machine has, looked at off the window's thread: the ALSA sequencer's
// ports and the SoundFonts of the synthesizer's folders on the monitor's own thread, the JACK
// server on the JACK thread (see JackClient), each again every few seconds and whenever a list
// is about to be shown. The window's thread reads the latest look and never waits on another
// process: a JACK server that hangs shows as not answering, and everything else goes on.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/jack/JackClient.h"
#include "platform/midi/alsa/AlsaSeqOut.h"

namespace vornic::midi {

class DeviceMonitor {
  public:
    struct Options {
        bool alsa = true;
        bool jack = true;
        std::vector<std::filesystem::path> soundFontFolders;
    };
    struct Snapshot {
        std::shared_ptr<AlsaSequencer> seq;            // null: no sequencer (or not asked)
        std::vector<AlsaSequencer::Port> alsaOutputs;  // ports that take MIDI
        std::vector<AlsaSequencer::Port> alsaInputs;   // ports that play it
        std::filesystem::path soundFont;  // the first SoundFont of the folders; empty: none
        jack::ServerState jack = jack::ServerState::None;  // as it is now
    };

    // Starts the monitor and returns once its first look at ALSA and the SoundFont folders is
    // done; the first look at a JACK server is waited for up to `jackWait` (a server that takes
    // longer shows as not answering until it does).
    DeviceMonitor(Options options, std::chrono::milliseconds jackWait);
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // The latest look, with the JACK server as it is now. Never waits.
    Snapshot Latest() const;
    // Looks again now, without waiting for it.
    void Refresh();
    // Looks again now and returns once that look is done (tests).
    void RefreshAndWait();

  private:
    void Run();
    void Look();

    const Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable looked_;
    Snapshot latest_;
    uint64_t looks_ = 0;
    bool lookNow_ = false;
    bool looking_ = false;
    bool stop_ = false;
    bool seqTried_ = false;
    std::thread thread_;
};

}  // namespace vornic::midi
