"""A PulseAudio server of a test's own: a null sink in the test's runtime folder, so the built-in
synthesizer finds it with its default driver as it would on a desktop, and a recorder of what
the sink plays (its monitor, through parec).

Every server started here is stopped again, whatever the test does.
"""

import array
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


def _die_with_parent():
    import ctypes
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class SoundServer:
    """pulseaudio with one null sink named "null", for clients whose XDG_RUNTIME_DIR is the
    test's own runtime folder. `env` is the environment of those clients; it gains the client
    configuration."""

    def __init__(self, test, env, folder):
        for tool in TOOLS:
            if shutil.which(tool) is None:
                test.fail("%s is missing: ./test installs it (tools/debian-packages.txt)" % tool)
        self.test = test
        self.env = env
        self.log_path = os.path.join(folder, "pulseaudio.log")
        self.proc = None
        # Clients never start a server of their own: a test without one means no server.
        client_conf = os.path.join(folder, "pulse-client.conf")
        with open(client_conf, "w") as f:
            f.write("autospawn = no\n")
        env["PULSE_CLIENTCONFIG"] = client_conf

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
