// Realtime scheduling for the render threads: the direct way (where the process may), and
// RealtimeKit's over a system bus of the test's own, answered by a stand-in of the daemon
// (tests/support/realtimekit.py) that grants and refuses as the real one does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/audio/Realtime.h"

namespace vornic::audio {
namespace {

// A thread that waits until told to end, so its scheduling can be asked for and read back.
class Waiting {
  public:
    // The thread publishes its id first and then blocks on the end promise, so it stays alive, and
    // its scheduling readable, until the destructor runs.
    Waiting()
        : thread_([this] {
              id_.set_value(CurrentThreadId());
              end_.get_future().wait();
          }) {}
    ~Waiting() {
        // Must come before the join: the thread returns only once this promise is set, so joining
        // first would wait forever.
        end_.set_value();
        thread_.join();
    }
    // Blocks until the thread has published its id. A future gives its value once and is invalid
    // afterwards, so the first call stores the id and later calls return the stored one.
    pid_t Id() {
        if (id_ready_.valid()) id_value_ = id_ready_.get();
        return id_value_;
    }

  private:
    std::promise<pid_t> id_;
    std::future<pid_t> id_ready_ = id_.get_future();
    pid_t id_value_ = 0;
    std::promise<void> end_;
    // Declared last because members are built in order of declaration: the thread uses both
    // promises as soon as it starts.
    std::thread thread_;
};

// A system bus of the test's own with the stand-in RealtimeKit on it.
class RealtimeKitBus {
  public:
    explicit RealtimeKitBus(bool refuse) {
        const std::filesystem::path run = std::getenv("XDG_RUNTIME_DIR");
        const auto socket = run / "system_bus";
        std::ofstream(run / "system-bus.conf")
            << "<busconfig><type>system</type><listen>unix:path=" << socket.string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
               "<allow own=\"*\"/><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
               "</policy></busconfig>\n";
        const std::string address = "unix:path=" + socket.string();
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
        bus_ = Spawn({"dbus-daemon", "--config-file", (run / "system-bus.conf").c_str(), "--nofork",
                      "--nopidfile"},
                     -1);
        int ready[2];
        // Close-on-exec keeps both ends out of the programs started; the copy that Spawn makes
        // with dup2 onto standard output does not carry the flag and survives.
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        // The socket is there before the bus listens on it: until a client gets in.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Answers(socket) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<const char*> kit = {VORNIC_PYTHON, VORNIC_REALTIMEKIT};
        if (refuse) kit.push_back("--refuse");
        kit_ = Spawn(kit, ready[1]);
        close(ready[1]);
        std::string said;
        char c;
        // Reads byte by byte up to the first newline; an interrupted read is repeated, end of file
        // or an error ends the loop and leaves the text incomplete, so Ready() is false.
        for (ssize_t n; said.find('\n') == std::string::npos;) {
            n = read(ready[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            said += c;
        }
        ready_ = said == "ready\n";
        close(ready[0]);
    }
    ~RealtimeKitBus() {
        for (pid_t pid : {kit_, bus_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    bool Ready() const { return ready_; }

  private:
    static bool Answers(const std::filesystem::path& socket) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
        const bool answers =
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return answers;
    }

    // Starts a program found on the PATH, with `out` as its standard output, or the parent's own
    // when `out` is negative. The command is a copy, so the child can append the null that execvp
    // needs.
    static pid_t Spawn(std::vector<const char*> command, int out) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Ends the child even if the test process dies without running the destructor.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (out >= 0) dup2(out, 1);
            command.push_back(nullptr);
            execvp(command[0], const_cast<char* const*>(command.data()));
            // Reached only when execvp fails; _exit skips the exit handlers and buffered output
            // copied from the test process.
            _exit(127);
        }
        return pid;
    }

    pid_t bus_ = -1, kit_ = -1;
    bool ready_ = false;
};

int Policy(pid_t thread) {
    // The kernel reports the reset-on-fork flag together with the policy; without it the result
    // compares directly with SCHED_FIFO, SCHED_RR or SCHED_OTHER.
    return sched_getscheduler(thread) & ~SCHED_RESET_ON_FORK;
}

TEST(Realtime, WhereTheProcessMayItIsGrantedDirectly) {
    Waiting thread;
    const RealtimeGrant grant = MakeRealtime(thread.Id(), 60);
    if (!grant.granted) GTEST_SKIP() << "this process may not: " << grant.how;
    EXPECT_EQ(grant.priority, 60);
    EXPECT_EQ(grant.how, "directly");
    EXPECT_EQ(Policy(thread.Id()), SCHED_FIFO);
    sched_param param{};
    sched_getparam(thread.Id(), &param);
    EXPECT_EQ(param.sched_priority, 60);
    // Reads the raw value, since Policy() strips the very flag checked here.
    EXPECT_NE(sched_getscheduler(thread.Id()) & SCHED_RESET_ON_FORK, 0) << "children run as usual";
}

// RealtimeKit lowers the priority to its ceiling, and lends realtime only to a process that
// limited the processor time its realtime threads may take.
TEST(Realtime, RealtimeKitGrantsAtMostItsCeiling) {
    RealtimeKitBus bus(false);
    ASSERT_TRUE(bus.Ready());
    Waiting thread;
    const RealtimeGrant grant = MakeRealtime(thread.Id(), 60, false);
    ASSERT_TRUE(grant.granted) << grant.how;
    EXPECT_EQ(grant.priority, 20);
    EXPECT_EQ(grant.how, "through RealtimeKit");
    EXPECT_EQ(Policy(thread.Id()), SCHED_RR);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_RTTIME, &limit), 0);
    // The limit counts microseconds, so the hard limit may be at most 0.2 seconds of realtime
    // processor time without a blocking call.
    EXPECT_LE(limit.rlim_max, 200000u);
}

TEST(Realtime, WhatRealtimeKitRefusesOrNoBusIsToldWithTheReason) {
    const struct {
        const char* what;
        bool bus;
        const char* reason;
    } cases[] = {
        {"refused", true, "RealtimeKit: not authorized"},
        {"no bus", false, "no system bus for RealtimeKit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<RealtimeKitBus> bus;
        if (c.bus) {
            bus = std::make_unique<RealtimeKitBus>(true);
            ASSERT_TRUE(bus->Ready());
        } else {
            // Also replaces the address that the case before left in the environment.
            setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        }
        Waiting thread;
        const RealtimeGrant grant = MakeRealtime(thread.Id(), 60, false);
        EXPECT_FALSE(grant.granted);
        EXPECT_NE(grant.how.find(c.reason), std::string::npos) << grant.how;
        // A refusal must leave the thread under the ordinary policy it started with.
        EXPECT_EQ(Policy(thread.Id()), SCHED_OTHER);
    }
}

}  // namespace
}  // namespace vornic::audio
