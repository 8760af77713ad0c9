#pragma once
// The part of a JACK MIDI device that outlives the device by a moment: the process callback runs
// it, and the JACK thread registers its port after the device opened and lets it go after the
// device closed, so neither waits on the server.

#include <jack/jack.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/jack/JackClient.h"

namespace vornic::midi {

class JackPortPart : public jack::JackClient::Processor {
  public:
    explicit JackPortPart(std::shared_ptr<jack::JackClient> c) : client(std::move(c)) {}

    // Registers `part`'s port on the JACK thread (unless the server went meanwhile), then calls
    // `registered` on the main thread with it and whether it is there, unless the part is gone.
    template <typename Part>
    static void Register(const std::shared_ptr<Part>& part, const char* shortName,
                         unsigned long flags,
                         std::function<void(const std::shared_ptr<Part>&, bool ok)> registered) {
        jack::Post([part, shortName, flags, registered](jack::JackClient* current) {
            jack_port_t* own = current == part->client.get() && current->Alive()
                                   ? current->RegisterPort(shortName, JACK_DEFAULT_MIDI_TYPE, flags)
                                   : nullptr;
            if (own) part->name = jack_port_name(own);
            part->port.store(own, std::memory_order_release);
            jack::OnMainThread([weak = std::weak_ptr<Part>(part), registered, ok = own != nullptr] {
                if (const auto alive = weak.lock()) registered(alive, ok);
            });
        });
    }
    // The port goes on the JACK thread, once `before` (there) has run; the part with it.
    template <typename Part>
    static void LetGo(std::shared_ptr<Part> part, std::function<void(Part&)> before = {}) {
        jack::Post([part = std::move(part), before](jack::JackClient*) {
            if (before) before(*part);
            part->client->Detach(*part);
            part->client->UnregisterPort(part->port.exchange(nullptr));
        });
    }

    // The port's full name once it is registered; empty otherwise. Kept from the registration:
    // libjack is not asked from the window's thread.
    std::string Name() const { return port.load(std::memory_order_acquire) ? name : std::string(); }

    const std::shared_ptr<jack::JackClient> client;
    std::atomic<jack_port_t*> port{nullptr};
    std::string name;  // set before `port`
};

}  // namespace vornic::midi
