#include "platform/audio/PipeWireStream.h"

#include <pipewire/pipewire.h>
#include <sched.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/audio/Realtime.h"
#include "platform/logging/Log.h"

namespace vornic::audio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 2;
constexpr uint32_t kFrameBytes = kChannels * sizeof(float);
// While the daemon is away: how often the source's time moves on while it sounds, and how often
// the stream tries to connect again.
constexpr auto kVoidTick = std::chrono::milliseconds(50);
constexpr auto kRetryEvery = std::chrono::seconds(1);
// How long the start waits for the graph to link the stream to an output and agree on a format.
constexpr int kLinkSeconds = 10;
// After the latency grew, how long the shortages of the shorter one are not counted again.
constexpr auto kGrowthSettles = std::chrono::milliseconds(250);

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// A timespec `after` from now, for a relative timer.
timespec After(std::chrono::nanoseconds after) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(after.count() / 1'000'000'000);
    t.tv_nsec = static_cast<long>(after.count() % 1'000'000'000);
    if (t.tv_sec == 0 && t.tv_nsec == 0) t.tv_nsec = 1;  // zero would disarm the timer
    return t;
}

class PipeWireStream final : public AudioStream {
  public:
    explicit PipeWireStream(StreamSettings settings)
        : settings_(std::move(settings)),
          gate_(static_cast<int>(settings_.sleepAfterSeconds * settings_.sampleRate)),
          latency_(
              std::clamp(settings_.periodFrames * settings_.periods, 16, kPipeWireMostLatency)) {}
    ~PipeWireStream() override {
        Stop();
        if (loop_) pw_thread_loop_destroy(loop_);
    }

    bool Start(RenderSource& source, std::string& problem) override;
    void Stop() override;
    void Wake() override;
    bool Asleep() const override { return gate_.Asleep(); }
    double SampleRate() const override { return rate_; }

  private:
    enum class Phase { Connecting, Playing, Lost, Failed, Stopped };

    // One stream of one connection; what the realtime thread sees of it.
    struct Node {
        PipeWireStream* self = nullptr;
        pw_stream* stream = nullptr;
        spa_hook listener{};
        bool formatKnown = false;  // the graph agreed on a format
    };

    void Connect(bool again);
    void OpenStream();
    void Ready();
    void Lose(const std::string& why);
    void Drop();
    void Schedule(std::chrono::nanoseconds after);
    void Tick();
    void OnEvent();
    void SetLatency();
    void Activate(bool active);
    const spa_pod* Format(spa_pod_builder& builder) const;

    // PipeWire's realtime thread: no lock, no allocation, no log.
    void Process(Node& node);
    bool CameLate(Node& node, uint32_t frames);

    static void OnCoreDone(void* self, uint32_t id, int seq);
    static void OnCoreError(void* self, uint32_t id, int seq, int res, const char* message);
    static void OnGlobal(void* self, uint32_t id, uint32_t permissions, const char* type,
                         uint32_t version, const spa_dict* props);
    static void OnStreamState(void* node, pw_stream_state old, pw_stream_state state,
                              const char* error);
    static void OnParamChanged(void* node, uint32_t id, const spa_pod* param);
    static void OnProcess(void* node);

    const StreamSettings settings_;
    IdleGate gate_;
    RenderSource* source_ = nullptr;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    spa_hook coreListener_{};
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    std::unique_ptr<Node> node_;
    spa_source* timer_ = nullptr;
    spa_source* event_ = nullptr;  // the realtime thread's call to the loop thread
    std::atomic<Phase> phase_{Phase::Stopped};
    bool reconnecting_ = false;
    int syncSeq_ = 0;
    int sinks_ = 0;
    std::string error_;
    Clock::time_point lastAttempt_;
    Clock::time_point grewAt_;
    std::vector<float> scratch_;  // what plays into the void while the daemon is away
    // The graph's rate, taken at the first connection; later ones ask for it, so the graph
    // converts should its own rate change.
    std::atomic<double> rate_{0};
    // The latency asked for (node.latency), in frames at the graph's rate: the graph's cycles
    // (its quantum) are then as long as this, or the next shorter power of two.
    std::atomic<int> latency_;
    // From the realtime thread.
    std::atomic<pid_t> renderThread_{0};
    std::atomic<int> shortages_{0};
    std::atomic<bool> wantsInactive_{false};
    // Only on the realtime thread: the graph's clock at the last cycle rendered, 0 when the
    // next cycle starts afresh (after a sleep).
    uint64_t lastTicks_ = 0;
    uint32_t lastFrames_ = 0;
    std::atomic<bool> resync_{true};
};

bool PipeWireStream::Start(RenderSource& source, std::string& problem) {
    InitOnce();
    source_ = &source;
    gate_.Sleep();  // nothing to play until the first Wake
    loop_ = pw_thread_loop_new("vornic-pipewire", nullptr);
    if (!loop_) {
        problem = "no PipeWire thread loop";
        return false;
    }
    pw_thread_loop_lock(loop_);
    pw_loop* loop = pw_thread_loop_get_loop(loop_);
    timer_ = pw_loop_add_timer(
        loop, [](void* self, uint64_t) { static_cast<PipeWireStream*>(self)->Tick(); }, this);
    event_ = pw_loop_add_event(
        loop, [](void* self, uint64_t) { static_cast<PipeWireStream*>(self)->OnEvent(); }, this);
    // client-rt.conf: PipeWire's realtime module makes the thread that renders realtime.
    context_ =
        pw_context_new(loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    phase_ = Phase::Connecting;
    if (!context_ || !timer_ || !event_) {
        phase_ = Phase::Failed;
        error_ = "no PipeWire context";
    } else if (pw_thread_loop_start(loop_) < 0) {
        phase_ = Phase::Failed;
        error_ = "no thread for the PipeWire loop";
    } else {
        Connect(false);
    }
    timespec deadline{};
    pw_thread_loop_get_time(loop_, &deadline, int64_t(kLinkSeconds) * SPA_NSEC_PER_SEC);
    while (phase_ == Phase::Connecting)
        if (pw_thread_loop_timed_wait_full(loop_, &deadline) == -ETIMEDOUT) break;
    if (phase_ == Phase::Connecting) {
        phase_ = Phase::Failed;
        error_ = "PipeWire did not link the stream to a sound output within " +
                 std::to_string(kLinkSeconds) + " s";
    }
    const bool playing = phase_ == Phase::Playing;
    problem = error_;
    pw_thread_loop_unlock(loop_);
    if (!playing) {
        Stop();
        return false;
    }
    // PipeWire's realtime module may not have been allowed: then ask in Vornic's own way.
    if (const pid_t thread = renderThread_.load(); thread > 0) {
        const int policy = sched_getscheduler(thread);
        if (policy >= 0 && (policy & ~SCHED_RESET_ON_FORK) != SCHED_FIFO &&
            (policy & ~SCHED_RESET_ON_FORK) != SCHED_RR)
            RequestRealtime(thread, "the synthesizer's PipeWire thread");
    }
    return true;
}

// The loop itself stays until the stream goes: a Wake may still come from another thread.
void PipeWireStream::Stop() {
    if (!loop_ || phase_ == Phase::Stopped) return;
    pw_thread_loop_lock(loop_);
    phase_ = Phase::Stopped;
    Drop();
    pw_thread_loop_unlock(loop_);
    pw_thread_loop_stop(loop_);
    pw_loop* loop = pw_thread_loop_get_loop(loop_);
    if (timer_) pw_loop_destroy_source(loop, timer_);
    if (event_) pw_loop_destroy_source(loop, event_);
    timer_ = event_ = nullptr;
    if (context_) pw_context_destroy(context_);
    context_ = nullptr;
}

void PipeWireStream::Wake() {
    if (!loop_ || phase_ == Phase::Stopped || (!gate_.Wake() && phase_ != Phase::Lost)) return;
    pw_thread_loop_lock(loop_);
    const bool wasAsleep = gate_.Awaken();
    if (phase_ == Phase::Playing && wasAsleep) {
        Activate(true);
    } else if (phase_ == Phase::Lost && Clock::now() - lastAttempt_ > kVoidTick) {
        // The daemon may be back already: try now rather than at the next retry.
        Connect(true);
    }
    // While connecting, the stream opens active.
    pw_thread_loop_unlock(loop_);
}

void PipeWireStream::Connect(bool again) {
    static const pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = &OnCoreDone;
        e.error = &OnCoreError;
        return e;
    }();
    static const pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = &OnGlobal;
        return e;
    }();
    lastAttempt_ = Clock::now();
    reconnecting_ = again;
    phase_ = Phase::Connecting;
    pw_properties* props = pw_properties_new(PW_KEY_APP_NAME, settings_.clientName.c_str(),
                                             PW_KEY_APP_ICON_NAME, "vornic", nullptr);
    core_ = pw_context_connect(context_, props, 0);
    if (!core_) {
        Lose(std::string("no PipeWire daemon answers (") + std::strerror(errno) + ")");
        return;
    }
    pw_core_add_listener(core_, &coreListener_, &coreEvents, this);
    // Which outputs the graph has: the answer to the sync below comes after every one of them.
    sinks_ = 0;
    registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
    if (registry_) pw_registry_add_listener(registry_, &registryListener_, &registryEvents, this);
    syncSeq_ = pw_core_sync(core_, PW_ID_CORE, 0);
}

const spa_pod* PipeWireStream::Format(spa_pod_builder& builder) const {
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.channels = kChannels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    // No rate at the first connection: the graph's own.
    info.rate = static_cast<uint32_t>(rate_.load());
    return spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info);
}

void PipeWireStream::OpenStream() {
    static const pw_stream_events streamEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &OnStreamState;
        e.param_changed = &OnParamChanged;
        e.process = &OnProcess;
        return e;
    }();
    pw_properties* props = pw_properties_new(
        PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music",
        PW_KEY_APP_NAME, settings_.clientName.c_str(), PW_KEY_APP_ICON_NAME, "vornic",
        PW_KEY_NODE_NAME, settings_.clientName.c_str(), PW_KEY_NODE_DESCRIPTION,
        settings_.streamName.c_str(), PW_KEY_MEDIA_NAME, settings_.streamName.c_str(), nullptr);
    const double rate = rate_ > 0 ? rate_.load() : settings_.sampleRate;
    pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%d/%u", latency_.load(),
                       static_cast<unsigned>(rate));
    if (!settings_.device.empty())
        pw_properties_set(props, PW_KEY_TARGET_OBJECT, settings_.device.c_str());
    auto node = std::make_unique<Node>();
    node->self = this;
    node->stream = pw_stream_new(core_, settings_.streamName.c_str(), props);
    if (!node->stream) {
        Lose(std::string("PipeWire refused the stream (") + std::strerror(errno) + ")");
        return;
    }
    pw_stream_add_listener(node->stream, &node->listener, &streamEvents, node.get());
    uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    const spa_pod* params[] = {Format(builder)};
    auto flags = static_cast<pw_stream_flags>(
        PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
    // The first connection plays (silence) until the format is agreed: only then does the
    // graph tell its rate. Later ones start as the source is.
    if (rate_ > 0 && gate_.Asleep())
        flags = static_cast<pw_stream_flags>(flags | PW_STREAM_FLAG_INACTIVE);
    resync_ = true;
    Node* raw = node.get();
    node_ = std::move(node);
    if (pw_stream_connect(raw->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) < 0)
        Lose(std::string("PipeWire refused the stream (") + std::strerror(errno) + ")");
}

// The stream is linked: it plays, and the start or the reconnection is over.
void PipeWireStream::Ready() {
    if (phase_ != Phase::Connecting) return;
    if (rate_ == 0) return;  // the format is not agreed yet
    phase_ = Phase::Playing;
    if (reconnecting_) ReportServer(true, {});
    reconnecting_ = false;
    Activate(!gate_.Asleep());
    pw_thread_loop_signal(loop_, false);
}

void PipeWireStream::Activate(bool active) {
    if (!node_) return;
    if (active) resync_ = true;
    pw_stream_set_active(node_->stream, active);
}

void PipeWireStream::SetLatency() {
    if (!node_ || rate_ == 0) return;
    char latency[32];
    std::snprintf(latency, sizeof latency, "%d/%u", latency_.load(),
                  static_cast<unsigned>(rate_.load()));
    const spa_dict_item items[] = {SPA_DICT_ITEM_INIT(PW_KEY_NODE_LATENCY, latency)};
    const spa_dict dict = SPA_DICT_INIT(items, 1);
    pw_stream_update_properties(node_->stream, &dict);
}

// The stream, the registry and the connection go; their listeners are cut first.
void PipeWireStream::Drop() {
    if (node_) {
        spa_hook_remove(&node_->listener);
        pw_stream_destroy(node_->stream);
        node_.reset();
    }
    if (registry_) {
        spa_hook_remove(&registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        registry_ = nullptr;
    }
    if (core_) {
        spa_hook_remove(&coreListener_);
        pw_core_disconnect(core_);
        core_ = nullptr;
    }
}

void PipeWireStream::Lose(const std::string& why) {
    const Phase was = phase_;
    if (was == Phase::Lost || was == Phase::Failed || was == Phase::Stopped) return;
    if (was == Phase::Connecting && !reconnecting_) {
        // The first connection: Start reports it (and drops what was made).
        error_ = why;
        phase_ = Phase::Failed;
        pw_thread_loop_signal(loop_, false);
        return;
    }
    phase_ = Phase::Lost;
    if (was == Phase::Playing) ReportServer(false, why);
    // What was made goes at the timer, outside of the callback that tells the loss.
    Schedule(std::chrono::nanoseconds(0));
}

void PipeWireStream::Schedule(std::chrono::nanoseconds after) {
    timespec value = After(after);
    pw_loop_update_timer(pw_thread_loop_get_loop(loop_), timer_, &value, nullptr, false);
}

// While the daemon is away: the source's time moves on as if it played, so notes end and
// sustained ones go on, and nothing stale bursts out when the daemon is back; now and then the
// stream tries to connect again.
void PipeWireStream::Tick() {
    if (phase_ != Phase::Lost) return;
    Drop();
    if (!gate_.Asleep()) {
        const int frames = static_cast<int>(rate_ * kVoidTick.count() / 1000);
        scratch_.resize(static_cast<size_t>(frames) * kChannels);
        const uint64_t ticket = gate_.Ticket();
        const bool sounding = source_->Render(scratch_.data(), scratch_.data() + 1, 2, frames);
        gate_.Rendered(ticket, sounding, frames);
    }
    if (Clock::now() - lastAttempt_ >= kRetryEvery) {
        Connect(true);
        if (phase_ != Phase::Lost) return;
    }
    Schedule(gate_.Asleep() ? std::chrono::nanoseconds(kRetryEvery) : kVoidTick);
}

// What the realtime thread asked for: to go inactive, or a longer latency.
void PipeWireStream::OnEvent() {
    if (phase_ != Phase::Playing) return;
    if (wantsInactive_.exchange(false) && gate_.Asleep()) Activate(false);
    const int shortages = shortages_.exchange(0);
    if (shortages == 0 || latency_ * 2 > kPipeWireMostLatency) return;
    const auto now = Clock::now();
    if (now - grewAt_ < kGrowthSettles) return;
    grewAt_ = now;
    latency_ = latency_ * 2;
    SetLatency();
    qCWarning(lcSynth,
              "the synthesizer's sound came late (the machine is busy): its PipeWire stream asks "
              "for %.1f ms of latency from now on",
              1000.0 * latency_ / rate_);
}

void PipeWireStream::Process(Node& node) {
    renderThread_.store(CurrentThreadId(), std::memory_order_relaxed);
    pw_buffer* buffer = pw_stream_dequeue_buffer(node.stream);
    if (!buffer) return;
    spa_data& data = buffer->buffer->datas[0];
    if (!data.data) {
        pw_stream_queue_buffer(node.stream, buffer);
        return;
    }
    uint32_t frames = data.maxsize / kFrameBytes;
    frames = std::min<uint32_t>(frames, buffer->requested ? static_cast<uint32_t>(buffer->requested)
                                                          : static_cast<uint32_t>(latency_.load()));
    auto* out = static_cast<float*>(data.data);
    if (gate_.Asleep()) {
        std::fill(out, out + frames * kChannels, 0.0f);
        lastTicks_ = 0;
    } else {
        if (CameLate(node, frames)) {
            shortages_.fetch_add(1);
            pw_loop_signal_event(pw_thread_loop_get_loop(loop_), event_);
        }
        const uint64_t ticket = gate_.Ticket();
        const bool sounding = source_->Render(out, out + 1, kChannels, static_cast<int>(frames));
        if (gate_.Rendered(ticket, sounding, static_cast<int>(frames))) {
            wantsInactive_ = true;
            pw_loop_signal_event(pw_thread_loop_get_loop(loop_), event_);
        }
    }
    data.chunk->offset = 0;
    data.chunk->stride = kFrameBytes;
    data.chunk->size = frames * kFrameBytes;
    pw_stream_queue_buffer(node.stream, buffer);
}

// A cycle that the graph ran without this stream's sound (the clock moved on by more than the
// last cycle), or one that this render began past its middle: the sound came too late, or
// nearly, so the stream needs more time.
bool PipeWireStream::CameLate(Node& node, uint32_t frames) {
    pw_time time{};
    if (pw_stream_get_time_n(node.stream, &time, sizeof time) != 0 || time.rate.num == 0 ||
        time.rate.denom == 0)
        return false;
    if (resync_.exchange(false)) lastTicks_ = 0;
    const double ticksPerFrame = double(time.rate.denom) / (double(time.rate.num) * rate_.load());
    const bool skipped =
        lastTicks_ != 0 && double(time.ticks - lastTicks_) > 1.5 * lastFrames_ * ticksPerFrame;
    const bool first = lastTicks_ == 0;
    lastTicks_ = time.ticks;
    lastFrames_ = frames;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double since = double(now.tv_sec) * 1e9 + double(now.tv_nsec) - double(time.now);
    const double cycle = 1e9 * frames / rate_.load();
    return skipped || (!first && since > cycle / 2);
}

void PipeWireStream::OnCoreDone(void* data, uint32_t id, int seq) {
    auto* self = static_cast<PipeWireStream*>(data);
    if (id != PW_ID_CORE || seq != self->syncSeq_ || self->phase_ != Phase::Connecting ||
        self->node_)
        return;
    // Every global has been told: the registry is not needed any more.
    if (self->registry_) {
        spa_hook_remove(&self->registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(self->registry_));
        self->registry_ = nullptr;
    }
    if (self->sinks_ == 0) {
        self->Lose("PipeWire has no sound output");
        return;
    }
    self->OpenStream();
}

void PipeWireStream::OnCoreError(void* data, uint32_t id, int, int res, const char* message) {
    auto* self = static_cast<PipeWireStream*>(data);
    // Errors about other objects (a stream's) come through their own state.
    if (id != PW_ID_CORE) return;
    std::string why = message && *message ? message : std::strerror(-res);
    if (res == -EPIPE) why = "the PipeWire daemon went away";
    self->Lose(why);
}

void PipeWireStream::OnGlobal(void* data, uint32_t, uint32_t, const char* type, uint32_t,
                              const spa_dict* props) {
    auto* self = static_cast<PipeWireStream*>(data);
    if (!props || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
    const char* kind = spa_dict_lookup(props, PW_KEY_MEDIA_CLASS);
    if (kind && (std::strcmp(kind, "Audio/Sink") == 0 || std::strcmp(kind, "Audio/Duplex") == 0))
        ++self->sinks_;
}

void PipeWireStream::OnStreamState(void* data, pw_stream_state, pw_stream_state state,
                                   const char* error) {
    auto& node = *static_cast<Node*>(data);
    PipeWireStream* self = node.self;
    switch (state) {
        case PW_STREAM_STATE_ERROR:
            self->Lose(error && *error ? error : "the PipeWire stream failed");
            break;
        case PW_STREAM_STATE_UNCONNECTED:
            self->Lose("the PipeWire daemon closed the stream");
            break;
        case PW_STREAM_STATE_PAUSED:
        case PW_STREAM_STATE_STREAMING:
            if (self->reconnecting_ || node.formatKnown) self->Ready();
            break;
        default:
            break;
    }
}

void PipeWireStream::OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    auto& node = *static_cast<Node*>(data);
    PipeWireStream* self = node.self;
    if (id != SPA_PARAM_Format || !param) return;
    spa_audio_info_raw info{};
    if (spa_format_audio_raw_parse(param, &info) < 0 || info.rate == 0) return;
    node.formatKnown = true;
    if (self->rate_ == 0) {
        // The graph's rate: from now on asked for by name, so that the stream stays at it.
        self->rate_ = info.rate;
        self->gate_.SetSleepAfter(static_cast<int>(self->settings_.sleepAfterSeconds * info.rate));
        uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[] = {self->Format(builder)};
        pw_stream_update_params(node.stream, params, 1);
        self->SetLatency();
    }
    self->Ready();
}

void PipeWireStream::OnProcess(void* data) {
    auto& node = *static_cast<Node*>(data);
    node.self->Process(node);
}

}  // namespace

std::unique_ptr<AudioStream> MakePipeWireStream(const StreamSettings& settings) {
    return std::make_unique<PipeWireStream>(settings);
}

}  // namespace vornic::audio
