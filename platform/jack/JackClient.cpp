#include "platform/jack/JackClient.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/logging/Log.h"

namespace vornic::jack {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The process callback only reads and writes these: none may hide a lock.
static_assert(std::atomic<JackClient::Processor*>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void JackInfo(const char* text) {
    qCInfo(lcMidi, "JACK: %s", text);
}

// What one look at the server found, and when.
struct ServerAnswer {
    Clock::time_point at;
    bool running = false;
    bool known = false;
};

ServerAnswer& LastAnswer() {
    static ServerAnswer answer;
    return answer;
}

// Guards the two above and the opening of the client: the synthesizer's thread and the
// window's may both want it.
std::mutex& ClientMutex() {
    static std::mutex mutex;
    return mutex;
}

std::weak_ptr<JackClient>& Current() {
    static std::weak_ptr<JackClient> current;
    return current;
}

bool IsSocket(const fs::path& p) {
    std::error_code ec;
    return fs::is_socket(p, ec);
}

bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Whether a JACK server may be there to answer. Opening a client only to hear that no server
// runs costs tens of milliseconds (libjack loads its metadata store first), and the device
// lists are looked at on every start; the places the servers listen at cost nothing to look at.
bool ServerMayRun() {
    const char* env = std::getenv("JACK_DEFAULT_SERVER");
    const std::string name = env && *env ? env : "default";
    const std::string uid = std::to_string(getuid());
    // PipeWire's libjack speaks to PipeWire, wherever that listens.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&jack_client_open), &info) && info.dli_fname &&
        std::strstr(info.dli_fname, "pipewire"))
        return true;
    // jackd (JACK 2): a socket "jack_NAME_UID_0" in /dev/shm, or in /tmp where there is none;
    // another number than the uid where the server lets other users in.
    const std::string prefix = "jack_" + name + "_";
    std::error_code ec;
    for (fs::directory_iterator it("/dev/shm", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.starts_with(prefix) && file.ends_with("_0") && IsSocket(it->path())) return true;
    }
    if (IsSocket("/tmp/" + prefix + uid + "_0")) return true;
    // JACK 1: a folder per user and server.
    return IsFolder("/dev/shm/jack-" + uid + "/" + name) ||
           IsFolder("/tmp/jack-" + uid + "/" + name);
}

bool AskServer() {
    if (!ServerMayRun()) return false;
    RouteJackLog();
    jack_status_t status{};
    jack_client_t* probe = jack_client_open(JackClient::kName, JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
}

int64_t Nanoseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

}  // namespace

void RouteJackLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&JackInfo);
        jack_set_info_function(&JackInfo);
    });
}

bool ServerRunning() {
    std::lock_guard lock(ClientMutex());
    if (auto client = Current().lock(); client && client->Alive()) return true;
    ServerAnswer& last = LastAnswer();
    const auto now = Clock::now();
    if (!last.known || now - last.at > std::chrono::seconds(1)) {
        last.running = AskServer();
        last.at = now;
        last.known = true;
    }
    return last.running;
}

std::shared_ptr<JackClient> JackClient::Acquire() {
    std::lock_guard lock(ClientMutex());
    if (auto client = Current().lock(); client && client->Alive()) return client;
    if (!ServerMayRun()) return nullptr;
    RouteJackLog();
    jack_status_t status{};
    jack_client_t* handle = jack_client_open(kName, JackNoStartServer, &status);
    if (!handle) {
        qCInfo(lcMidi, "no JACK server answers (status 0x%x)", static_cast<unsigned>(status));
        LastAnswer() = {Clock::now(), false, true};
        return nullptr;
    }
    std::shared_ptr<JackClient> client(new JackClient(handle));
    client->self_ = client;
    if (const int err = jack_activate(handle); err != 0) {
        qCWarning(lcMidi, "the JACK server did not activate the client \"%s\" (%d)",
                  client->Name().c_str(), err);
        return nullptr;
    }
    qCInfo(lcMidi, "JACK client \"%s\": %u frames a period at %u Hz", client->Name().c_str(),
           client->BufferSize(), client->SampleRate());
    Current() = client;
    LastAnswer() = {Clock::now(), true, true};
    return client;
}

JackClient::JackClient(jack_client_t* client) : client_(client), context_(new QObject) {
    if (auto* app = QCoreApplication::instance()) context_->moveToThread(app->thread());
    budgetNs_ = static_cast<int64_t>(0.05e9 * jack_get_buffer_size(client_) /
                                     std::max<jack_nframes_t>(jack_get_sample_rate(client_), 1));
    jack_set_process_callback(client_, &JackClient::OnProcess, this);
    jack_on_info_shutdown(client_, &JackClient::OnShutdown, this);
    jack_set_port_connect_callback(client_, &JackClient::OnConnect, this);
}

JackClient::~JackClient() {
    // The server's threads call into this object until the client is closed; news they posted
    // and that was not delivered yet finds no client any more (see self_).
    jack_client_close(client_);
    context_->deleteLater();
}

std::string JackClient::Name() const {
    const char* name = jack_get_client_name(client_);
    return name ? name : "";
}

jack_nframes_t JackClient::SampleRate() const {
    return jack_get_sample_rate(client_);
}

jack_nframes_t JackClient::BufferSize() const {
    return jack_get_buffer_size(client_);
}

bool JackClient::Attach(Processor& processor) {
    for (auto& place : processors_) {
        Processor* empty = nullptr;
        if (place.compare_exchange_strong(empty, &processor)) return true;
    }
    return false;
}

void JackClient::Detach(Processor& processor) {
    for (auto& place : processors_) {
        Processor* attached = &processor;
        place.compare_exchange_strong(attached, nullptr);
    }
    // A period that began before the place was emptied may still run it: wait for its end.
    // It is short (the process callback never blocks), and never begins again once the
    // server stopped.
    while (inProcess_.load()) std::this_thread::yield();
}

// Each listener that is still there when its turn comes: one may forget another (a device that
// closes), or itself.
template <typename Listeners, typename... Args>
void JackClient::Tell(Listeners& listeners, Args... args) {
    std::vector<int> ids;
    {
        std::lock_guard lock(listenersMutex_);
        for (const auto& entry : listeners) ids.push_back(entry.first);
    }
    for (int id : ids) {
        typename Listeners::mapped_type listener;  // a copy: the call may forget it
        {
            std::lock_guard lock(listenersMutex_);
            auto it = listeners.find(id);
            if (it == listeners.end()) continue;
            listener = it->second;
        }
        listener(args...);
    }
}

int JackClient::OnProcess(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    const auto start = Clock::now();
    self->inProcess_.store(true);
    for (auto& place : self->processors_)
        if (Processor* processor = place.load()) processor->Process(frames);
    self->inProcess_.store(false);
    const int64_t took = Nanoseconds(Clock::now() - start);
    if (took > self->worstNs_.load(std::memory_order_relaxed))
        self->worstNs_.store(took, std::memory_order_relaxed);
    self->totalNs_.fetch_add(took, std::memory_order_relaxed);
    if (took > self->budgetNs_) self->overBudget_.fetch_add(1, std::memory_order_relaxed);
    self->periods_.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackClient::OnShutdown(jack_status_t, const char* reason, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    self->alive_.store(false, std::memory_order_release);
    QMetaObject::invokeMethod(
        self->context_,
        [weak = self->self_, why = std::string(reason ? reason : "")] {
            if (auto client = weak.lock()) client->ServerStopped(why);
        },
        Qt::QueuedConnection);
}

void JackClient::OnConnect(jack_port_id_t a, jack_port_id_t b, int made, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    QMetaObject::invokeMethod(
        self->context_,
        [weak = self->self_, a, b, made] {
            if (auto client = weak.lock()) client->Tell(client->connectListeners_, a, b, made != 0);
        },
        Qt::QueuedConnection);
}

void JackClient::ServerStopped(const std::string& reason) {
    {
        std::lock_guard lock(ClientMutex());
        LastAnswer().known = false;
    }
    // The one line for it: the ports that went with the server say nothing more.
    qCWarning(lcMidi, "the JACK server stopped (%s): Vornic's JACK ports are gone",
              reason.empty() ? "no reason given" : reason.c_str());
    Tell(stopListeners_);
}

jack_nframes_t JackClient::Now() const {
    return eventTime_ ? *eventTime_ : jack_frame_time(client_);
}

JackClient::EventTime::EventTime(JackClient& client, jack_nframes_t time)
    : client_(client), outer_(client.eventTime_) {
    client_.eventTime_ = time;
}

JackClient::EventTime::~EventTime() {
    client_.eventTime_ = outer_;
}

int JackClient::WhenServerStops(std::function<void()> listener) {
    std::lock_guard lock(listenersMutex_);
    stopListeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

int JackClient::WhenConnectionsChange(
    std::function<void(jack_port_id_t, jack_port_id_t, bool)> listener) {
    std::lock_guard lock(listenersMutex_);
    connectListeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void JackClient::Forget(int listenerId) {
    std::lock_guard lock(listenersMutex_);
    stopListeners_.erase(listenerId);
    connectListeners_.erase(listenerId);
}

JackClient::ProcessTimes JackClient::Times() const {
    return {periods_.load(std::memory_order_acquire),
            std::chrono::nanoseconds(worstNs_.load(std::memory_order_relaxed)),
            std::chrono::nanoseconds(totalNs_.load(std::memory_order_relaxed)),
            overBudget_.load(std::memory_order_relaxed)};
}

void JackClient::ResetTimes() {
    worstNs_.store(0, std::memory_order_relaxed);
    totalNs_.store(0, std::memory_order_relaxed);
    overBudget_.store(0, std::memory_order_relaxed);
}

}  // namespace vornic::jack
