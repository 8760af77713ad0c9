#include "platform/jack/JackClient.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <jack/midiport.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <thread>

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
static_assert(std::atomic<jack_nframes_t>::is_always_lock_free);

// How often the JACK thread looks at the server: whether one came or went, and its ports.
constexpr auto kLookEvery = std::chrono::seconds(1);
// After a server's socket was there but nothing let the client in (a server that was killed).
constexpr auto kLookAgainAfterRefusal = std::chrono::seconds(2);
// A connection removed while both ends stay is the user's: it is forgotten once this shows
// that the other end did not go with it (a program that quits removes its connections first).
constexpr auto kRemovalSettles = std::chrono::milliseconds(250);

thread_local bool inProcessCallback = false;

void JackInfo(const char* text) {
    qCInfo(lcMidi, "JACK: %s", text);
}

int64_t Nanoseconds(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

int64_t NowNs() {
    return Nanoseconds(Clock::now().time_since_epoch());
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
// runs costs tens of milliseconds (libjack loads its metadata store first); the places the
// servers listen at cost nothing to look at.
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

// Held while a client is let into a server. libjack binds a socket named after the client
// alone ("/dev/shm/jack_vornic_UID_0"), whatever its server, until the server has connected to
// it: two programs of one user opening clients of the same name at once, even on two servers,
// take each other's socket and one of them does not get in. Every program of Vornic's takes
// this lock around it (waiting no longer than a moment: a lock left by a hung one is passed
// over).
class NameLock {
  public:
    explicit NameLock(const std::string& clientName) {
        const std::string folder = IsFolder("/dev/shm") ? "/dev/shm" : "/tmp";
        const std::string path =
            folder + "/jack_" + clientName + "_" + std::to_string(getuid()) + "_0.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        while (flock(fd_, LOCK_EX | LOCK_NB) != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~NameLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

  private:
    int fd_ = -1;
};

// Where work for the main thread is delivered.
QObject* MainContext() {
    static QObject* context = [] {
        auto* object = new QObject;
        if (auto* app = QCoreApplication::instance()) object->moveToThread(app->thread());
        return object;
    }();
    return context;
}

// The connections of Vornic's ports: those remembered, and those there now, by short name.
struct Memory {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>> remembered;
    std::map<std::string, std::vector<std::string>> connected;
    // Asked for by the command line: the first try says why it did not connect.
    std::vector<std::pair<std::string, std::string>> toTell;
    std::vector<std::function<void()>> listeners;  // the main thread only
};

Memory& Connections() {
    static auto* memory = new Memory;  // for the whole process, threads and all
    return *memory;
}

bool Add(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) != names.end()) return false;
    names.push_back(name);
    return true;
}

bool Remove(std::vector<std::string>& names, const std::string& name) {
    return std::erase(names, name) > 0;
}

void RememberedChanged() {
    OnMainThread([] {
        const auto listeners = Connections().listeners;
        for (const auto& listener : listeners) listener();
    });
}

}  // namespace

// The thread that owns every call into libjack that asks the server something, and the
// client of the run. It lives for the whole process.
class JackThread {
  public:
    static JackThread& Get() {
        static auto* thread =
            new JackThread;  // never destroyed: its thread may be stuck in libjack
        return *thread;
    }

    ServerState State() const {
        const int64_t busy = busySinceNs_.load();
        const int64_t timeout = Nanoseconds(kAnswerTimeout);
        if (busy != 0 && NowNs() - busy > timeout) return ServerState::NotAnswering;
        const auto client = Client();
        if (!client || !client->Alive()) return ServerState::None;
        if (Clock::now() - client->LastPeriod() > kAnswerTimeout) return ServerState::NotAnswering;
        return ServerState::Running;
    }

    std::shared_ptr<JackClient> Client() const {
        std::lock_guard lock(mutex_);
        return client_;
    }

    bool WaitForFirstLook(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return looked_; });
    }

    void LookAgain() {
        std::lock_guard lock(mutex_);
        lookNow_ = true;
        wake_.notify_all();
    }

    void Post(std::function<void(JackClient*)> work) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(work));
        ++posted_;
        wake_.notify_all();
    }

    void PostAfter(Clock::duration delay, std::function<void(JackClient*)> work) {
        std::lock_guard lock(mutex_);
        delayed_.emplace(Clock::now() + delay, std::move(work));
        wake_.notify_all();
    }

    bool Settle(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        const uint64_t upTo = posted_;
        return changed_.wait_for(lock, timeout, [&] { return done_ >= upTo; });
    }

    MidiPortList Ports() const {
        std::lock_guard lock(mutex_);
        return ports_;
    }

    bool ClientOpen() const {
        std::lock_guard lock(mutex_);
        return client_ || !stopped_.expired();
    }

    // Marks a call into libjack that may wait on the server: one that takes too long makes the
    // server not answering.
    class Busy {
      public:
        Busy() { Get().busySinceNs_.store(NowNs()); }
        ~Busy() { Get().busySinceNs_.store(0); }
    };

    // The end of the process: the client goes, unless the thread is stuck in libjack.
    void Stop(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        stop_ = true;
        wake_.notify_all();
        changed_.wait_for(lock, timeout, [this] { return finished_; });
    }

  private:
    JackThread() {
        MainContext();  // made on the thread that first speaks JACK: the main one
        std::thread([this] { Run(); }).detach();
    }

    void Run() {
        std::unique_lock lock(mutex_);
        auto nextLook = Clock::now();
        while (!stop_) {
            auto wakeAt = nextLook;
            if (!delayed_.empty()) wakeAt = std::min(wakeAt, delayed_.begin()->first);
            wake_.wait_until(lock, wakeAt, [&] { return stop_ || !tasks_.empty() || lookNow_; });
            if (stop_) break;
            while (!tasks_.empty() && !stop_) {
                auto work = std::move(tasks_.front());
                tasks_.pop_front();
                auto client = client_;
                lock.unlock();
                work(client.get());
                work = nullptr;
                client.reset();  // the last holder of a client closes it here, on this thread
                lock.lock();
                ++done_;
                changed_.notify_all();
            }
            while (!delayed_.empty() && delayed_.begin()->first <= Clock::now()) {
                auto work = std::move(delayed_.begin()->second);
                delayed_.erase(delayed_.begin());
                auto client = client_;
                lock.unlock();
                work(client.get());
                work = nullptr;
                client.reset();
                lock.lock();
            }
            if (lookNow_ || Clock::now() >= nextLook) {
                lookNow_ = false;
                lock.unlock();
                const bool refused = Look();
                lock.lock();
                nextLook = Clock::now() + (refused ? kLookAgainAfterRefusal : kLookEvery);
                looked_ = true;
                changed_.notify_all();
            }
        }
        auto client = std::move(client_);
        lock.unlock();
        // It leaves now, whoever still holds it: nothing runs after the end.
        if (client) {
            Busy busy;
            client->Leave();
            client.reset();
        }
        lock.lock();
        finished_ = true;
        changed_.notify_all();
    }

    // True when a server's socket was there but the client was not let in.
    bool Look() {
        auto client = Client();
        if (client && !client->Alive()) {
            // The server stopped: its client goes once the devices have let go of it as they
            // close (libjack cannot have it closed under them).
            {
                std::lock_guard lock(mutex_);
                client_.reset();
                stopped_ = client;
                ports_ = {};
            }
            {
                std::lock_guard lock(Connections().mutex);
                Connections().connected.clear();
            }
            client.reset();
        }
        if (client) {
            RefreshPorts(*client);
            return false;
        }
        // A client of a server that went must be closed before another opens: libjack keeps
        // one view of its servers.
        if (!StoppedClosed()) return false;
        return !Open();
    }

    bool StoppedClosed() const {
        std::lock_guard lock(mutex_);
        return stopped_.expired();
    }

    // False when a server may be there but the client did not get in.
    bool Open() {
        if (!ServerMayRun()) {
            problem_.clear();
            return true;
        }
        RouteJackLog();
        jack_status_t status{};
        jack_client_t* handle = nullptr;
        // Until the client is active: by then the server has connected to its socket.
        NameLock nameLock(JackClient::kName);
        {
            Busy busy;
            handle = jack_client_open(JackClient::kName, JackNoStartServer, &status);
        }
        if (!handle) {
            // Nothing listening behind the socket is a server that is gone (killed); anything
            // else is a server that refuses the client, said once.
            if (status & JackServerFailed) {
                qCInfo(lcMidi, "no JACK server answers (status 0x%x)",
                       static_cast<unsigned>(status));
            } else if (const std::string problem = std::to_string(status); problem != problem_) {
                problem_ = problem;
                qCWarning(lcMidi,
                          "the JACK server refused Vornic's client (status 0x%x): JACK MIDI is "
                          "not listed",
                          static_cast<unsigned>(status));
            }
            return false;
        }
        std::shared_ptr<JackClient> client(new JackClient(handle));
        client->self_ = client;
        int err = 0;
        {
            Busy busy;
            err = jack_activate(handle);
        }
        if (err != 0) {
            if (problem_ != "activate") {
                problem_ = "activate";
                qCWarning(lcMidi, "the JACK server did not activate the client \"%s\" (%d)",
                          client->Name().c_str(), err);
            }
            Busy busy;
            client.reset();
            return false;
        }
        problem_.clear();
        client->lastPeriodNs_.store(NowNs());
        qCInfo(lcMidi, "JACK client \"%s\": %u frames a period at %u Hz", client->Name().c_str(),
               client->BufferSize(), client->SampleRate());
        {
            std::lock_guard lock(mutex_);
            client_ = client;
        }
        RefreshPorts(*client);
        return true;
    }

    void RefreshPorts(JackClient& client) {
        const std::string own = client.Name() + ":";
        auto list = [&](unsigned long flags) {
            std::vector<std::string> names;
            const char** ports = nullptr;
            {
                Busy busy;
                ports = jack_get_ports(client.Handle(), nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
            }
            if (!ports) return names;
            for (const char** p = ports; *p; ++p)
                if (!std::string_view(*p).starts_with(own)) names.emplace_back(*p);
            jack_free(static_cast<void*>(ports));
            return names;
        };
        MidiPortList found{list(JackPortIsInput), list(JackPortIsOutput)};
        std::lock_guard lock(mutex_);
        ports_ = std::move(found);
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;     // the thread: work, a look, the end
    std::condition_variable changed_;  // its waiters: looked, work done, finished
    std::deque<std::function<void(JackClient*)>> tasks_;
    std::multimap<Clock::time_point, std::function<void(JackClient*)>> delayed_;
    uint64_t posted_ = 0;
    uint64_t done_ = 0;
    bool lookNow_ = false;
    bool looked_ = false;
    bool stop_ = false;
    bool finished_ = false;
    std::shared_ptr<JackClient> client_;
    std::weak_ptr<JackClient> stopped_;  // the client of the server that stopped last
    MidiPortList ports_;
    std::string problem_;  // the refusal said last: the same one is not said again
    std::atomic<int64_t> busySinceNs_{0};
};

namespace {

// At the end of a process that returns from main (tests): the client leaves the server before
// libjack's own globals go. The program itself ends with _Exit, and the server notices.
struct StopAtExit {
    ~StopAtExit() {
        if (started) JackThread::Get().Stop(std::chrono::seconds(1));
    }
    bool started = false;
};
StopAtExit stopAtExit;

JackThread& Thread() {
    static JackThread& thread = []() -> JackThread& {
        stopAtExit.started = true;
        return JackThread::Get();
    }();
    return thread;
}

}  // namespace

void RouteJackLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&JackInfo);
        jack_set_info_function(&JackInfo);
    });
}

ServerState State() {
    return Thread().State();
}

bool WaitForFirstLook(std::chrono::milliseconds timeout) {
    return Thread().WaitForFirstLook(timeout);
}

void LookAgain() {
    Thread().LookAgain();
}

void Post(std::function<void(JackClient*)> work) {
    Thread().Post(std::move(work));
}

bool Settle(std::chrono::milliseconds timeout) {
    return Thread().Settle(timeout);
}

void Leave(std::chrono::milliseconds timeout) {
    const auto start = Clock::now();
    Thread().Settle(timeout);
    const auto left =
        timeout - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    Thread().Stop(std::max(left, std::chrono::milliseconds(0)));
}

void OnMainThread(std::function<void()> work) {
    QMetaObject::invokeMethod(MainContext(), std::move(work), Qt::QueuedConnection);
}

bool ClientOpen() {
    return Thread().ClientOpen();
}

MidiPortList MidiPorts() {
    return Thread().Ports();
}

std::vector<std::string> Remembered(const std::string& ownPort) {
    Memory& m = Connections();
    std::lock_guard lock(m.mutex);
    auto it = m.remembered.find(ownPort);
    return it == m.remembered.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> ConnectedTo(const std::string& ownPort) {
    Memory& m = Connections();
    std::lock_guard lock(m.mutex);
    auto it = m.connected.find(ownPort);
    return it == m.connected.end() ? std::vector<std::string>{} : it->second;
}

void WhenRememberedChange(std::function<void()> listener) {
    std::lock_guard lock(Connections().mutex);
    Connections().listeners.push_back(std::move(listener));
}

void Remember(const std::string& ownPort, std::vector<std::string> others) {
    {
        std::lock_guard lock(Connections().mutex);
        Connections().remembered[ownPort] = others;
    }
    Post([ownPort, others](JackClient* client) {
        if (client)
            for (const auto& other : others) client->ConnectOwn(ownPort, other, false);
    });
}

void Connect(const std::string& ownPort, const std::string& other) {
    {
        Memory& m = Connections();
        std::lock_guard lock(m.mutex);
        Add(m.remembered[ownPort], other);
        m.toTell.emplace_back(ownPort, other);
    }
    RememberedChanged();
    Post([ownPort, other](JackClient* client) {
        if (client) client->ConnectOwn(ownPort, other, false);
    });
}

void Disconnect(const std::string& ownPort, const std::string& other) {
    bool changed = false;
    {
        Memory& m = Connections();
        std::lock_guard lock(m.mutex);
        changed = Remove(m.remembered[ownPort], other);
    }
    if (changed) RememberedChanged();
    Post([ownPort, other](JackClient* client) {
        if (client) client->DisconnectOwn(ownPort, other);
    });
}

std::shared_ptr<JackClient> JackClient::Acquire() {
    auto client = Thread().Client();
    return client && client->Alive() ? client : nullptr;
}

JackClient::JackClient(jack_client_t* client) : client_(client) {
    const char* name = jack_get_client_name(client_);
    name_ = name ? name : "";
    OnBufferSize(jack_get_buffer_size(client_), this);
    jack_set_process_callback(client_, &JackClient::OnProcess, this);
    jack_set_buffer_size_callback(client_, &JackClient::OnBufferSize, this);
    jack_on_info_shutdown(client_, &JackClient::OnShutdown, this);
    jack_set_port_connect_callback(client_, &JackClient::OnConnect, this);
    jack_set_port_registration_callback(client_, &JackClient::OnRegistration, this);
}

JackClient::~JackClient() {
    Leave();
}

void JackClient::Leave() {
    // The server's threads call into this object until the client is closed; news they posted
    // and that was not delivered yet finds no client any more (see self_).
    if (closed_.exchange(true)) return;
    alive_.store(false, std::memory_order_release);
    jack_client_close(client_);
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

jack_port_t* JackClient::RegisterPort(const std::string& shortName, const char* type,
                                      unsigned long flags) {
    jack_port_t* port = nullptr;
    {
        JackThread::Busy busy;
        port = jack_port_register(client_, shortName.c_str(), type, flags, 0);
    }
    if (!port) {
        // A server that is going refuses too, and its going says so itself: its news comes a
        // moment later.
        const auto deadline = Clock::now() + std::chrono::milliseconds(200);
        while (Alive() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Alive())
            qCWarning(lcMidi, "the JACK server refused the port %s:%s", name_.c_str(),
                      shortName.c_str());
        return nullptr;
    }
    {
        std::lock_guard lock(portsMutex_);
        ports_[shortName] = port;
    }
    for (const auto& other : Remembered(shortName)) ConnectOwn(shortName, other, false);
    return port;
}

void JackClient::UnregisterPort(jack_port_t* port) {
    if (!port) return;
    std::string shortName;
    {
        std::lock_guard lock(portsMutex_);
        for (auto it = ports_.begin(); it != ports_.end(); ++it)
            if (it->second == port) {
                shortName = it->first;
                ports_.erase(it);
                break;
            }
    }
    {
        std::lock_guard lock(Connections().mutex);
        Connections().connected.erase(shortName);
    }
    // A client whose server stopped has no ports to give back.
    if (!Alive()) return;
    JackThread::Busy busy;
    jack_port_unregister(client_, port);
}

std::string JackClient::OwnShortName(jack_port_t* port) const {
    std::lock_guard lock(portsMutex_);
    for (const auto& [name, own] : ports_)
        if (own == port) return name;
    return {};
}

void JackClient::ConnectOwn(const std::string& shortName, const std::string& other, bool tell) {
    {
        Memory& m = Connections();
        std::lock_guard lock(m.mutex);
        // Only what is remembered (still: a try that came before may have found it never fits).
        const auto& remembered = m.remembered[shortName];
        if (std::find(remembered.begin(), remembered.end(), other) == remembered.end()) return;
        const auto asked = std::find(m.toTell.begin(), m.toTell.end(), std::pair(shortName, other));
        if (asked != m.toTell.end()) {
            tell = true;
            m.toTell.erase(asked);
        }
    }
    jack_port_t* own = nullptr;
    {
        std::lock_guard lock(portsMutex_);
        if (auto it = ports_.find(shortName); it != ports_.end()) own = it->second;
    }
    if (!own) return;
    const std::string ownName = name_ + ":" + shortName;
    jack_port_t* peer = jack_port_by_name(client_, other.c_str());
    if (!peer) {
        if (tell)
            qCWarning(lcMidi, "there is no JACK port \"%s\": %s connects to it once it appears",
                      other.c_str(), ownName.c_str());
        return;
    }
    const bool ownIsOutput = jack_port_flags(own) & JackPortIsOutput;
    const bool fits = std::strcmp(jack_port_type(peer), jack_port_type(own)) == 0 &&
                      (jack_port_flags(peer) & (ownIsOutput ? JackPortIsInput : JackPortIsOutput));
    if (!fits) {
        // Never to be made: it is forgotten with its one line.
        qCWarning(lcMidi, "the JACK port \"%s\" is no MIDI %s: %s is not connected to it",
                  other.c_str(), ownIsOutput ? "input" : "output", ownName.c_str());
        bool forgotten = false;
        {
            std::lock_guard lock(Connections().mutex);
            forgotten = Remove(Connections().remembered[shortName], other);
        }
        if (forgotten) RememberedChanged();
        return;
    }
    const std::string& from = ownIsOutput ? ownName : other;
    const std::string& to = ownIsOutput ? other : ownName;
    int err = 0;
    {
        JackThread::Busy busy;
        err = jack_connect(client_, from.c_str(), to.c_str());
    }
    if (err != 0 && err != EEXIST)
        qCWarning(lcMidi, "the JACK server did not connect %s to %s (%d)", from.c_str(), to.c_str(),
                  err);
}

void JackClient::DisconnectOwn(const std::string& shortName, const std::string& other) {
    if (OwnPort(shortName) == nullptr) return;
    const std::string ownName = name_ + ":" + shortName;
    JackThread::Busy busy;
    // Either way round: only one of them is a connection.
    if (jack_disconnect(client_, ownName.c_str(), other.c_str()) != 0)
        jack_disconnect(client_, other.c_str(), ownName.c_str());
}

jack_port_t* JackClient::OwnPort(const std::string& shortName) const {
    std::lock_guard lock(portsMutex_);
    auto it = ports_.find(shortName);
    return it == ports_.end() ? nullptr : it->second;
}

// Each listener that is still there when its turn comes: one may forget another (a device that
// closes), or itself.
template <typename Listeners, typename... Args>
void JackClient::Tell(Listeners& listeners, const Args&... args) {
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

// JACK's process thread: no lock, no allocation, no log.
int JackClient::OnProcess(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    const auto start = Clock::now();
    inProcessCallback = true;
    self->inProcess_.store(true);
    const jack_nframes_t periodStart = jack_last_frame_time(self->client_);
    for (auto& place : self->processors_)
        if (Processor* processor = place.load()) processor->Process(frames, periodStart);
    self->inProcess_.store(false);
    inProcessCallback = false;
    const auto end = Clock::now();
    const int64_t took = Nanoseconds(end - start);
    if (took > self->worstNs_.load(std::memory_order_relaxed))
        self->worstNs_.store(took, std::memory_order_relaxed);
    self->totalNs_.fetch_add(took, std::memory_order_relaxed);
    if (took > self->budgetNs_.load(std::memory_order_relaxed))
        self->overBudget_.fetch_add(1, std::memory_order_relaxed);
    self->lastPeriodNs_.store(Nanoseconds(end.time_since_epoch()), std::memory_order_relaxed);
    self->periods_.fetch_add(1, std::memory_order_release);
    return 0;
}

int JackClient::OnBufferSize(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    const jack_nframes_t rate = std::max<jack_nframes_t>(jack_get_sample_rate(self->client_), 1);
    self->sampleRate_.store(rate, std::memory_order_relaxed);
    self->bufferSize_.store(frames, std::memory_order_relaxed);
    self->budgetNs_.store(static_cast<int64_t>(0.05e9 * frames / rate), std::memory_order_relaxed);
    return 0;
}

bool JackClient::InProcessCallback() {
    return inProcessCallback;
}

void JackClient::OnShutdown(jack_status_t, const char* reason, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    self->alive_.store(false, std::memory_order_release);
    Thread().LookAgain();
    OnMainThread([weak = self->self_, why = std::string(reason ? reason : "")] {
        if (auto client = weak.lock()) client->ServerStopped(why);
    });
}

// libjack's notification thread: nothing here may ask the server anything (it would wait for
// this very thread); the work that does goes to the JACK thread.
void JackClient::OnConnect(jack_port_id_t a, jack_port_id_t b, int made, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    jack_port_t* portA = jack_port_by_id(self->client_, a);
    jack_port_t* portB = jack_port_by_id(self->client_, b);
    std::string shortName = self->OwnShortName(portA);
    jack_port_t* own = portA;
    jack_port_t* other = portB;
    if (shortName.empty()) {
        shortName = self->OwnShortName(portB);
        std::swap(own, other);
    }
    // Not one of Vornic's ports (or one that is going, whose connections go with it), or a
    // connection of two of them.
    if (shortName.empty() || !other || !self->OwnShortName(other).empty()) return;
    const char* ownName = jack_port_name(own);
    const char* otherName = jack_port_name(other);
    if (!ownName || !otherName || !*otherName) return;
    const std::string otherPort = otherName;
    bool remembered = false;
    {
        Memory& m = Connections();
        std::lock_guard lock(m.mutex);
        if (made) {
            Add(m.connected[shortName], otherPort);
            remembered = Add(m.remembered[shortName], otherPort);
        } else {
            Remove(m.connected[shortName], otherPort);
        }
    }
    if (remembered) RememberedChanged();
    if (!made) {
        // Forgotten once it is clear that both ends stayed: the user removed it.
        Thread().PostAfter(kRemovalSettles, [shortName, otherPort, own](JackClient* client) {
            if (!client || !client->Alive() || client->OwnPort(shortName) != own ||
                !jack_port_by_name(client->Handle(), otherPort.c_str()))
                return;
            bool forgotten = false;
            {
                Memory& m = Connections();
                std::lock_guard lock(m.mutex);
                const auto& now = m.connected[shortName];
                if (std::find(now.begin(), now.end(), otherPort) == now.end())
                    forgotten = Remove(m.remembered[shortName], otherPort);
            }
            if (forgotten) RememberedChanged();
        });
    }
    OnMainThread([weak = self->self_, own = std::string(ownName), otherPort, made] {
        if (auto client = weak.lock())
            client->Tell(client->connectListeners_, own, otherPort, made != 0);
    });
}

// libjack's notification thread: a port of another program that comes is connected to the
// ports of Vornic's that remember it (on the JACK thread); the lists of ports are looked at again.
void JackClient::OnRegistration(jack_port_id_t id, int registered, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    Thread().LookAgain();
    if (!registered) return;
    jack_port_t* port = jack_port_by_id(self->client_, id);
    if (!port || jack_port_is_mine(self->client_, port)) return;
    const char* name = jack_port_name(port);
    if (!name) return;
    std::vector<std::string> wanting;
    {
        Memory& m = Connections();
        std::lock_guard lock(m.mutex);
        for (const auto& [shortName, others] : m.remembered)
            if (std::find(others.begin(), others.end(), name) != others.end())
                wanting.push_back(shortName);
    }
    for (const auto& shortName : wanting)
        Thread().Post([shortName, other = std::string(name)](JackClient* client) {
            if (client) client->ConnectOwn(shortName, other, false);
        });
}

void JackClient::ServerStopped(const std::string& reason) {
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

int JackClient::WhenConnectionsChange(ConnectionListener listener) {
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

std::chrono::steady_clock::time_point JackClient::LastPeriod() const {
    return Clock::time_point(std::chrono::nanoseconds(lastPeriodNs_.load()));
}

}  // namespace vornic::jack
