#pragma once
// A PipeWire of the test's own, as a desktop runs it: a session bus (dbus-daemon), the daemon
// (pipewire) with a null sink named "null" as its sound output, and the session manager
// (wireplumber) that links streams to it. Everything lives in the test's own XDG_RUNTIME_DIR
// and XDG_CONFIG_HOME (tests/support/TestMain.cpp gives each test process its own), so several
// tests run at once. The processes are stopped again when the object goes, and get SIGTERM
// with the test process whatever ends it.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace vornic::test {

class PipeWireServer {
  public:
    struct Options {
        int rate = 48000;  // the graph's rate
        bool sink = true;  // false: a graph with no sound output at all
    };

    PipeWireServer() : PipeWireServer(Options()) {}
    explicit PipeWireServer(Options options) : options_(options) {
        const char* run = std::getenv("XDG_RUNTIME_DIR");
        const char* config = std::getenv("XDG_CONFIG_HOME");
        runtime_ = run ? run : "/tmp";
        config_ = config ? config : "/tmp";
        WriteConfig();
    }
    ~PipeWireServer() {
        Stop();
        End(bus_);
    }
    PipeWireServer(const PipeWireServer&) = delete;
    PipeWireServer& operator=(const PipeWireServer&) = delete;

    // Starts the bus (once), the daemon and the session manager; true once the daemon answers.
    bool Start() {
        if (bus_ <= 0) {
            const std::string address = "unix:path=" + (runtime_ / "bus").string();
            setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
            bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                          ("--address=" + address).c_str()},
                         "dbus.log");
            if (!WaitForSocket(runtime_ / "bus")) return false;
        }
        if (daemon_ <= 0) {
            std::filesystem::remove(runtime_ / "pipewire-0");
            daemon_ = Spawn({"pipewire"}, "pipewire.log");
            if (!WaitForSocket(runtime_ / "pipewire-0")) return false;
        }
        if (manager_ <= 0) manager_ = Spawn({"wireplumber"}, "wireplumber.log");
        if (manager_ <= 0) return false;
        // The session manager links streams once it has made the null sink the default.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (options_.sink && DefaultSink() != "null") {
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "wireplumber did not take up the null sink\n");
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The daemon and the session manager stop (as when the user stops them); the bus stays.
    void Stop() {
        End(manager_);
        End(daemon_);
    }
    // The daemon dies at once, as in a crash.
    void Kill() {
        if (daemon_ > 0) kill(daemon_, SIGKILL);
        End(daemon_);
        End(manager_);
    }

    // The state pw-dump gives the node of this name ("running", "idle", "suspended"), empty when
    // there is none.
    std::string NodeState(const std::string& name) const {
        const QJsonArray objects = Dump();
        for (const auto& value : objects) {
            const QJsonObject info = value.toObject()["info"].toObject();
            if (info["props"].toObject()["node.name"].toString().toStdString() == name)
                return info["state"].toString().toStdString();
        }
        return {};
    }
    // The properties of the node of this name, as pw-dump gives them.
    QJsonObject NodeProperties(const std::string& name) const {
        for (const auto& value : Dump()) {
            const QJsonObject props = value.toObject()["info"].toObject()["props"].toObject();
            if (props["node.name"].toString().toStdString() == name) return props;
        }
        return {};
    }

  private:
    // The sink the session manager made the default, empty before it made one.
    std::string DefaultSink() const {
        for (const auto& value : Dump()) {
            const QJsonObject object = value.toObject();
            if (object["props"].toObject()["metadata.name"] != "default") continue;
            for (const auto& entry : object["metadata"].toArray())
                if (entry.toObject()["key"] == "default.audio.sink")
                    return entry.toObject()["value"].toObject()["name"].toString().toStdString();
        }
        return {};
    }

    void WriteConfig() {
        const auto folder = config_ / "pipewire" / "pipewire.conf.d";
        std::filesystem::create_directories(folder);
        std::ofstream conf(folder / "vornic-test.conf");
        conf << "context.properties = {\n"
             << "    default.clock.rate = " << options_.rate << "\n"
             << "    default.clock.allowed-rates = [ " << options_.rate << " ]\n"
             << "}\n";
        if (options_.sink)
            conf << "context.objects = [\n"
                 << "    { factory = adapter\n"
                 << "      args = {\n"
                 << "          factory.name = support.null-audio-sink\n"
                 << "          node.name = \"null\"\n"
                 << "          node.description = \"Null output\"\n"
                 << "          media.class = Audio/Sink\n"
                 << "          audio.position = [ FL FR ]\n"
                 << "          monitor.channel-volumes = true\n"
                 << "      }\n"
                 << "    }\n"
                 << "]\n";
    }

    QJsonArray Dump() const {
        FILE* out = popen("pw-dump 2>/dev/null", "r");
        if (!out) return {};
        std::string text;
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) text.append(chunk, n);
        pclose(out);
        return QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    }

    pid_t Spawn(const std::vector<const char*>& command, const char* log) const {
        const std::string logPath = (runtime_ / log).string();
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            std::vector<const char*> args(command);
            args.push_back(nullptr);
            execvp(args[0], const_cast<char* const*>(args.data()));
            _exit(127);
        }
        return pid;
    }

    // Until a client can connect to the socket; false after 20 s.
    static bool WaitForSocket(const std::filesystem::path& path) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            const bool answers =
                connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (answers) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::fprintf(stderr, "%s did not answer\n", path.c_str());
        return false;
    }

    static void End(pid_t& pid) {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    Options options_;
    std::filesystem::path runtime_, config_;
    pid_t bus_ = -1, daemon_ = -1, manager_ = -1;
};

}  // namespace vornic::test
