"""The accessibility bus of a test, as a desktop session has it: a session bus of the test's own
with the AT-SPI bus launcher on it, and what a screen reader would see of a program there,
asked through atspi_probe.py in a process of its own (libatspi keeps its first bus for good).

    bus = AccessibilityBus(world)        # started; stopped by the test's cleanup
    env = bus.env                         # for the program: QT_LINUX_ACCESSIBILITY_ALWAYS_ON too
    tree = bus.tree("vornic")             # every object, walked from the application
    with bus.listen("vornic", "object:state-changed:checked") as events:
        ...                               # events.wait_for(predicate)
"""

import json
import os
import queue
import subprocess
import threading

from harness import _die_with_parent, stop_process, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE = os.path.join(HERE, "atspi_probe.py")
PYTHON = "/usr/bin/python3"  # Debian's, which holds python3-pyatspi
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:

    def __init__(self, world):
        self.world = world
        socket = os.path.join(world.tmp, "session-bus")
        self.env = dict(world.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
        log = open(os.path.join(world.tmp, "a11y-bus.log"), "wb")
        world.addCleanup(log.close)
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--address=unix:path=" + socket],
            env=self.env, stdout=log, stderr=log, start_new_session=True,
            preexec_fn=_die_with_parent)
        world.addCleanup(self._stop, self.daemon)
        wait_for(lambda: os.path.exists(socket), 20, what="the session bus")
        self.launcher = subprocess.Popen(
            [LAUNCHER, "--launch-immediately"], env=self.env, stdout=log, stderr=log,
            start_new_session=True, preexec_fn=_die_with_parent)
        world.addCleanup(self._stop, self.launcher)
        wait_for(self._bus_is_up, 20, what="the accessibility bus")
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    @staticmethod
    def _stop(proc):
        # The launcher's own bus and registry run in its process group.
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, 15)
            except ProcessLookupError:
                pass
        stop_process(proc)

    def _bus_is_up(self):
        out = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, text=True,
            timeout=20)
        return out.returncode == 0 and "unix:" in out.stdout

    def probe(self, *args, check=True):
        out = subprocess.run([PYTHON, PROBE, *args], env=self.env, capture_output=True,
                             text=True, timeout=60)
        if check and out.returncode:
            raise AssertionError("atspi_probe %s failed: %s" % (" ".join(args), out.stderr))
        return json.loads(out.stdout) if out.returncode == 0 else None

    def tree(self, app):
        return self.probe("tree", app)

    def wait_tree(self, app, condition, what, timeout=30):
        """The tree, once condition holds for it (the program may still be starting)."""
        def ready():
            tree = self.probe("tree", app, check=False)
            return tree if tree and condition(tree) else None
        return wait_for(ready, timeout, interval=0.2, what=what)

    def listen(self, app, *events):
        return Listener(self, app, events)


class Listener:
    """Events of one application, heard by a probe from its start until the block ends."""

    def __init__(self, bus, app, events):
        self.proc = subprocess.Popen(
            [PYTHON, PROBE, "listen", app, *events], env=bus.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            preexec_fn=_die_with_parent)
        bus.world.addCleanup(stop_process, self.proc)
        self.lines = queue.Queue()
        self.heard = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        first = self.lines.get(timeout=30)
        if first != "ready":
            raise AssertionError("the listener did not start: %r" % first)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.strip())

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.proc.stdin.close()
        stop_process(self.proc)
        self.reader.join(10)
        self.proc.stdout.close()

    def wait_for(self, condition, what, timeout=10):
        """The first event heard (now or already) for which condition holds."""
        for event in self.heard:
            if condition(event):
                return event

        def next_match():
            try:
                line = self.lines.get(timeout=0.1)
            except queue.Empty:
                return None
            event = json.loads(line)
            self.heard.append(event)
            return event if condition(event) else None
        return wait_for(next_match, timeout, interval=0, what=what)
