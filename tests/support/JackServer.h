#pragma once
// A JACK server of the test's own: jackd with the dummy driver (no sound card, no realtime
// rights), under a name no other test uses, which JACK_DEFAULT_SERVER makes this process's
// server. It runs synchronously (-S): on a busy machine a client that is late makes the period
// late instead of being skipped, so what a test sends is never dropped by an xrun. It is stopped
// again when the object goes, and killed with the test process whatever ends it.

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vornic::test {

class JackServer {
  public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 256;

    // `synchronous` false: jackd as a studio runs it, where a late client is an xrun
    // (benchmarks).
    explicit JackServer(bool synchronous = true) : synchronous_(synchronous) {
        static std::atomic<int> serial{0};
        name_ = "vornic-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        Start();
    }
    ~JackServer() { Stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    const std::string& Name() const { return name_; }
    bool Running() const { return pid_ > 0; }

    // Starts jackd and returns once it answers; false when it did not.
    bool Start() {
        if (pid_ > 0) return true;
        const std::string log =
            (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (FILE* f = std::freopen(log.c_str(), "a", stdout)) dup2(fileno(f), 2);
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
        const std::string wait = "jack_wait -w -t 30 -s '" + name_ + "' >/dev/null 2>&1";
        return std::system(wait.c_str()) == 0;
    }

    // Stops jackd (as a user would) and waits for it to end.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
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
