#pragma once
// A JACK server of the test's own: jackd with the dummy driver (no sound card, no realtime
// rights), which JACK_DEFAULT_SERVER makes this process's server. It runs synchronously (-S): on
// a busy machine a client that is late makes the period late instead of being skipped, so what a
// test sends is never dropped by an xrun. It is stopped again when the object goes, and asked to
// stop with the test process whatever ends it.
//
// Its name comes from a small pool ("vornic-jack-0" to "-5") shared by every test on the
// machine, each name taken under a lock file in /tmp for as long as the test's process lives:
// JACK keeps room for eight servers only, and a server that was killed keeps its room until a
// server of the same name starts again. So a name in use is never taken twice, and a killed one
// is reused. A process keeps its name for all its tests: libjack keeps one view of its servers in
// a process, and closing a client of a server that went after another server came can hang it.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/jack/JackClient.h"

namespace vornic::test {

class JackServer {
  public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 256;
    static constexpr int kNames = 6;

    // `synchronous` false: jackd as a studio runs it, where a late client is an xrun
    // (benchmarks).
    explicit JackServer(bool synchronous = true) : synchronous_(synchronous) {
        // Nothing of an earlier test's server (in the same process) carries over.
        for (const char* port : {"midi_out", "midi_in", "out_L", "out_R"}) jack::Remember(port, {});
        TakeName();
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        Start();
    }
    ~JackServer() { Stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& Name() const { return name_; }
    // SIGSTOP: the server hangs, as one held up in a debugger or swapped out; SIGCONT: it goes on.
    void Signal(int signal) const {
        if (pid_ > 0) kill(pid_, signal);
    }
    bool Running() const { return pid_ > 0; }

    // Starts jackd and returns once it answers; false when it did not.
    bool Start() {
        if (pid_ > 0) return true;
        if (name_.empty()) return false;
        // Vornic's client of a server that stopped is closed before another server starts:
        // libjack keeps one view of its servers in a process.
        const auto closed = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (jack::ClientOpen() && !jack::JackClient::Acquire() &&
               std::chrono::steady_clock::now() < closed)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::string log =
            (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
        pid_ = fork();
        if (pid_ == 0) {
            // A stopped jackd gives its room in JACK's table back; a killed one would not.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (FILE* f = std::freopen(log.c_str(), "w", stdout)) dup2(fileno(f), 2);
            const std::string rate = std::to_string(kRate), period = std::to_string(kPeriod);
            std::vector<const char*> args = {"jackd", "-n", name_.c_str(), "--no-realtime"};
            if (synchronous_) args.push_back("-S");
            for (const char* arg : {"-d", "dummy", "-r", rate.c_str(), "-p", period.c_str()})
                args.push_back(arg);
            args.push_back(nullptr);
            execvp("jackd", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        if (pid_ < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Answers()) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_ ||
                std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "jackd %s did not start (see %s)\n", name_.c_str(),
                             log.c_str());
                Stop();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Stops jackd (as a user would) and waits for it to end.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT);  // one that was stopped would not end
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // Vornic's client has noticed: the next look at a server finds no old one.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (jack::JackClient::Acquire() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

  private:
    // The name this process took before, else the first name of the pool that no other test
    // holds; waits for one to come free.
    void TakeName() {
        static std::string taken;
        if (!taken.empty()) {
            name_ = taken;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            for (int i = 0; i < kNames; ++i) {
                const std::string name = "vornic-jack-" + std::to_string(i);
                const int fd =
                    open(("/tmp/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                if (fd < 0) continue;
                if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    name_ = taken = name;  // the lock stays with the process
                    return;
                }
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // Whether the server of this name answers (jack_wait says "running"). jack_wait's client is
    // "wait" in every test: it asks under the lock of that name that Vornic's clients take too
    // (see JackClient), so two tests never let theirs in at once.
    bool Answers() const {
        const std::string lock = "/dev/shm/jack_wait_" + std::to_string(getuid()) + "_0.lock";
        const std::string check =
            "flock -w 10 '" + lock + "' jack_wait -c -s '" + name_ + "' 2>/dev/null";
        FILE* out = popen(check.c_str(), "r");
        if (!out) return false;
        char line[64] = {};
        const bool got = std::fgets(line, sizeof line, out) != nullptr;
        pclose(out);
        return got && std::string(line).starts_with("running");
    }

    bool synchronous_;
    std::string name_;
    pid_t pid_ = -1;
};

// Polls `done` until it holds, handling the window thread's events meanwhile (the JACK devices
// report there); false after `timeout`.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace vornic::test

namespace vornic::test {

// Vornic's JACK client of the run, once the JACK thread has let it in (it looks at once); null
// when it did not come within the wait.
inline std::shared_ptr<jack::JackClient> WaitForVornic(
    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    jack::LookAgain();
    std::shared_ptr<jack::JackClient> client;
    WaitFor(
        [&] {
            client = jack::JackClient::Acquire();
            return client != nullptr;
        },
        timeout);
    return client;
}

}  // namespace vornic::test
