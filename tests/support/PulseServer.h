#pragma once
// A PulseAudio server of the test's own with one null sink, in the test's own XDG_RUNTIME_DIR
// (tests/support/TestMain.cpp gives each test process its own), so several tests run at once.
// Clients never start a server of their own. It is stopped again when the object goes, and gets
// SIGTERM with the test process whatever ends it.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace vornic::test {

class PulseServer {
  public:
    PulseServer() {
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        runtime_ = run ? run : "/tmp";
        const auto conf = runtime_ / "pulse-client.conf";
        std::ofstream(conf) << "autospawn = no\n";
        setenv("PULSE_CLIENTCONFIG", conf.c_str(), 1);
    }
    ~PulseServer() { Stop(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts pulseaudio and returns once it answers; false when it did not.
    bool Start() {
        if (pid_ > 0) return true;
        const std::string log = (runtime_ / "pulseaudio.log").string();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--disallow-exit", "--log-target=stderr", "-L",
                   "module-null-sink sink_name=null rate=48000", "-L",
                   "module-native-protocol-unix auth-anonymous=1", nullptr);
            _exit(127);
        }
        if (pid_ < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::system("pactl info >/dev/null 2>&1") != 0) {
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_ ||
                std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "pulseaudio did not start (see %s)\n", log.c_str());
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

  private:
    std::filesystem::path runtime_;
    pid_t pid_ = -1;
};

}  // namespace vornic::test
