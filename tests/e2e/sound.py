"""Sound servers of a test's own, each with a null sink named "null" in the test's runtime folder,
so the built-in synthesizer finds it with its default driver as it would on a desktop, and a
recorder of what the sink plays (its monitor, through parec): PulseAudio (SoundServer), and
PipeWire as a desktop runs it, with its session manager and its PulseAudio service
(PipeWireServer).

Every server started here is stopped again, whatever the test does.
"""

import array
import json
import math
import os
import re
import shutil
import signal
import subprocess
import time

from harness import stop_process

RATE = 48000
CHANNELS = 2
TOOLS = ("pulseaudio", "pactl", "parec")
PIPEWIRE_TOOLS = ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pw-dump", "pactl",
                  "parec")


def _die_with_parent():
    import ctypes
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class _Server:
    """What both servers share: the client configuration, pactl and the recorder."""

    def _client_config(self, folder):
        # Clients never start a server of their own: a test without one means no server.
        client_conf = os.path.join(folder, "pulse-client.conf")
        with open(client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.env["PULSE_CLIENTCONFIG"] = client_conf

    def pactl(self, *args, check=True):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=20, check=check)

    def sink_inputs(self):
        """The streams: [{"application": ..., "buffer_us": ..., "sink_us": ..., "corked": ...}]."""
        streams = []
        for block in self.pactl("list", "sink-inputs").stdout.split("Sink Input #")[1:]:
            def field(pattern):
                m = re.search(pattern, block)
                return m.group(1) if m else None
            streams.append({
                "application": field(r'application\.name = "([^"]*)"'),
                "buffer_us": float(field(r"Buffer Latency: ([\d.]+) usec") or "nan"),
                "sink_us": float(field(r"Sink Latency: ([\d.]+) usec") or "nan"),
                "corked": field(r"Corked: (\w+)") == "yes",
            })
        return streams

    def record(self, path):
        return Recorder(self, path)


class SoundServer(_Server):
    """pulseaudio with one null sink named "null", for clients whose XDG_RUNTIME_DIR is the
    test's own runtime folder. `env` is the environment of those clients; it gains the client
    configuration."""

    name = "PulseAudio"

    def __init__(self, test, env, folder):
        for tool in TOOLS:
            if shutil.which(tool) is None:
                test.fail("%s is missing: ./test installs it (tools/debian-test-packages.txt)"
                          % tool)
        self.test = test
        self.env = env
        self.log_path = os.path.join(folder, "pulseaudio.log")
        self.proc = None
        self._client_config(folder)

    def start(self):
        log = open(self.log_path, "ab")
        try:
            self.proc = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--disallow-exit", "--log-target=stderr",
                 "-L", "module-null-sink sink_name=null rate=%d" % RATE,
                 "-L", "module-native-protocol-unix auth-anonymous=1"],
                env=self.env, stdout=log, stderr=log, start_new_session=True,
                preexec_fn=_die_with_parent)
        finally:
            log.close()
        self.test.addCleanup(self.stop)
        deadline = time.monotonic() + 20
        while self.pactl("info", check=False).returncode != 0:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.test.fail("pulseaudio did not start:\n" + self.log())
            time.sleep(0.05)
        return self

    def stop(self, sig=signal.SIGTERM):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()


class PipeWireServer(_Server):
    """PipeWire as a desktop runs it, for clients whose XDG_RUNTIME_DIR is the test's own
    runtime folder: a session bus of its own (dbus-daemon), the daemon with a null sink "null"
    (a pipewire.conf.d fragment in the test's XDG_CONFIG_HOME) at `rate`, the session manager
    (wireplumber, which links streams) and, unless `pulse` is false, the PulseAudio service
    (pipewire-pulse) through which pactl and parec reach it. `env` is the environment of the
    clients; it gains the session bus and the client configuration."""

    name = "PipeWire"

    def __init__(self, test, env, folder, rate=RATE, pulse=True):
        for tool in PIPEWIRE_TOOLS:
            if shutil.which(tool) is None:
                test.fail("%s is missing: ./test installs it (tools/debian-test-packages.txt)"
                          % tool)
        self.test = test
        self.env = env
        self.folder = folder
        self.pulse = pulse
        self.bus = None
        self.procs = {}
        self._client_config(folder)
        conf_dir = os.path.join(env["XDG_CONFIG_HOME"], "pipewire", "pipewire.conf.d")
        os.makedirs(conf_dir, exist_ok=True)
        with open(os.path.join(conf_dir, "vornic-test.conf"), "w") as f:
            f.write("context.properties = {\n"
                    "    default.clock.rate = %d\n"
                    "    default.clock.allowed-rates = [ %d ]\n"
                    "}\n"
                    "context.objects = [\n"
                    "    { factory = adapter\n"
                    "      args = {\n"
                    "          factory.name = support.null-audio-sink\n"
                    "          node.name = \"null\"\n"
                    "          node.description = \"Null output\"\n"
                    "          media.class = Audio/Sink\n"
                    "          audio.position = [ FL FR ]\n"
                    "          monitor.channel-volumes = true\n"
                    "      }\n"
                    "    }\n"
                    "]\n" % (rate, rate))
        test.addCleanup(self._stop_bus)

    def _spawn(self, name, command):
        log = open(os.path.join(self.folder, name + ".log"), "ab")
        try:
            return subprocess.Popen(command, env=self.env, stdout=log, stderr=log,
                                    start_new_session=True, preexec_fn=_die_with_parent)
        finally:
            log.close()

    def start(self):
        if self.bus is None:
            address = "unix:path=" + os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            self.bus = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                            "--address=" + address])
        self.test.addCleanup(self.stop)
        self.procs["pipewire"] = self._spawn("pipewire", ["pipewire"])
        self._wait(lambda: os.path.exists(os.path.join(self.env["XDG_RUNTIME_DIR"], "pipewire-0")),
                   "pipewire")
        self.procs["wireplumber"] = self._spawn("wireplumber", ["wireplumber"])
        if self.pulse:
            self.procs["pipewire-pulse"] = self._spawn("pipewire-pulse", ["pipewire-pulse"])
            self._wait(lambda: self.pactl("info", check=False).returncode == 0, "pipewire-pulse")
        # The session manager links streams once it has made the null sink the default.
        self._wait(lambda: self.default_sink() == "null", "wireplumber to take up the null sink")
        return self

    def _wait(self, condition, what):
        deadline = time.monotonic() + 20
        while not condition():
            ended = [n for n, p in self.procs.items() if p.poll() is not None]
            if ended or time.monotonic() > deadline:
                self.test.fail("%s did not start (%s ended):\n%s" % (what, ended, self.log()))
            time.sleep(0.05)

    def stop(self, sig=signal.SIGTERM):
        """The daemon and what serves through it stop; the session bus stays."""
        for name in ("pipewire-pulse", "wireplumber", "pipewire"):
            proc = self.procs.pop(name, None)
            if proc and proc.poll() is None:
                proc.send_signal(sig)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(10)

    def kill(self):
        """The daemon dies at once, as in a crash; the rest of it stops."""
        daemon = self.procs.get("pipewire")
        if daemon and daemon.poll() is None:
            daemon.kill()
            daemon.wait(10)
        self.stop()

    def _stop_bus(self):
        if self.bus:
            stop_process(self.bus)

    def log(self):
        text = ""
        for name in ("pipewire", "wireplumber", "pipewire-pulse"):
            try:
                with open(os.path.join(self.folder, name + ".log"), errors="replace") as f:
                    text += "--- %s\n%s" % (name, f.read())
            except OSError:
                pass
        return text

    def dump(self):
        out = subprocess.run(["pw-dump"], env=self.env, capture_output=True, text=True,
                             timeout=20)
        try:
            return json.loads(out.stdout or "[]")
        except ValueError:
            return []

    def default_sink(self):
        for o in self.dump():
            if o.get("props", {}).get("metadata.name") == "default":
                for entry in o.get("metadata") or []:
                    if entry.get("key") == "default.audio.sink":
                        return (entry.get("value") or {}).get("name")
        return None

    def nodes(self, application="Vornic"):
        """The graph's nodes of an application: [{"name", "state", "props"}]."""
        found = []
        for o in self.dump():
            info = o.get("info") or {}
            props = info.get("props") or {}
            if o.get("type", "").endswith(":Node") and props.get("application.name") == application:
                found.append({"name": props.get("node.name"), "state": info.get("state"),
                              "props": props})
        return found


class Recorder:
    """What the null sink plays, as raw 16-bit stereo at RATE, from now until stop()."""

    def __init__(self, server, path):
        self.path = path
        self.out = open(path, "wb")
        self.proc = subprocess.Popen(
            ["parec", "-d", "null.monitor", "--raw", "--format=s16le", "--rate=%d" % RATE,
             "--channels=%d" % CHANNELS, "--latency-msec=50"],
            env=server.env, stdout=self.out, stderr=subprocess.DEVNULL,
            start_new_session=True, preexec_fn=_die_with_parent)
        server.test.addCleanup(self.stop)
        # parec takes a second or more to connect; nothing before its first data is heard.
        deadline = time.monotonic() + 20
        while os.path.getsize(path) == 0:
            if self.proc.poll() is not None or time.monotonic() > deadline:
                server.test.fail("parec recorded nothing")
            time.sleep(0.02)

    def stop(self):
        stop_process(self.proc)
        self.out.close()

    def samples(self):
        """Both channels, interleaved, as floats in -1..1."""
        samples = array.array("h")
        with open(self.path, "rb") as f:
            data = f.read()
        samples.frombytes(data[:len(data) // 4 * 4])
        return [s / 32768.0 for s in samples]

    def left(self):
        """The left channel as floats in -1..1."""
        return self.samples()[0::2]


def rms(x):
    return math.sqrt(sum(v * v for v in x) / len(x)) if x else 0.0


def power(x, hz):
    """The strength of one frequency in the signal (Goertzel)."""
    c = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + c * s1 - s2, s1
    return s1 * s1 + s2 * s2 - c * s1 * s2


def sounding_spans(x, window=0.02, threshold=0.003, gap=0.15):
    """(start, end) in seconds of the stretches where the signal is audible: windows whose RMS
    passes the threshold, joined across silences shorter than `gap`."""
    n = int(window * RATE)
    spans = []
    for i in range(0, len(x) - n + 1, n):
        if rms(x[i:i + n]) >= threshold:
            t = i / RATE
            if spans and t - spans[-1][1] <= gap:
                spans[-1][1] = t + window
            else:
                spans.append([t, t + window])
    return [tuple(s) for s in spans]


def note_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12.0)


def onset(x, threshold=0.003, start=0):
    """The index of the first sample from `start` on whose level passes the threshold."""
    for i in range(start, len(x)):
        if abs(x[i]) >= threshold:
            return i
    return None


def envelope_db(x, at, ms=50, step_ms=5):
    """The level in dB of each `step_ms` slice of the `ms` milliseconds from sample `at`."""
    n = int(step_ms * RATE / 1000)
    return [20 * math.log10(max(rms(x[i:i + n]), 1e-6))
            for i in range(at, at + int(ms * RATE / 1000) - n + 1, n)]
