#pragma once
// The built-in synthesizer's way to the speakers: a stream that pulls its sound from a render
// source on a thread of its own, and stops pulling while nothing sounds, so that a synthesizer
// left open costs no processor time. One file pair per kind of stream: the PipeWire daemon's
// graph, a PulseAudio server (PulseAudio's own, or PipeWire's), Vornic's JACK ports, a WAV file
// written in real time; the synthesizer's device adds FluidSynth's own drivers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vornic::audio {

// What a stream plays. Called by the stream, never twice at once: on its own thread, or under
// its lock by a Wake that hands the first sound over at once.
class RenderSource {
  public:
    virtual ~RenderSource() = default;
    // Writes `frames` stereo frames, left[i * stride] and right[i * stride]. False once nothing
    // sounds any more (no voice left, the output below hearing): the stream may sleep then.
    virtual bool Render(float* left, float* right, int stride, int frames) = 0;
};

struct StreamSettings {
    std::string clientName = "Vornic";
    std::string streamName = "Vornic Synthesizer";
    std::string device;  // the sound server's sink, or the file; empty: the default
    double sampleRate = 48000;
    int periodFrames = 128;  // frames asked for at a time
    int periods = 3;         // periods the server keeps queued: the latency
    // How long the source must have been silent before the stream sleeps.
    double sleepAfterSeconds = 1.0;
};

class AudioStream {
  public:
    // The server went away (`back` false) or came back (true), with why, in words. Called on
    // the stream's thread.
    using ServerHandler = std::function<void(bool back, const std::string& why)>;

    virtual ~AudioStream() = default;
    // Connects and starts pulling from `source` (asleep until the first Wake, for kinds that
    // can sleep). False, with the reason in `problem`, when it cannot start.
    virtual bool Start(RenderSource& source, std::string& problem) = 0;
    // Once this returns no Render call runs any more. Safe to call twice.
    virtual void Stop() = 0;
    // There is something new to play: pull again at once if asleep. Any thread; it never waits
    // for a render.
    virtual void Wake() = 0;
    // True while the stream does not pull from its source.
    virtual bool Asleep() const = 0;
    // The rate the stream pulls at once started, where it plays at the server's own rate
    // rather than the one asked for (PipeWire's graph); 0 when it plays at the rate asked for.
    virtual double SampleRate() const { return 0; }

    void SetServerHandler(ServerHandler handler) { serverHandler_ = std::move(handler); }

    // The server went away for good (a JACK server that stopped): the stream plays no more and
    // does not connect again by itself, as a device that failed. Any thread; set before Start.
    using LossHandler = std::function<void(const std::string& why)>;
    void SetLossHandler(LossHandler handler) { lossHandler_ = std::move(handler); }

  protected:
    void ReportServer(bool back, const std::string& why) const {
        if (serverHandler_) serverHandler_(back, why);
    }
    const LossHandler& Loss() const { return lossHandler_; }

  private:
    ServerHandler serverHandler_;
    LossHandler lossHandler_;
};

// When a stream stops pulling, and how a Wake from another thread crosses that decision safely:
// every Wake is counted, and the stream's thread goes to sleep only when no Wake came since the
// render that found silence began.
class IdleGate {
  public:
    explicit IdleGate(int sleepAfterFrames) : sleepAfter_(sleepAfterFrames) {}
    // For a stream that learns its rate once connected: before it renders from the source.
    void SetSleepAfter(int frames) { sleepAfter_.store(frames); }

    // Before a render (wherever the stream renders, one render at a time).
    uint64_t Ticket() const { return wakes_.load(); }
    // After the render begun with `ticket`: true when the stream must go to sleep now (it is
    // marked asleep already).
    bool Rendered(uint64_t ticket, bool sounding, int frames);
    // Any thread: true when the stream sleeps and must be woken; the caller then wakes it and
    // calls Awaken under the stream's own lock.
    bool Wake();
    // True when it was asleep; awake from now on.
    bool Awaken() { return asleep_.exchange(false); }
    // Puts it to sleep without a render (a stream that starts asleep).
    void Sleep() { asleep_.store(true); }
    bool Asleep() const { return asleep_.load(); }

  private:
    std::atomic<int> sleepAfter_;
    std::atomic<uint64_t> wakes_{0};
    std::atomic<bool> asleep_{false};
    // Only where the stream renders.
    int64_t quiet_ = 0;
    uint64_t lastTicket_ = 0;
};

}  // namespace vornic::audio
