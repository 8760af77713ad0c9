"""Drives the real vornic under a virtual X server.

Each test gets a world of its own: an Xvfb on a free display, a temporary configuration folder
whose registry store makes the MIDI file recorder the mapper's device, and helpers to start the
program, type on it with real key events (xdotool, XTEST), close it and read what it recorded.
Everything started here is stopped again, whatever the test does.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import mido

SETUP_KEY = r"HKLM\Software\Brennow Software\Vornic\Setup"
MIDIMAP_KEY = r"HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Multimedia\MIDIMap"
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
SYNTH_KEY = r"HKCU\Software\Brennow Software\Vornic\Synth"

TOOLS = ("Xvfb", "xdotool", "xwininfo")


def _die_with_parent():
    """Runs in the child before exec: it gets SIGKILL when the test process dies, however it
    dies, so no Xvfb or vornic outlives a test run that was killed."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def bin_dir():
    path = os.environ.get("VORNIC_BIN_DIR") or os.path.join(TOP, "build", "test", "bin")
    return os.path.abspath(path)


def project_version():
    """The version the build gives the programs, as the top CMakeLists.txt states it."""
    if os.environ.get("VORNIC_VERSION"):
        return os.environ["VORNIC_VERSION"]
    with open(os.path.join(TOP, "CMakeLists.txt")) as f:
        return re.search(r"project\(Vornic VERSION ([\d.]+)", f.read()).group(1)


def stop_process(proc, timeout=10):
    """Ends a helper process (a server, a recorder): asked first, killed if it does not go."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout)


def wait_for(condition, timeout=10.0, interval=0.05, what="condition"):
    """Polls until condition() is truthy and returns its value; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Event:
    """One recorded MIDI message and its time in milliseconds since the device was opened."""

    def __init__(self, ms, msg):
        self.ms = ms
        self.msg = msg

    def __repr__(self):
        return "%d ms %s" % (self.ms, self.msg)


def read_recording(path):
    # The file reads whole between any two of the recorder's writes; a read that straddles one
    # of them may still see parts of two states, and is simply made again.
    for _ in range(20):
        try:
            midi = mido.MidiFile(path)
            break
        except (IOError, EOFError, KeyError, ValueError):
            time.sleep(0.01)
    else:
        midi = mido.MidiFile(path)
    events, ticks = [], 0
    for msg in midi.tracks[0]:
        ticks += msg.time  # one tick is one millisecond
        if not msg.is_meta:
            events.append(Event(ticks, msg))
    return events


def is_reset(events):
    """The 32 messages of a MIDI reset: sustain off and all notes off on each channel."""
    if len(events) != 32:
        return False
    want = []
    for ch in range(16):
        want += [("control_change", ch, 64, 0), ("control_change", ch, 123, 0)]
    got = [(e.msg.type, getattr(e.msg, "channel", None), getattr(e.msg, "control", None),
            getattr(e.msg, "value", None)) for e in events]
    return got == want


def unbalanced(events):
    """What breaks the balance of a recorded stream, in words: for each (channel, note), a
    note on while the note sounds, a note off while it does not, or a note that sounds at the
    end. A reset (controller 123 or 120) ends the notes of its channel; one late note off of a
    note it ended does no harm. Empty when the stream is balanced."""
    OFF, ON, ENDED = 0, 1, 2
    state, faults = {}, []
    for e in events:
        m = e.msg
        if m.type == "control_change" and m.control in (120, 123):
            for key, s in state.items():
                if key[0] == m.channel and s == ON:
                    state[key] = ENDED
            continue
        if m.type not in ("note_on", "note_off"):
            continue
        key = (m.channel, m.note)
        s = state.get(key, OFF)
        on = m.type == "note_on" and m.velocity > 0
        if on and s == ON:
            faults.append("%s: note %d on channel %d went on again before its note off"
                          % (e, m.note, m.channel + 1))
        if not on and s == OFF:
            faults.append("%s: note %d on channel %d went off twice"
                          % (e, m.note, m.channel + 1))
        state[key] = ON if on else OFF
    faults += ["note %d on channel %d still sounds" % (key[1], key[0] + 1)
               for key, s in sorted(state.items()) if s == ON]
    return faults


class Program:
    """One running vornic."""

    def __init__(self, world, proc, log_path):
        self.world = world
        self.proc = proc
        self.log_path = log_path
        self.window = None

    def log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_window(self, name="Vornic", timeout=30.0):
        def found():
            if self.proc.poll() is not None:
                raise AssertionError("vornic ended (%s) before its window appeared:\n%s"
                                     % (self.proc.returncode, self.log()))
            ids = self.world.search_windows(name)
            return ids[0] if ids else None
        self.window = wait_for(found, timeout, what="the window %r" % name)
        return self.window

    def visible_windows(self):
        """The program's mapped top-level windows (its popup menus included)."""
        out = self.world.xdotool("search", "--onlyvisible", "--pid", str(self.proc.pid),
                                 check=False)
        return [int(w) for w in out.stdout.split()]

    def running(self):
        return self.proc.poll() is None

    def wait(self, timeout=20.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("vornic did not end within %.0f s:\n%s" % (timeout, self.log()))

    def stop(self, sig=signal.SIGTERM, timeout=20.0):
        if self.running():
            self.proc.send_signal(sig)
        return self.wait(timeout)

    def kill(self):
        if self.running():
            self.proc.kill()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                pass

    # Geometry of the program's top-level window, in pixels on the screen.
    def geometry(self):
        return self.world.geometry(self.window)

    def focus(self):
        self.world.xdotool("windowactivate", "--sync", str(self.window), check=False)
        self.world.xdotool("windowfocus", "--sync", str(self.window))

    def click(self, x, y, button=1):
        """Clicks at (x, y) pixels from the window's corner."""
        self.world.xdotool("mousemove", "--window", str(self.window), str(x), str(y))
        time.sleep(0.05)
        self.world.xdotool("click", str(button))


class World(unittest.TestCase):
    """Base class of the end-to-end tests: one display and one configuration per test."""

    screen = "1280x800x24"

    def setUp(self):
        for tool in TOOLS:
            if shutil.which(tool) is None:
                self.fail("%s is missing: ./test installs it (tools/debian-demo-packages.txt)"
                          % tool)
        self.bin = bin_dir()
        self.vornic = os.path.join(self.bin, "vornic")
        self.reg_tool = os.path.join(self.bin, "vornic-reg")
        for exe in (self.vornic, self.reg_tool):
            self.assertTrue(os.access(exe, os.X_OK), "%s is not built" % exe)
        self.tmp = tempfile.mkdtemp(prefix="vornic-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.config = os.path.join(self.tmp, "config")
        self.runtime = os.path.join(self.tmp, "run")
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)
        self.recording = os.path.join(self.tmp, "out.mid")
        self.programs = []
        self.addCleanup(self._stop_programs)
        self._start_display()
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", "MIDI File: " + self.recording)

    # The virtual X server.
    def _start_display(self):
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.tmp, "xvfb.log"), "wb")
        self.addCleanup(log.close)
        # -displayfd: the server picks a free display itself and writes its number back.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten",
             "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=log, stderr=log, start_new_session=True,
            preexec_fn=_die_with_parent)
        self.addCleanup(self._stop_display)
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                os.close(read_fd)
                self.fail("Xvfb did not start")
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            "QT_QPA_PLATFORM": "xcb",
            "ASAN_OPTIONS": "detect_leaks=0",
            "LC_ALL": "C.UTF-8",
        })
        for var in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
            self.env.pop(var, None)

    def _stop_display(self):
        stop_process(self.xvfb)

    def _stop_programs(self):
        for p in self.programs:
            p.kill()

    # Registry store of this test.
    def reg(self, *args, check=True):
        return subprocess.run([self.reg_tool, *args], env=self.env, capture_output=True,
                              text=True, timeout=30, check=check)

    def reg_add(self, key, name, data, type_="REG_SZ"):
        self.reg("add", key, "/v", name, "/t", type_, "/d", data, "/f")

    def reg_delete(self, key, name=None):
        args = ["delete", key] + (["/v", name] if name else []) + ["/f"]
        self.reg(*args, check=False)

    def reg_values(self, key):
        """The values of a key as {name: text}; {} when the key does not exist."""
        out = self.reg("query", key, check=False)
        values = {}
        for line in out.stdout.splitlines():
            m = re.match(r"^    (.+?)    (REG_\w+)    (.*)$", line)
            if m:
                values[m.group(1)] = m.group(3)
        return values

    # X tools.
    def xdotool(self, *args, check=True, timeout=20):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=timeout, check=check)

    def search_windows(self, name):
        out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(name),
                           check=False)
        return [int(w) for w in out.stdout.split()]

    def geometry(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env, capture_output=True,
                             text=True, timeout=20, check=True).stdout

        def field(label):
            return int(re.search(r"%s:\s+(-?\d+)" % label, out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                field("Height"))

    def key(self, *keys, delay_ms=60):
        self.xdotool("key", "--delay", str(delay_ms), *keys)

    def keydown(self, key):
        self.xdotool("keydown", key)

    def keyup(self, key):
        self.xdotool("keyup", key)

    def screenshot(self, path, window="root"):
        subprocess.run(["import", "-display", self.display, "-window", str(window), path],
                       env=self.env, check=True, timeout=30, capture_output=True)

    # The program.
    def start(self, wait=True, extra_env=None, args=()):
        log_path = os.path.join(self.tmp, "vornic-%d.log" % len(self.programs))
        env = dict(self.env)
        env.update(extra_env or {})
        with open(log_path, "wb") as log:
            proc = subprocess.Popen([self.vornic, *args], env=env, stdout=log, stderr=log,
                                    cwd=self.tmp, start_new_session=True,
                                    preexec_fn=_die_with_parent)
        program = Program(self, proc, log_path)
        self.programs.append(program)
        if wait:
            program.wait_window()
            program.focus()
        return program

    def events(self):
        return read_recording(self.recording)
