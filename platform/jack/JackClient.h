#pragma once
// The program's one client of a JACK server, "vornic", for the whole run. The JACK thread opens
// it once a server answers and keeps it for as long as that server runs, so Vornic comes into
// the graph once and stays, however often the device lists are looked at; when the server
// stops the client goes with it, and once a server answers again the JACK thread opens a new
// one. Everything that speaks JACK shares it: the MIDI output and input ports and the
// synthesizer's audio ports.
//
// Threads. Any call into libjack can wait on the server for as long as it hangs (a jackd sent
// SIGSTOP). Those that ask the server something (opening and closing the client, registering
// ports, connecting them) run on the JACK thread, or on the synthesizer's own, never on the
// window's: the window's thread reads what the JACK thread found (State, MidiPorts), hands it
// work (Post), and talks to the process callback through SpscQueue or atomics. Whatever the
// server tells (it stopped, connections changed) reaches the listeners on the application's
// main thread (the window's). Each user's real-time part is a Processor that JACK's process
// thread runs once a period, with the frame that period began at, read once for all of them;
// it must not lock, allocate or log.
//
// Connections. What Vornic's own ports are connected to is remembered for the run, by port
// name, and made again whenever both ends are there: when the port is registered again (the
// output chosen again, a new server), and when the other program's port comes back. A
// connection the user removes is forgotten; one that goes because the other program (or our
// own port, or the server) went is not.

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
#include <vector>

class QObject;

namespace vornic::jack {

// libjack's own lines (a server that cannot be reached, a client that was kicked out) go to the
// "vornic.midi" category as information, instead of standard error: the caller says what failed.
void RouteJackLog();

// How the JACK server looks from here, as the JACK thread found it last.
enum class ServerState {
    None,          // no server runs, or none lets Vornic's client in
    Running,       // the client is in and the server answers
    NotAnswering,  // a server is there but has not answered for a while (stopped, hung)
};
// A server that keeps a call waiting, or runs no period, for this long does not answer.
inline constexpr std::chrono::milliseconds kAnswerTimeout{500};

class JackClient;

// The JACK thread starts with the first call of any of these. None of them waits on the server.
ServerState State();
inline bool ServerRunning() {
    return State() == ServerState::Running;
}
// Waits until the JACK thread's first look at the server has ended, up to `timeout`: true when
// it has (a client is in, or no server is there to let it in). For the start, before the device
// list is first read.
bool WaitForFirstLook(std::chrono::milliseconds timeout);
// Asks the JACK thread to look at the server and its ports now rather than at its next round.
void LookAgain();
// Runs `work` on the JACK thread after everything posted before it, with the client of the run
// at that moment (null when there is none).
void Post(std::function<void(JackClient* client)> work);
// Waits until everything posted so far has run, up to `timeout`.
bool Settle(std::chrono::milliseconds timeout);
// The program's end: what was posted runs (what a closing output sent goes out), then the client
// leaves the server, within `timeout` (a server that hangs is left as it is). A client that just
// vanished would hold a synchronous server's periods up until it gave up on it.
void Leave(std::chrono::milliseconds timeout);
// Runs `work` on the application's main thread, soon.
void OnMainThread(std::function<void()> work);
// Whether a client is open, in or out of its server: one whose server stopped is closed once
// every device has let go of it (tests wait for that before another server starts).
bool ClientOpen();

// The MIDI ports of the other programs on the server, by full name, as the JACK thread saw them
// last: those that take MIDI (a synthesizer's input) and those that play it (a keyboard's output).
struct MidiPortList {
    std::vector<std::string> sinks;
    std::vector<std::string> sources;
};
MidiPortList MidiPorts();

// The connections remembered for one of Vornic's ports (its short name, "midi_out"), full names
// of the other ends, in the order they were made.
std::vector<std::string> Remembered(const std::string& ownPort);
// Replaces them (the settings of an earlier run); made at once where both ends are there.
void Remember(const std::string& ownPort, std::vector<std::string> others);
// One more (the command line's): made at once where both ends are there; a port that is not
// there, or that cannot be connected to this one, leaves one line.
void Connect(const std::string& ownPort, const std::string& other);
// The user's own: made, or removed and forgotten (a menu).
void Disconnect(const std::string& ownPort, const std::string& other);
// The full names of the ports connected to one of Vornic's ports now.
std::vector<std::string> ConnectedTo(const std::string& ownPort);
// Called on the main thread after the remembered connections changed.
void WhenRememberedChange(std::function<void()> listener);

class JackClient {
  public:
    // The name the client asks for; a second Vornic on the same server gets "vornic-01".
    static constexpr const char* kName = "vornic";

    // Runs in the process callback, once a period, for as long as it is attached.
    class Processor {
      public:
        virtual ~Processor() = default;
        // `periodStart`: the frame the period began at (jack_last_frame_time, read once).
        virtual void Process(jack_nframes_t frames, jack_nframes_t periodStart) = 0;
    };

    // The client of the run while its server runs; null when there is none. Never waits.
    static std::shared_ptr<JackClient> Acquire();
    ~JackClient();
    JackClient(const JackClient&) = delete;
    JackClient& operator=(const JackClient&) = delete;

    jack_client_t* Handle() const { return client_; }
    const std::string& Name() const { return name_; }
    // False once the server stopped (or threw the client out): ports and times mean nothing then.
    bool Alive() const { return alive_.load(std::memory_order_acquire); }
    jack_nframes_t SampleRate() const { return sampleRate_.load(std::memory_order_relaxed); }
    jack_nframes_t BufferSize() const { return bufferSize_.load(std::memory_order_relaxed); }

    // False when every place is taken. Detach returns only once the process callback no longer
    // runs `processor`, so it can be destroyed right after.
    bool Attach(Processor& processor);
    void Detach(Processor& processor);

    // The JACK thread (or the synthesizer's) only: one of Vornic's ports, registered and made
    // known, then connected to what is remembered for it; null when the server refuses it (one
    // line says so). Unregistering forgets it first, so the connections that go with it stay
    // remembered.
    jack_port_t* RegisterPort(const std::string& shortName, const char* type, unsigned long flags);
    void UnregisterPort(jack_port_t* port);
    // The JACK thread only: one of Vornic's registered ports connected to (or from, as their
    // directions say) another program's port; `tell`: one that is not there says so.
    void ConnectOwn(const std::string& shortName, const std::string& other, bool tell);
    void DisconnectOwn(const std::string& shortName, const std::string& other);
    // One of Vornic's registered ports by its short name; null when it is not registered.
    jack_port_t* OwnPort(const std::string& shortName) const;

    // The frame time a message sent now is stamped with: the server's estimate of the current
    // frame, or, while an incoming event is handed on (EventTime), that event's own frame, so a
    // message played in answer to it keeps its place in the period. The window's thread.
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
    // A connection of one of Vornic's ports (its full name) to another (full name) was made or
    // removed.
    using ConnectionListener =
        std::function<void(const std::string& own, const std::string& other, bool made)>;
    int WhenConnectionsChange(ConnectionListener listener);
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
    // When the process callback last ran (the steady clock), or when the client was activated.
    std::chrono::steady_clock::time_point LastPeriod() const;

    // Whether the process callback is running on the calling thread (tests of its rules).
    static bool InProcessCallback();

  private:
    friend class JackThread;
    JackClient(jack_client_t* client);
    static int OnProcess(jack_nframes_t frames, void* self);
    static int OnBufferSize(jack_nframes_t frames, void* self);
    static void OnShutdown(jack_status_t code, const char* reason, void* self);
    static void OnConnect(jack_port_id_t a, jack_port_id_t b, int made, void* self);
    static void OnRegistration(jack_port_id_t port, int registered, void* self);
    void ServerStopped(const std::string& reason);
    // Closes the client (the end of the process, or of the object).
    void Leave();
    // The short name of one of Vornic's registered ports; empty for any other port.
    std::string OwnShortName(jack_port_t* port) const;
    template <typename Listeners, typename... Args>
    void Tell(Listeners& listeners, const Args&... args);

    jack_client_t* client_;
    std::string name_;
    std::atomic<bool> alive_{true};
    std::atomic<bool> closed_{false};
    std::atomic<jack_nframes_t> sampleRate_{0};
    std::atomic<jack_nframes_t> bufferSize_{0};
    // The processors, in the order they run. A place is emptied before its processor goes.
    std::array<std::atomic<Processor*>, 4> processors_{};
    std::atomic<bool> inProcess_{false};
    std::atomic<uint64_t> periods_{0};
    std::atomic<int64_t> worstNs_{0};
    std::atomic<int64_t> totalNs_{0};
    std::atomic<uint64_t> overBudget_{0};
    std::atomic<int64_t> budgetNs_{0};  // 5 % of the period
    std::atomic<int64_t> lastPeriodNs_{0};
    std::optional<jack_nframes_t> eventTime_;  // the window's thread only
    // Vornic's registered ports, by short name.
    mutable std::mutex portsMutex_;
    std::map<std::string, jack_port_t*> ports_;
    // Guards the listeners.
    mutable std::mutex listenersMutex_;
    int nextListener_ = 1;
    std::map<int, std::function<void()>> stopListeners_;
    std::map<int, ConnectionListener> connectListeners_;
    std::weak_ptr<JackClient> self_;
};

}  // namespace vornic::jack
