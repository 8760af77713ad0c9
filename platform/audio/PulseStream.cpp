#include "platform/audio/PulseStream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "platform/audio/Realtime.h"
#include "platform/logging/Log.h"

namespace vornic::audio {

namespace {

constexpr int kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(float);
// While the server is away: how often the source's time moves on while it sounds, and how
// often the stream tries to connect again.
constexpr auto kVoidTick = std::chrono::milliseconds(50);
constexpr auto kRetryEvery = std::chrono::seconds(1);
// The most periods the buffer grows to after underflows, and how long after a growth the
// underflows of the shorter buffer are not counted again.
constexpr int kMostPeriods = 16;
constexpr auto kGrowthSettles = std::chrono::milliseconds(250);

class PulseStream final : public AudioStream {
  public:
    explicit PulseStream(StreamSettings settings)
        : settings_(std::move(settings)),
          gate_(static_cast<int>(settings_.sleepAfterSeconds * settings_.sampleRate)),
          periods_(std::max(1, settings_.periods)) {}
    ~PulseStream() override {
        Stop();
        if (loop_) pa_threaded_mainloop_free(loop_);
    }

    bool Start(RenderSource& source, std::string& problem) override;
    void Stop() override;
    void Wake() override;
    bool Asleep() const override { return gate_.Asleep(); }

  private:
    // Where the connection stands; written under the main loop's lock.
    enum class Phase { Connecting, Playing, Lost, Failed, Stopped };

    void Connect(bool again);
    void OpenStream();
    void Lose(const std::string& why);
    void Drop();
    void Schedule(std::chrono::milliseconds after);
    void Tick();
    void Write(size_t bytes);
    void Grow();
    pa_buffer_attr BufferAttr() const;
    std::string ContextError() const;

    static void OnContextState(pa_context* c, void* self);
    static void OnStreamState(pa_stream* s, void* self);
    static void OnWrite(pa_stream* s, size_t bytes, void* self);
    static void OnUnderflow(pa_stream* s, void* self);
    static void OnTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval* tv,
                        void* self);

    const StreamSettings settings_;
    IdleGate gate_;
    RenderSource* source_ = nullptr;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    std::atomic<Phase> phase_{Phase::Stopped};
    bool reconnecting_ = false;
    std::string error_;
    std::chrono::steady_clock::time_point lastAttempt_;
    std::vector<float> scratch_;  // what plays into the void while the server is away
    // The next write goes where the server reads now, not after what it still holds: after a
    // wake, the buffer holds only silence from before the cork; after an underflow, the
    // server has read past what was written, and sound written behind it would be dropped
    // (the start of a note cut off).
    bool atReadIndex_ = false;
    // Periods queued towards the server: one more after each underflow, for the rest of the run.
    int periods_;
    std::chrono::steady_clock::time_point grewAt_;
    pid_t loopThread_ = 0;  // the main loop's thread, which renders
};

bool PulseStream::Start(RenderSource& source, std::string& problem) {
    source_ = &source;
    gate_.Sleep();  // nothing to play until the first Wake
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) {
        problem = "no PulseAudio main loop";
        return false;
    }
    pa_threaded_mainloop_set_name(loop_, "vornic-pulse");
    pa_threaded_mainloop_lock(loop_);
    phase_ = Phase::Connecting;
    Connect(false);
    if (pa_threaded_mainloop_start(loop_) < 0) {
        phase_ = Phase::Failed;
        error_ = "no thread for the PulseAudio main loop";
    }
    while (phase_ == Phase::Connecting) pa_threaded_mainloop_wait(loop_);
    const bool playing = phase_ == Phase::Playing;
    problem = error_;
    const pid_t renders = loopThread_;
    pa_threaded_mainloop_unlock(loop_);
    if (!playing) {
        Stop();
        return false;
    }
    if (renders > 0) RequestRealtime(renders, "the synthesizer's PulseAudio thread");
    return true;
}

// The main loop itself stays until the stream goes: a Wake may still come from another thread.
void PulseStream::Stop() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    phase_ = Phase::Stopped;
    Drop();
    if (timer_) {
        pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
        timer_ = nullptr;
    }
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
}

void PulseStream::Wake() {
    if (!loop_ || phase_ == Phase::Stopped || (!gate_.Wake() && phase_ != Phase::Lost)) return;
    pa_threaded_mainloop_lock(loop_);
    const bool wasAsleep = gate_.Awaken();
    if (phase_ == Phase::Playing && wasAsleep) {
        // The new sound goes to the server with the uncork, without waiting for it to ask,
        // over the silence the buffer held at the cork. (Not a flush: after one the server
        // drops the start of the next sound.)
        pa_operation_unref(pa_stream_cork(stream_, 0, nullptr, nullptr));
        atReadIndex_ = true;
        Write(static_cast<size_t>(settings_.periodFrames) * periods_ * kFrameBytes);
    } else if (phase_ == Phase::Lost &&
               std::chrono::steady_clock::now() - lastAttempt_ > kVoidTick) {
        // The server may be back already: try now rather than at the next retry.
        Connect(true);
    }
    // While connecting, the stream opens awake.
    pa_threaded_mainloop_unlock(loop_);
}

void PulseStream::Connect(bool again) {
    lastAttempt_ = std::chrono::steady_clock::now();
    reconnecting_ = again;
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, settings_.clientName.c_str());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "vornic");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_),
                                            settings_.clientName.c_str(), props);
    pa_proplist_free(props);
    if (!context_) {
        Lose("no PulseAudio context");
        return;
    }
    phase_ = Phase::Connecting;
    pa_context_set_state_callback(context_, &OnContextState, this);
    // A server the user stopped is not started again behind their back.
    const auto flags = again ? PA_CONTEXT_NOAUTOSPAWN : PA_CONTEXT_NOFLAGS;
    if (pa_context_connect(context_, nullptr, flags, nullptr) < 0) Lose(ContextError());
}

void PulseStream::OpenStream() {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(settings_.sampleRate),
                                kChannels};
    stream_ = pa_stream_new(context_, settings_.streamName.c_str(), &format, nullptr);
    if (!stream_) {
        Lose(ContextError());
        return;
    }
    pa_stream_set_state_callback(stream_, &OnStreamState, this);
    pa_stream_set_write_callback(stream_, &OnWrite, this);
    pa_stream_set_underflow_callback(stream_, &OnUnderflow, this);
    const pa_buffer_attr attr = BufferAttr();
    // The buffer asked for is the whole latency, the sink's included.
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY);
    if (gate_.Asleep()) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_START_CORKED);
    const char* device = settings_.device.empty() ? nullptr : settings_.device.c_str();
    if (pa_stream_connect_playback(stream_, device, &attr, flags, nullptr, nullptr) < 0)
        Lose(ContextError());
}

pa_buffer_attr PulseStream::BufferAttr() const {
    const uint32_t period = static_cast<uint32_t>(settings_.periodFrames * kFrameBytes);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = period * static_cast<uint32_t>(periods_);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = period;
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}

// The server ran dry while the stream played: the sound came too late (a busy machine, a server
// that is late), so the buffer grows by a period and stays so.
void PulseStream::Grow() {
    const auto now = std::chrono::steady_clock::now();
    if (periods_ >= kMostPeriods || now - grewAt_ < kGrowthSettles) return;
    grewAt_ = now;
    ++periods_;
    const pa_buffer_attr attr = BufferAttr();
    pa_operation_unref(pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr));
    qCWarning(lcSynth,
              "the synthesizer's sound came late (the machine is busy): its PulseAudio buffer "
              "grows to %d periods (%.1f ms) from now on",
              periods_, 1000.0 * periods_ * settings_.periodFrames / settings_.sampleRate);
}

std::string PulseStream::ContextError() const {
    return pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN);
}

// The stream and the context go; their callbacks are cut first, as the server's last words
// may still be on their way.
void PulseStream::Drop() {
    if (stream_) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
}

void PulseStream::Lose(const std::string& why) {
    const Phase was = phase_;
    Drop();
    if (was == Phase::Connecting && !reconnecting_) {
        // The first connection: Start reports it.
        error_ = why;
        phase_ = Phase::Failed;
        pa_threaded_mainloop_signal(loop_, 0);
        return;
    }
    phase_ = Phase::Lost;
    if (was == Phase::Playing) ReportServer(false, why);
    Schedule(gate_.Asleep() ? std::chrono::duration_cast<std::chrono::milliseconds>(kRetryEvery)
                            : kVoidTick);
}

void PulseStream::Schedule(std::chrono::milliseconds after) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    struct timeval when;
    pa_timeval_add(pa_gettimeofday(&when), static_cast<pa_usec_t>(after.count()) * 1000);
    if (timer_)
        api->time_restart(timer_, &when);
    else
        timer_ = api->time_new(api, &when, &OnTimer, this);
}

// While the server is away: the source's time moves on as if it played, so notes end and
// sustained ones go on, and nothing stale bursts out when the server is back; now and then the
// stream tries to connect again.
void PulseStream::Tick() {
    if (phase_ != Phase::Lost) return;
    if (!gate_.Asleep()) {
        const int frames = static_cast<int>(settings_.sampleRate * kVoidTick.count() / 1000);
        scratch_.resize(static_cast<size_t>(frames) * kChannels);
        const uint64_t ticket = gate_.Ticket();
        const bool sounding = source_->Render(scratch_.data(), scratch_.data() + 1, 2, frames);
        gate_.Rendered(ticket, sounding, frames);
    }
    if (std::chrono::steady_clock::now() - lastAttempt_ >= kRetryEvery) {
        Connect(true);
        if (phase_ != Phase::Lost) return;
    }
    Schedule(gate_.Asleep() ? std::chrono::duration_cast<std::chrono::milliseconds>(kRetryEvery)
                            : kVoidTick);
}

void PulseStream::Write(size_t bytes) {
    while (bytes >= kFrameBytes) {
        void* data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data) return;
        const int frames = static_cast<int>(size / kFrameBytes);
        auto* out = static_cast<float*>(data);
        bool sleep = false;
        if (gate_.Asleep()) {
            std::fill(out, out + frames * kChannels, 0.0f);
        } else {
            const uint64_t ticket = gate_.Ticket();
            const bool sounding = source_->Render(out, out + 1, kChannels, frames);
            sleep = gate_.Rendered(ticket, sounding, frames);
        }
        pa_stream_write(stream_, data, frames * kFrameBytes, nullptr, 0,
                        atReadIndex_ ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE);
        atReadIndex_ = false;
        bytes -= frames * kFrameBytes;
        if (sleep) {
            pa_operation_unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
            return;
        }
    }
}

void PulseStream::OnContextState(pa_context* c, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    // The connection's first steps run on the thread that connects; the rest on the loop's.
    if (self->loopThread_ == 0 && pa_threaded_mainloop_in_thread(self->loop_))
        self->loopThread_ = CurrentThreadId();
    if (c != self->context_) return;
    switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY:
            self->OpenStream();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->Lose(self->ContextError());
            break;
        default:
            break;
    }
}

void PulseStream::OnStreamState(pa_stream* s, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (s != self->stream_) return;
    switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            if (self->phase_ == Phase::Connecting) {
                self->phase_ = Phase::Playing;
                // Woken while it connected: it plays at once.
                if (!self->gate_.Asleep() && pa_stream_is_corked(s) == 1)
                    pa_operation_unref(pa_stream_cork(s, 0, nullptr, nullptr));
                if (self->reconnecting_) self->ReportServer(true, {});
                self->reconnecting_ = false;
                pa_threaded_mainloop_signal(self->loop_, 0);
            }
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            self->Lose(self->ContextError());
            break;
        default:
            break;
    }
}

void PulseStream::OnWrite(pa_stream* s, size_t bytes, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (s != self->stream_ || self->phase_ != Phase::Playing) return;
    self->Write(bytes);
}

void PulseStream::OnUnderflow(pa_stream* s, void* data) {
    auto* self = static_cast<PulseStream*>(data);
    if (s != self->stream_) return;
    self->atReadIndex_ = true;
    if (!self->gate_.Asleep()) self->Grow();
}

void PulseStream::OnTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval*,
                          void* data) {
    auto* self = static_cast<PulseStream*>(data);
    api->time_free(e);
    if (self->timer_ == e) self->timer_ = nullptr;
    self->Tick();
}

}  // namespace

std::unique_ptr<AudioStream> MakePulseStream(const StreamSettings& settings) {
    return std::make_unique<PulseStream>(settings);
}

}  // namespace vornic::audio
