#include "platform/audio/JackStream.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/jack/JackClient.h"

namespace vornic::audio {

namespace {

// How long a start waits for the JACK thread to register the ports: a server that keeps it
// waiting longer does not answer.
constexpr auto kRegisterTimeout = std::chrono::seconds(5);

// The two ports, registered and let go on the JACK thread; the process callback reads them.
struct Ports {
    jack_port_t* left = nullptr;
    jack_port_t* right = nullptr;
    std::mutex mutex;  // the start's wait for the JACK thread; never the process callback's
    std::condition_variable done;
    bool registered = false;
    bool abandoned = false;  // the start stopped waiting: the JACK thread lets them go again
    std::string problem;
};

void Unregister(jack::JackClient& client, Ports& ports) {
    client.UnregisterPort(ports.left);
    client.UnregisterPort(ports.right);
    ports.left = ports.right = nullptr;
}

// The JACK thread: out_L to the first playback port, out_R to the second (or the first, when
// there is one).
void ConnectToPlayback(jack::JackClient& client, const Ports& ports) {
    jack_client_t* handle = client.Handle();
    const char** playback = jack_get_ports(handle, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsPhysical | JackPortIsInput);
    if (!playback) return;
    if (playback[0]) {
        jack_connect(handle, jack_port_name(ports.left), playback[0]);
        jack_connect(handle, jack_port_name(ports.right), playback[1] ? playback[1] : playback[0]);
    }
    jack_free(static_cast<void*>(playback));
}

class JackStream final : public AudioStream, private jack::JackClient::Processor {
  public:
    // The gate counts in frames: 0.05 seconds at 48000 Hz make 2400.
    explicit JackStream(const StreamSettings& settings)
        : settings_(settings),
          gate_(static_cast<int>(settings.sleepAfterSeconds * settings.sampleRate)) {}
    ~JackStream() override { Stop(); }

    // The synthesizer's thread: it may wait for the server, the window's never does.
    bool Start(RenderSource& source, std::string& problem) override {
        if (client_) {
            problem = "it plays already";
            return false;
        }
        auto client = jack::JackClient::Acquire();
        if (!client) {
            problem = "no JACK server answers";
            return false;
        }
        // The synthesizer renders at its own rate: another one would play every note off pitch.
        if (client->SampleRate() != static_cast<jack_nframes_t>(settings_.sampleRate)) {
            problem = "the JACK server runs at " + std::to_string(client->SampleRate()) +
                      " Hz, the synthesizer at " +
                      std::to_string(static_cast<int>(settings_.sampleRate)) +
                      " Hz (set its SampleRate to the server's)";
            return false;
        }
        auto ports = std::make_shared<Ports>();
        jack::Post([ports, client](jack::JackClient* current) {
            std::lock_guard lock(ports->mutex);
            if (current != client.get() || !current->Alive()) {
                ports->problem = "no JACK server answers";
            } else {
                const unsigned long flags = JackPortIsOutput | JackPortIsTerminal;
                ports->left = current->RegisterPort(kJackLeftPort, JACK_DEFAULT_AUDIO_TYPE, flags);
                ports->right =
                    current->RegisterPort(kJackRightPort, JACK_DEFAULT_AUDIO_TYPE, flags);
                if (!ports->left || !ports->right) {
                    ports->problem = "the JACK server refused the ports " + current->Name() + ":" +
                                     kJackLeftPort + " and " + kJackRightPort;
                    Unregister(*current, *ports);
                } else if (ports->abandoned) {
                    Unregister(*current, *ports);
                } else {
                    ConnectToPlayback(*current, *ports);
                }
            }
            ports->registered = true;
            ports->done.notify_all();
        });
        {
            std::unique_lock lock(ports->mutex);
            if (!ports->done.wait_for(lock, kRegisterTimeout, [&] { return ports->registered; })) {
                ports->abandoned = true;
                problem = "the JACK server does not answer";
                return false;
            }
            if (!ports->left) {
                problem = ports->problem;
                return false;
            }
        }
        source_ = &source;
        gate_.Sleep();
        // The loss goes to whoever holds the stream, even once the stream itself is gone: the
        // listener keeps a copy of the handler, never the stream.
        stopListener_ = client->WhenServerStops([lost = Loss()] {
            if (lost) lost("the JACK server stopped");
        });
        ports_ = ports;
        if (!client->Attach(*this)) {
            problem = "the JACK client has no room for more ports";
            client->Forget(stopListener_);
            LetGo(client);
            return false;
        }
        client_ = std::move(client);
        return true;
    }

    // Any thread: the ports go on the JACK thread.
    void Stop() override {
        if (!client_) return;
        client_->Forget(stopListener_);
        client_->Detach(*this);
        LetGo(std::move(client_));
    }

    void Wake() override {
        if (gate_.Wake()) gate_.Awaken();
    }
    bool Asleep() const override { return gate_.Asleep(); }

  private:
    // JACK's process thread: no lock, no allocation, no log.
    void Process(jack_nframes_t frames, jack_nframes_t) override {
        auto* left = static_cast<float*>(jack_port_get_buffer(ports_->left, frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(ports_->right, frames));
        if (gate_.Asleep()) {
            std::fill_n(left, frames, 0.0f);
            std::fill_n(right, frames, 0.0f);
            return;
        }
        const uint64_t ticket = gate_.Ticket();
        const bool sounding = source_->Render(left, right, 1, static_cast<int>(frames));
        gate_.Rendered(ticket, sounding, static_cast<int>(frames));
    }

    void LetGo(std::shared_ptr<jack::JackClient> client) {
        jack::Post([ports = std::move(ports_), client = std::move(client)](jack::JackClient*) {
            Unregister(*client, *ports);
        });
        ports_.reset();
    }

    const StreamSettings settings_;
    IdleGate gate_;
    RenderSource* source_ = nullptr;
    std::shared_ptr<jack::JackClient> client_;
    std::shared_ptr<Ports> ports_;
    int stopListener_ = 0;
};

}  // namespace

std::unique_ptr<AudioStream> MakeJackStream(const StreamSettings& settings) {
    return std::make_unique<JackStream>(settings);
}

}  // namespace vornic::audio
