"""What the side-by-side scripts share: one Xvfb and one PulseAudio server with a null sink for
the whole run, Vornic and VMPK (its FluidSynth output, or its defaults) each started with a fresh
configuration folder, and the X and process facts they read.

Nothing here asserts anything: the scripts print what they measured."""

import ctypes
import os
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time

RATE = 48000
MIDIMAP_KEY = r"HKCU\SOFTWARE\Microsoft\Windows\CurrentVersion\Multimedia\MIDIMap"
SYNTH_KEY = r"HKCU\Software\Brennow Software\Vornic\Synth"
OPTIONS_KEY = r"HKLM\Software\Brennow Software\Vornic\Options"
SETUP_KEY = r"HKLM\Software\Brennow Software\Vornic\Setup"
VMPK_TITLE = "Virtual MIDI Piano Keyboard"
FLUID_R3 = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
DEFAULT_GM = "/usr/share/sounds/sf2/default-GM.sf2"


def die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def install_peer():
    """VMPK (and FluidR3, the SoundFont the comparison uses) in one apt transaction that keeps
    libfluidsynth-dev: VMPK pulls in JACK 2, whose development files replace JACK 1's."""
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "vmpk",
                    "fluid-soundfont-gm", "libfluidsynth-dev", "libjack-jackd2-dev"],
                   env=env, check=True)


def default_soundfont():
    return FLUID_R3 if os.path.exists(FLUID_R3) else os.path.realpath(DEFAULT_GM)


def summary(values):
    values = sorted(values)
    if not values:
        return {}

    def q(p):
        return values[min(len(values) - 1, int(p * (len(values) - 1) + 0.5))]
    return {"n": len(values), "median": statistics.median(values), "p10": q(0.1),
            "p90": q(0.9), "min": values[0], "max": values[-1]}


class World:
    """Xvfb, a PulseAudio null sink and a MapNotify watcher, for the whole run."""

    def __init__(self, bin_dir):
        self.bin = os.path.abspath(bin_dir)
        for exe in ("vornic", "vornic-reg"):
            if not os.access(os.path.join(self.bin, exe), os.X_OK):
                raise SystemExit("%s is not built in %s" % (exe, self.bin))
        if shutil.which("vmpk") is None:
            raise SystemExit("vmpk is not installed: run again with --install (as root)")
        self.tmp = tempfile.mkdtemp(prefix="vornic-bench-")
        self.runtime = os.path.join(self.tmp, "run")
        os.makedirs(self.runtime, mode=0o700)
        self.procs = []
        self.env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "QT_LOGGING_RULES"):
            self.env.pop(var, None)
        client_conf = os.path.join(self.tmp, "pulse-client.conf")
        with open(client_conf, "w") as f:
            f.write("autospawn = no\n")
        self.env.update({"XDG_RUNTIME_DIR": self.runtime, "QT_QPA_PLATFORM": "xcb",
                         "PULSE_CLIENTCONFIG": client_conf, "LC_ALL": "C.UTF-8",
                         "XDG_CONFIG_HOME": os.path.join(self.tmp, "pulse-config")})
        self._start_display()
        self._start_sound_server()
        self.maps = []  # (monotonic time, window id) of every top-level window mapped
        self._maps_lock = threading.Lock()
        self._watch_maps()

    def close(self):
        for p in reversed(self.procs):
            self.stop(p)
        shutil.rmtree(self.tmp, True)

    def spawn(self, args, env=None, **kw):
        p = subprocess.Popen(args, env=env or self.env, start_new_session=True,
                             preexec_fn=die_with_parent, **kw)
        self.procs.append(p)
        return p

    def _start_display(self):
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten",
                    "tcp", "-noreset"], pass_fds=(w,), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise SystemExit("Xvfb did not start")
            number += chunk
        os.close(r)
        self.env["DISPLAY"] = ":" + number.decode().strip()

    def _start_sound_server(self):
        self.pulse = self.spawn(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "-L", "module-null-sink sink_name=null rate=%d" % RATE,
             "-L", "module-native-protocol-unix auth-anonymous=1"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while self.pactl("info").returncode != 0:
            if time.monotonic() > deadline:
                raise SystemExit("pulseaudio did not start")
            time.sleep(0.05)

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.env, capture_output=True, text=True,
                              timeout=20)

    def sink_inputs(self):
        """[(application name, buffer latency ms, sink latency ms)] of the playing streams."""
        streams = []
        for block in self.pactl("list", "sink-inputs").stdout.split("Sink Input #")[1:]:
            name = re.search(r'application\.name = "([^"]*)"', block)
            buf = re.search(r"Buffer Latency: ([\d.]+) usec", block)
            sink = re.search(r"Sink Latency: ([\d.]+) usec", block)
            streams.append((name.group(1) if name else "?",
                            float(buf.group(1)) / 1000 if buf else float("nan"),
                            float(sink.group(1)) / 1000 if sink else float("nan")))
        return streams

    def _watch_maps(self):
        xev = self.spawn(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

        def read():
            # "MapNotify event, ... window ROOT," then "    event ROOT, window ID, ...".
            pending = None
            for line in xev.stdout:
                if line.startswith("MapNotify event"):
                    pending = time.monotonic()
                    continue
                m = re.search(r"event 0x[0-9a-f]+, window (0x[0-9a-f]+)", line)
                if pending is not None and m:
                    with self._maps_lock:
                        self.maps.append((pending, int(m.group(1), 16)))
                pending = None
        threading.Thread(target=read, daemon=True).start()
        time.sleep(0.3)

    def window_name(self, window):
        out = subprocess.run(["xdotool", "getwindowname", str(window)], env=self.env,
                             capture_output=True, text=True, timeout=10)
        return out.stdout.strip()

    def wait_mapped(self, title, since, proc, timeout=30):
        """The time and id of the first window called `title` mapped after `since`."""
        seen = set()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._maps_lock:
                fresh = [(t, w) for t, w in self.maps if t >= since and w not in seen]
            for t, w in fresh:
                seen.add(w)
                if self.window_name(w) == title:
                    return t, w
            if proc.poll() is not None:
                raise SystemExit("%s ended before its window showed" % title)
            time.sleep(0.01)
        raise SystemExit("no window %r within %d s" % (title, timeout))

    def focus(self, window):
        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=self.env,
                       timeout=10, capture_output=True)

    def press(self, window, key, hold=0.3):
        """A key held on the window for `hold` seconds (xdotool, real X events)."""
        self.focus(window)
        subprocess.run(["xdotool", "keydown", key], env=self.env, timeout=10, check=True)
        time.sleep(hold)
        subprocess.run(["xdotool", "keyup", key], env=self.env, timeout=10, check=True)

    def corked(self, application):
        """Whether the streams of `application` at the sound server are corked (None: no
        stream)."""
        out = self.pactl("list", "sink-inputs").stdout
        states = [re.search(r"Corked: (\w+)", block).group(1) == "yes"
                  for block in out.split("Sink Input #")[1:]
                  if 'application.name = "%s"' % application in block]
        return all(states) if states else None

    def sink_state(self):
        """The null sink's state: RUNNING, IDLE or SUSPENDED."""
        for line in self.pactl("list", "sinks", "short").stdout.splitlines():
            fields = line.split()
            if len(fields) >= 7 and fields[1] == "null":
                return fields[6]
        return "?"

    # The programs.
    def vornic_config(self, output, soundfont=None, extra=()):
        """A fresh configuration folder whose store names `output` ("synth" or "recorder")."""
        config = tempfile.mkdtemp(prefix="vornic-", dir=self.tmp)
        env = dict(self.env, XDG_CONFIG_HOME=config)

        def add(key, name, data):
            subprocess.run([os.path.join(self.bin, "vornic-reg"), "add", key, "/v", name, "/t",
                            "REG_SZ", "/d", data, "/f"], env=env, check=True,
                           capture_output=True)
        if output == "synth":
            add(MIDIMAP_KEY, "CurrentInstrument", "Vornic Synthesizer")
            if soundfont:
                add(SYNTH_KEY, "SoundFont", soundfont)
        else:
            add(MIDIMAP_KEY, "CurrentInstrument", "MIDI File: " + os.path.join(config, "take.mid"))
        for key, name, data in extra:
            add(key, name, data)
        return env

    def vmpk_config(self, soundfont=None):
        """A fresh configuration folder: VMPK's defaults, or its FluidSynth output playing
        `soundfont` through PulseAudio."""
        config = tempfile.mkdtemp(prefix="vmpk-", dir=self.tmp)
        if soundfont:
            os.makedirs(os.path.join(config, "vmpk.sourceforge.net"))
            with open(os.path.join(config, "vmpk.sourceforge.net", "VMPK.conf"), "w") as f:
                f.write("[Connections]\nOutputDriver=FluidSynth\nInputDriver=\n\n"
                        "[FluidSynth]\nInstrumentsDefinition=%s\nAudioDriver=pulseaudio\n"
                        % soundfont)
        return dict(self.env, XDG_CONFIG_HOME=config)

    def start(self, which, env):
        exe = os.path.join(self.bin, "vornic") if which == "vornic" else "vmpk"
        t0 = time.monotonic()
        proc = self.spawn([exe], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return t0, proc

    def stop(self, proc):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(10)


def status_kb(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime
