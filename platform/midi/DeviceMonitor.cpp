/*
 * Repeats a look at the ALSA ports and SoundFont folders on one thread and publishes each result
 * whole as latest_. Callers copy that result or set lookNow_ to cut the pause short; looks_ counts
 * finished looks so that waiters can tell when theirs is done. The mutex guards this exchange but
 * is not held while devices and folders are searched.
 */
#include "platform/midi/DeviceMonitor.h"

#include "platform/midi/synth/SoundFontCatalogue.h"

namespace vornic::midi {

namespace {

constexpr auto kLookEvery = std::chrono::seconds(2);

}  // namespace

DeviceMonitor::DeviceMonitor(Options options, std::chrono::milliseconds jackWait)
    : options_(std::move(options)) {
    // The JACK thread starts looking first: its first look may take longest.
    if (options_.jack) jack::LookAgain();
    thread_ = std::thread([this] { Run(); });
    {
        std::unique_lock lock(mutex_);
        looked_.wait(lock, [this] { return looks_ > 0; });
    }
    if (options_.jack) jack::WaitForFirstLook(jackWait);
}

DeviceMonitor::~DeviceMonitor() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the thread cannot miss it between testing its condition and
        // going to sleep.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

DeviceMonitor::Snapshot DeviceMonitor::Latest() const {
    Snapshot snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = latest_;
    }
    if (options_.jack) snapshot.jack = jack::State();
    return snapshot;
}

void DeviceMonitor::Refresh() {
    {
        std::lock_guard lock(mutex_);
        lookNow_ = true;
    }
    wake_.notify_all();
    if (options_.jack) jack::LookAgain();
}

void DeviceMonitor::RefreshAndWait() {
    std::unique_lock lock(mutex_);
    // A look under way may have begun before the ask: the one after it is the answer.
    const uint64_t upTo = looks_ + (looking_ ? 2 : 1);
    // With looks_ at 5 and a look under way, upTo is 7: look 6 may miss a recent change, look 7
    // starts after this request.
    lookNow_ = true;
    wake_.notify_all();
    looked_.wait(lock, [&] { return looks_ >= upTo; });
}

void DeviceMonitor::Run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Cleared before the look, not after: a request that arrives during it stays set and
        // starts another look without the pause.
        lookNow_ = false;
        looking_ = true;
        lock.unlock();
        Look();
        lock.lock();
        looking_ = false;
        wake_.wait_for(lock, kLookEvery, [this] { return stop_ || lookNow_; });
    }
}

// The monitor's thread.
void DeviceMonitor::Look() {
    Snapshot found;
    if (options_.alsa) {
        if (!seqTried_) {
            // The sequencer is opened on the first look only; later looks carry its handle over,
            // null included, and just list the ports again.
            seqTried_ = true;
            found.seq = AlsaSequencer::Open();
        } else {
            std::lock_guard lock(mutex_);
            found.seq = latest_.seq;
        }
        if (found.seq) {
            found.alsaOutputs = found.seq->WritablePorts();
            found.alsaInputs = found.seq->ReadablePorts();
        }
    }
    found.soundFont = FindSoundFont(options_.soundFontFolders);
    std::lock_guard lock(mutex_);
    latest_ = std::move(found);
    ++looks_;
    looked_.notify_all();
}

}  // namespace vornic::midi
