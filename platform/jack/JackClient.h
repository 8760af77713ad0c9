#pragma once
// The program's one client of a JACK server, "vornic", shared by everything that speaks JACK:
// the MIDI output and input ports and the synthesizer's audio ports. It is opened when the
// first of them needs it and closed when the last lets go, so Vornic shows up in the JACK graph
// only while it uses JACK.
//
// Threads. The MIDI ports use the client on the window's thread; the synthesizer's audio ports
// are made and let go on the synthesizer's own thread, so acquiring the client, its listeners
// and the look at the server are safe from any thread. Whatever the JACK server tells (the
// server stopped, connections changed) reaches the listeners on the application's main thread
// (the window's). Each user's real-time part is a Processor that JACK's process thread runs
// once a period; it must not lock, allocate or log, and talks to the other threads through
// SpscQueue or atomics.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QObject;

namespace vornic::jack {

// libjack's own lines (a server that cannot be reached, a client that was kicked out) go to the
// "vornic.midi" category as information, instead of standard error: the caller says what failed.
void RouteJackLog();

// Whether a JACK server answers now. Cheap while none runs: a client is opened to ask only when
// a server's socket is there (or libjack is PipeWire's), and the answer is kept for a second,
// so one look at the device lists asks once.
bool ServerRunning();

class JackClient {
  public:
    // The name the client asks for; a second Vornic on the same server gets "vornic-01".
    static constexpr const char* kName = "vornic";

    // Runs in the process callback, once a period, for as long as it is attached.
    class Processor {
      public:
        virtual ~Processor() = default;
        virtual void Process(jack_nframes_t frames) = 0;
    };

    // The process's client: the one that lives, or a new one when none lives (or the server of
    // the last one stopped). Null when no JACK server answers.
    static std::shared_ptr<JackClient> Acquire();
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    jack_client_t* Handle() const { return client_; }
    std::string Name() const;
    // False once the server stopped (or threw the client out): ports and times mean nothing then.
    bool Alive() const { return alive_.load(std::memory_order_acquire); }
    jack_nframes_t SampleRate() const;
    jack_nframes_t BufferSize() const;

    // False when every place is taken. Detach returns only once the process callback no longer
    // runs `processor`, so it can be destroyed right after.
    bool Attach(Processor& processor);
    void Detach(Processor& processor);

    // The frame time a message sent now is stamped with: the server's estimate of the current
    // frame, or, while an incoming event is handed on (EventTime), that event's own frame, so a
    // message played in answer to it keeps its place in the period.
    jack_nframes_t Now() const;
    class EventTime {
      public:
        EventTime(JackClient& client, jack_nframes_t time);
        ~EventTime();
        EventTime(const EventTime&) = delete;
        EventTime& operator=(const EventTime&) = delete;

      private:
        JackClient& client_;
        std::optional<jack_nframes_t> outer_;
    };

    // Listeners, called on the application's main thread. The id forgets one again; a listener
    // forgotten on another thread may still be running, or about to run, once.
    int WhenServerStops(std::function<void()> listener);
    // A connection between two ports was made or removed.
    int WhenConnectionsChange(std::function<void(jack_port_id_t a, jack_port_id_t b, bool made)>);
    void Forget(int listenerId);

    // How long the process callback took: the periods it ran, its longest run, all its runs
    // together and the runs that took more than 5 % of the period (benchmarks).
    struct ProcessTimes {
        uint64_t periods = 0;
        std::chrono::nanoseconds worst{0};
        std::chrono::nanoseconds total{0};
        uint64_t overBudget = 0;
    };
    ProcessTimes Times() const;
    void ResetTimes();

  private:
    JackClient(jack_client_t* client);
    static int OnProcess(jack_nframes_t frames, void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);
    static void OnConnect(jack_port_id_t a, jack_port_id_t b, int made, void* self);
    void ServerStopped(const std::string& reason);
    template <typename Listeners, typename... Args>
    void Tell(Listeners& listeners, Args... args);

    jack_client_t* client_;
    std::atomic<bool> alive_{true};
    // The processors, in the order they run. A place is emptied before its processor goes.
    std::array<std::atomic<Processor*>, 4> processors_{};
    std::atomic<bool> inProcess_{false};
    std::atomic<uint64_t> periods_{0};
    std::atomic<int64_t> worstNs_{0};
    std::atomic<int64_t> totalNs_{0};
    std::atomic<uint64_t> overBudget_{0};
    int64_t budgetNs_ = 0;  // 5 % of the period, set before the client is activated
    std::optional<jack_nframes_t> eventTime_;  // the window's thread only
    // Guards the listeners.
    mutable std::mutex listenersMutex_;
    int nextListener_ = 1;
    std::map<int, std::function<void()>> stopListeners_;
    std::map<int, std::function<void(jack_port_id_t, jack_port_id_t, bool)>> connectListeners_;
    std::weak_ptr<JackClient> self_;
    // Where the server's news is delivered: the main thread (the opening one without an
    // application).
    QObject* context_;
};

}  // namespace vornic::jack
