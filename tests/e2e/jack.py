"""A JACK server of a test's own, and the JACK programs that meet Vornic there: jack_midi_dump on
vornic:midi_out, a JACK MIDI sender written with python3-rtmidi that plays into vornic:midi_in,
jack_rec on the synthesizer's audio ports and jack_evmon watching clients come and go.

The server is jackd with its dummy driver (no sound card, no realtime rights), which
JACK_DEFAULT_SERVER gives to the program and to this process alike. It runs synchronously (-S),
so a period that is late on a busy machine is late, not dropped. Its name comes from the pool
that every JACK test on the machine shares (tests/support/JackServer.h), taken under a lock file
for the test process's life: JACK keeps room for eight servers only, and a killed server keeps
its room until a server of the same name starts again. Everything started here is stopped
again, whatever the test does.

Client names. libjack binds a socket named after the client alone (/dev/shm/jack_NAME_UID_0),
whatever its server, until the server has connected to it: two tests that let clients of the same
name in at once, each on a server of its own, take each other's socket. So the clients made here
carry their server's name, this process speaks to the server through a client of its own (python3-
jack-client), and the JACK tools whose clients have a fixed name (jack_wait, jack_rec, jack_evmon)
let them in under a lock of that name, the lock Vornic takes for its own ("vornic").
"""

import array
import contextlib
import ctypes
import fcntl
import importlib.machinery
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import wave

from harness import _die_with_parent, stop_process, wait_for

RATE = 48000
PERIOD = 256
NAMES = 6  # vornic-jack-0 to -5, as the unit tests take them
TOOLS = ("jackd", "jack_wait", "jack_midi_dump", "jack_rec", "jack_evmon")


def _stop_with_parent():
    """Runs in jackd before exec: it is asked to stop when the test process dies, however it
    dies, so it gives its room in JACK's table back."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


_taken = None  # this process's name and its lock, kept for all its tests


def _take_name(test):
    """The name this process took before, else the first name of the pool that no other test
    holds, under its lock (kept open for the process's life): libjack keeps one view of its
    servers in a process, and closing a client of a server that went after another server came
    can hang it."""
    global _taken
    if _taken:
        return _taken
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline:
        for i in range(NAMES):
            name = "vornic-jack-%d" % i
            lock = open("/tmp/%s.lock" % name, "a")
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                _taken = name, lock
                return _taken
            except OSError:
                lock.close()
        time.sleep(0.2)
    test.fail("every JACK server name is taken by another test")


_jack_module = None


def _jack_client():
    """Debian's python3-jack-client, whose module is named `jack` as this file is (loaded once)."""
    global _jack_module
    if _jack_module:
        return _jack_module
    here = os.path.dirname(os.path.abspath(__file__))
    path = [p for p in sys.path if os.path.abspath(p or ".") != here]
    spec = importlib.machinery.PathFinder.find_spec("jack", path)
    if spec is None:
        raise ImportError("python3-jack-client is missing: ./test installs it")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    _jack_module = module
    return module


@contextlib.contextmanager
def client_name_lock(client):
    """Held while a client named `client` is let into a server (see the module's words)."""
    folder = "/dev/shm" if os.path.isdir("/dev/shm") else "/tmp"
    with open("%s/jack_%s_%d_0.lock" % (folder, client, os.getuid()), "a") as lock:
        deadline = time.monotonic() + 30
        while True:
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except OSError:
                if time.monotonic() > deadline:
                    break
                time.sleep(0.01)
        yield


class JackServer:
    """jackd for the clients whose environment is `env` (and this process)."""

    def __init__(self, test, env, folder):
        for tool in TOOLS:
            if shutil.which(tool) is None:
                test.fail("%s is missing: ./test installs it (tools/debian-test-packages.txt)"
                          % tool)
        self.test = test
        self.env = env
        self.folder = folder
        self.name, _ = _take_name(test)
        self.proc = None
        self.client = None
        self.clients = 0
        self.programs = []  # the JACK programs started for the test, stopped after the server
        self.closers = []   # this process's own JACK clients, closed before it
        self.rate = RATE
        for e in (env, os.environ):
            e["JACK_DEFAULT_SERVER"] = self.name
            e["JACK_NO_START_SERVER"] = "1"
        test.addCleanup(self.stop)

    def start(self, rate=RATE):
        """Starts jackd at `rate` and returns once it lets this process's client in."""
        jack = _jack_client()
        self.rate = rate
        log = open(os.path.join(self.folder, "jackd.log"), "ab")
        try:
            self.proc = subprocess.Popen(
                ["jackd", "-n", self.name, "--no-realtime", "-S", "-d", "dummy", "-r", str(rate),
                 "-p", str(PERIOD)],
                env=self.env, stdout=log, stderr=log, start_new_session=True,
                preexec_fn=_stop_with_parent)
        finally:
            log.close()

        def answers():
            if self.proc.poll() is not None:
                self.test.fail("jackd did not start:\n" + self.log())
            with client_name_lock("wait"):
                return self.run("jack_wait", "-c", "-s", self.name).stdout.startswith("running")
        wait_for(answers, 30, what="jackd " + self.name)
        self.client = jack.Client(self.client_name("tests"), no_start_server=True,
                                  servername=self.name)
        self.client.activate()
        return self

    def stop(self):
        """Stops jackd. This process's clients leave first, while the server answers and before a
        program of the test that is stopped could hold its periods up (a synchronous server waits
        for a client that died for seconds); those programs stop after it."""
        for close in reversed(self.closers):
            close()
        self.closers = []
        if self.client:
            self.client.deactivate()
            self.client.close()
            self.client = None
        if self.proc:
            stop_process(self.proc)
        for proc in self.programs:
            stop_process(proc)
        self.programs = []

    def own(self, proc):
        """A JACK program of the test's: stopped with the server, after it."""
        self.programs.append(proc)
        self.test.addCleanup(stop_process, proc)
        return proc

    def signal(self, sig):
        """Sends jackd a signal (SIGSTOP: it hangs; SIGCONT: it goes on)."""
        os.kill(self.proc.pid, sig)

    def client_name(self, kind):
        """A client name of the test's: its server's name in it keeps it apart from the clients
        of tests that run at once; the same from run to run, so what a client that went with its
        server leaves in /dev/shm is taken over by the next, not piled up."""
        self.clients += 1
        return "%s-%d-%s" % (kind, self.clients, self.name)

    def log(self):
        with open(os.path.join(self.folder, "jackd.log"), errors="replace") as f:
            return f.read()

    def run(self, *args, check=False):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              timeout=60, check=check)

    def ports(self):
        return [p.name for p in self.client.get_ports()]

    def connections(self, port):
        """The full names of the ports connected to `port` (none when it is not there)."""
        try:
            return [p.name for p in self.client.get_all_connections(port)]
        except Exception:  # jack.JackError: no such port
            return []

    def has_client(self, name):
        try:
            self.client.get_uuid_for_client_name(name)
            return True
        except Exception:  # jack.JackError: no such client
            return False

    def wait_port(self, port, timeout=20):
        wait_for(lambda: port in self.ports(), timeout, what="the JACK port " + port)

    def connect(self, a, b):
        self.client.connect(a, b)

    def disconnect(self, a, b):
        self.client.disconnect(a, b)


class MidiDump:
    """jack_midi_dump connected to a MIDI output port: every message it prints, as byte tuples,
    in order."""

    LINE = re.compile(r"^\s*\d+:\s+((?:[0-9a-f]{2}\s?)+)")

    def __init__(self, jack, port="vornic:midi_out"):
        self.jack = jack
        self.client = jack.client_name("dump")
        self.path = os.path.join(jack.folder, self.client + ".txt")
        with open(self.path, "wb") as out:
            self.proc = subprocess.Popen(
                ["stdbuf", "-oL", "jack_midi_dump", self.client], env=jack.env, stdout=out,
                stderr=subprocess.STDOUT, start_new_session=True, preexec_fn=_die_with_parent)
        jack.own(self.proc)
        jack.wait_port(self.client + ":input")
        jack.connect(port, self.client + ":input")
        self.seen = 0

    def messages(self):
        """Every message so far."""
        with open(self.path, errors="replace") as f:
            found = [self.LINE.match(line) for line in f]
        return [tuple(int(b, 16) for b in m.group(1).split()) for m in found if m]

    def new(self):
        """The messages since the last call (or since the mark)."""
        all_ = self.messages()
        fresh = all_[self.seen:]
        self.seen = len(all_)
        return fresh

    def wait(self, condition, timeout=10.0, what="the MIDI messages"):
        """Polls the messages since the last call until condition(messages) holds; those are
        taken and returned."""
        got = []

        def check():
            got.extend(self.new())
            return condition(got)
        wait_for(check, timeout, what=what)
        return got


def seen_within(condition, timeout):
    """Whether condition() holds within `timeout` seconds (polled; never raises)."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def notes(messages, kind=None):
    """(kind, note, velocity) of each note message, kind "on" or "off" (a note on of velocity 0
    is an off); only those of `kind` when it is given."""
    out = []
    for m in messages:
        if len(m) == 3 and m[0] & 0xF0 in (0x80, 0x90):
            k = "on" if m[0] & 0xF0 == 0x90 and m[2] > 0 else "off"
            if kind in (None, k):
                out.append((k, m[1], m[2]))
    return out


def is_reset(messages):
    """The 32 messages of a reset, somewhere in `messages`."""
    want = []
    for ch in range(16):
        want += [(0xB0 | ch, 64, 0), (0xB0 | ch, 123, 0)]
    for i in range(len(messages) - len(want) + 1):
        if list(messages[i:i + len(want)]) == want:
            return True
    return False


class AudioRecording:
    """jack_rec on the synthesizer's ports vornic:out_L and vornic:out_R for `seconds`, as 16-bit
    WAV; it starts recording once both connections are there."""

    def __init__(self, jack, seconds):
        self.jack = jack
        self.path = os.path.join(jack.folder, jack.client_name("rec") + ".wav")
        self.seconds = seconds

        def recording():
            if self.proc.poll() is not None:
                jack.test.fail("jack_rec ended before it recorded")
            return all(any(not c.startswith("system:") for c in jack.connections(port))
                       for port in ("vornic:out_L", "vornic:out_R"))
        with client_name_lock("jackrec"):
            self.proc = subprocess.Popen(
                ["jack_rec", "-f", self.path, "-d", str(seconds), "-b", "16", "vornic:out_L",
                 "vornic:out_R"], env=jack.env, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=_die_with_parent)
            jack.own(self.proc)
            wait_for(recording, 20, what="jack_rec on the synthesizer's ports")

    def channels(self):
        """Once jack_rec has ended: the left and the right channel as floats in -1..1."""
        wait_for(lambda: self.proc.poll() is not None, self.seconds + 30, what="jack_rec's end")
        with wave.open(self.path, "rb") as w:
            assert w.getsampwidth() == 2 and w.getnchannels() == 2, w.getparams()
            samples = array.array("h")
            samples.frombytes(w.readframes(w.getnframes()))
        both = [v / 32768.0 for v in samples]
        return both[0::2], both[1::2]


class Sender:
    """A JACK MIDI output port of this process (python3-rtmidi's JACK API), "sender:out"."""

    def __init__(self, jack, name="sender"):
        import rtmidi  # Debian's python3-rtmidi
        self.jack = jack
        self.client = jack.client_name(name)
        self.out = rtmidi.MidiOut(rtmidi.API_UNIX_JACK, self.client)
        self.out.open_virtual_port("out")
        self.port = self.client + ":out"
        jack.wait_port(self.port)
        jack.closers.append(self.close)

    def send(self, *message):
        self.out.send_message(list(message))

    def close(self):
        """The port and the client go (python-rtmidi keeps its client until delete())."""
        if self.out:
            self.out.close_port()
            self.out.delete()
            self.out = None
