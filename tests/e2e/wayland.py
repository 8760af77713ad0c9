"""Runs the real vornic on a Wayland compositor of the test's own: Debian's Weston 10.

Each test gets a Weston with its own runtime folder and socket, the pixman renderer (so that
its screen can be captured) and the desktop shell over a plain background, without panel or
animations. The compositor's own view of the windows comes from its debug protocol (the
"scene-graph" stream of weston-debug), its screen from weston-screenshooter.

Two backends:
- headless: no display and no seat at all. Nothing can be typed or clicked there, so the tests
  on it look and stop the program from outside (screenshots, signals).
- x11: Weston as a window on an Xvfb of the test's own. xdotool's XTEST events reach Weston
  as a real keyboard and pointer, which it hands to the focused Wayland client; that is how
  keys and clicks are driven on Wayland. Weston's X11 backend turns pointer motion into
  relative moves, so the pointer is first pinned to the output's corners (pin_pointer).
"""

import os
import re
import shutil
import subprocess
import tempfile

from harness import World, _die_with_parent, stop_process, wait_for

BACKGROUND = (0x2A, 0x6F, 0x97)
KEY_COLOUR = (0xFF, 0x00, 0xFF)
SOCKET = "wayland-vornic"
WESTON_TOOLS = ("weston", "weston-debug", "weston-screenshooter", "convert")

WESTON_INI = """\
[core]
idle-time=0

[shell]
background-color=0xff%02x%02x%02x
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
""" % BACKGROUND


class View:
    """A top-level window as the compositor shows it: its title and its rectangle."""

    def __init__(self, title, app, x1, y1, x2, y2):
        self.title, self.app = title, app
        self.x, self.y, self.width, self.height = x1, y1, x2 - x1, y2 - y1

    def __repr__(self):
        return "%r of %s at %d,%d %dx%d" % (self.title, self.app, self.x, self.y, self.width,
                                          self.height)


def read_pixels(path):
    """(width, height, rows of RGB bytes) of any picture ImageMagick reads."""
    data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True,
                          check=True, timeout=60).stdout
    magic, size, depth, pixels = data.split(b"\n", 3)
    width, height = map(int, size.split())
    if magic != b"P6" or depth != b"255" or len(pixels) != 3 * width * height:
        raise AssertionError("unexpected picture data from %s" % path)
    return width, height, pixels


def pixel(picture, x, y):
    width, _, pixels = picture
    i = 3 * (y * width + x)
    return tuple(pixels[i:i + 3])


class WestonWorld(World):
    """Base class of the tests on Weston: one compositor and one configuration per test.
    A subclass sets backend to "headless" or "x11"."""

    backend = "headless"
    output = (1024, 640)
    screen = "%dx%dx24" % output  # the Xvfb of the x11 backend: Weston's window fills it

    def setUp(self):
        for tool in WESTON_TOOLS:
            if shutil.which(tool) is None:
                self.fail("%s is missing: ./test installs it (tools/debian-test-packages.txt)"
                          % tool)
        super().setUp()

    def _start_display(self):
        if self.backend == "x11":
            super()._start_display()  # the Xvfb that Weston's window lives on
        else:
            self.env = dict(os.environ)
            for var in ("DISPLAY", "XAUTHORITY", "SESSION_MANAGER"):
                self.env.pop(var, None)
            self.env.update({"XDG_CONFIG_HOME": self.config, "ASAN_OPTIONS": "detect_leaks=0",
                             "LC_ALL": "C.UTF-8"})
        # The compositor's socket lies in the runtime folder that the program gets too.
        self.env.update({"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": SOCKET,
                         "QT_QPA_PLATFORM": "wayland"})
        self._start_weston()

    def _start_weston(self):
        ini = os.path.join(self.tmp, "weston.ini")
        with open(ini, "w") as f:
            f.write(WESTON_INI)
        log = open(os.path.join(self.tmp, "weston.log"), "wb")
        self.addCleanup(log.close)
        width, height = self.output
        self.weston = subprocess.Popen(
            ["weston", "--backend=%s-backend.so" % self.backend, "--use-pixman",
             "--width=%d" % width, "--height=%d" % height, "--socket=" + SOCKET,
             "--config=" + ini, "--debug"],
            env=self.env, stdout=log, stderr=log, start_new_session=True,
            preexec_fn=_die_with_parent)
        self.addCleanup(self._stop_weston)

        def shell_ready():
            if self.weston.poll() is not None:
                raise AssertionError("weston ended (%s):\n%s" % (self.weston.returncode,
                                                                 self.weston_log()))
            if not os.path.exists(os.path.join(self.runtime, SOCKET)):
                return False
            return "background for output" in self.scene_graph()
        wait_for(shell_ready, 30, 0.1, "weston and its desktop shell")

    def _stop_weston(self):
        stop_process(self.weston)

    def weston_log(self):
        with open(os.path.join(self.tmp, "weston.log"), errors="replace") as f:
            return f.read()

    # What the compositor knows.
    def scene_graph(self):
        done = subprocess.run(["weston-debug", "scene-graph"], env=self.env, capture_output=True,
                              text=True, timeout=20)
        return done.stdout

    def views(self):
        """The top-level windows on the screen, as the compositor places them."""
        found = re.findall(r"top-level window '([^']*)' of (\S+?),.*\n\s+position: "
                           r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", self.scene_graph())
        return [View(title, app, *map(int, rect)) for title, app, *rect in found]

    def popups(self):
        """The rectangles (x, y, width, height) of the popups on the screen: menus, tooltips."""
        found = re.findall(r"role xdg_popup,.*\n\s+position: "
                           r"\((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", self.scene_graph())
        return [(x1, y1, x2 - x1, y2 - y1) for x1, y1, x2, y2 in
                (tuple(map(int, rect)) for rect in found)]

    def wait_view(self, program, title="Vornic", timeout=30.0):
        def shown():
            if not program.running():
                raise AssertionError("vornic ended (%s) before its window appeared:\n%s"
                                     % (program.proc.returncode, program.log()))
            return next((v for v in self.views() if v.title == title), None)
        return wait_for(shown, timeout, 0.1, "the window %r on Weston" % title)

    def screenshot(self):
        """The compositor's whole output as a picture (width, height, pixels)."""
        folder = tempfile.mkdtemp(prefix="shot-", dir=self.tmp)
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True,
                       capture_output=True, timeout=30)
        files = os.listdir(folder)
        if len(files) != 1:
            raise AssertionError("weston-screenshooter wrote %s" % files)
        return read_pixels(os.path.join(folder, files[0]))

    # Input, on the x11 backend only.
    def pin_pointer(self):
        """Brings Weston's pointer to where the X pointer is: both stop at the corners."""
        width, height = self.output
        self.xdotool("mousemove", "0", "0")
        self.xdotool("mousemove", str(width - 1), str(height - 1))

    def click_at(self, x, y):
        self.xdotool("mousemove", str(x), str(y))
        self.xdotool("click", "1")
