/*
 * Feeds a JACK client from a sound source that is asked for each period. Start sets the ports,
 * source and gate before it attaches the stream, because JACK's thread may call Process from then
 * on and Process reads all of them. Wake touches only the gate, through which the caller and
 * JACK's thread agree whether to render. Stop goes the other way round: it detaches first and
 * releases the ports afterwards.
 */
#include "platform/audio/JackStream.h"

#include <algorithm>

#include "platform/jack/JackClient.h"

namespace vornic::audio {

namespace {

class JackStream final : public AudioStream, private jack::JackClient::Processor {
  public:
    // The gate counts in frames: 0.05 seconds at 48000 Hz make 2400.
    explicit JackStream(const StreamSettings& settings)
        : settings_(settings),
          gate_(static_cast<int>(settings.sleepAfterSeconds * settings.sampleRate)) {}
    ~JackStream() override { Stop(); }

    // When it fails part-way, the ports and the listener taken so far are given back and client_
    // stays null, so Start can be tried again.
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
        jack_client_t* handle = client->Handle();
        left_ = jack_port_register(handle, kJackLeftPort, JACK_DEFAULT_AUDIO_TYPE,
                                   JackPortIsOutput | JackPortIsTerminal, 0);
        right_ = jack_port_register(handle, kJackRightPort, JACK_DEFAULT_AUDIO_TYPE,
                                    JackPortIsOutput | JackPortIsTerminal, 0);
        // jack_port_register returns null when it fails. One side may have succeeded, so
        // Unregister tests each port separately.
        if (!left_ || !right_) {
            problem = "the JACK server refused the ports " + client->Name() + ":" + kJackLeftPort +
                      " and " + kJackRightPort;
            Unregister(handle);
            return false;
        }
        source_ = &source;
        gate_.Sleep();
        // The loss goes to whoever holds the stream, even once the stream itself is gone: the
        // listener keeps a copy of the handler, never the stream.
        stopListener_ = client->WhenServerStops([lost = Loss()] {
            if (lost) lost("the JACK server stopped");
        });
        if (!client->Attach(*this)) {
            problem = "the JACK client has no room for more ports";
            client->Forget(stopListener_);
            Unregister(handle);
            return false;
        }
        // Only a complete start sets client_, which Start and Stop take as the sign that the
        // stream is running.
        client_ = std::move(client);
        ConnectToPlayback();
        return true;
    }

    void Stop() override {
        if (!client_) return;
        client_->Forget(stopListener_);
        // Process uses both ports, so it must be detached before they are unregistered.
        client_->Detach(*this);
        // A client whose server stopped has no ports to give back.
        if (client_->Alive()) Unregister(client_->Handle());
        // Unregister clears these too, but it is skipped when the server is gone.
        left_ = right_ = nullptr;
        client_.reset();
    }

    void Wake() override {
        if (gate_.Wake()) gate_.Awaken();
    }
    bool Asleep() const override { return gate_.Asleep(); }

  private:
    // JACK's process thread: no lock, no allocation, no log.
    void Process(jack_nframes_t frames) override {
        auto* left = static_cast<float*>(jack_port_get_buffer(left_, frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(right_, frames));
        if (gate_.Asleep()) {
            // JACK does not clear port buffers, so silence has to be written out.
            std::fill_n(left, frames, 0.0f);
            std::fill_n(right, frames, 0.0f);
            return;
        }
        const uint64_t ticket = gate_.Ticket();
        // Stride 1: each JACK port has a buffer of its own, so the samples are not interleaved.
        const bool sounding = source_->Render(left, right, 1, static_cast<int>(frames));
        gate_.Rendered(ticket, sounding, static_cast<int>(frames));
    }

    // out_L to the first playback port, out_R to the second (or the first, when there is one).
    void ConnectToPlayback() {
        jack_client_t* handle = client_->Handle();
        // The list ends with a null entry, so with a single port playback[1] is null and both
        // sides go to playback[0]. With no ports at all Start still succeeds, unconnected.
        const char** playback = jack_get_ports(handle, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                               JackPortIsPhysical | JackPortIsInput);
        if (!playback) return;
        if (playback[0]) {
            jack_connect(handle, jack_port_name(left_), playback[0]);
            jack_connect(handle, jack_port_name(right_), playback[1] ? playback[1] : playback[0]);
        }
        jack_free(static_cast<void*>(playback));
    }

    void Unregister(jack_client_t* handle) {
        if (left_) jack_port_unregister(handle, left_);
        if (right_) jack_port_unregister(handle, right_);
        left_ = right_ = nullptr;
    }

    const StreamSettings settings_;
    IdleGate gate_;
    RenderSource* source_ = nullptr;
    std::shared_ptr<jack::JackClient> client_;
    jack_port_t* left_ = nullptr;
    jack_port_t* right_ = nullptr;
    int stopListener_ = 0;
};

}  // namespace

std::unique_ptr<AudioStream> MakeJackStream(const StreamSettings& settings) {
    return std::make_unique<JackStream>(settings);
}

}  // namespace vornic::audio
