"""Orca, the screen reader, on the accessibility bus of a test, and what it says.

    bus = AccessibilityBus(world)
    orca = Orca(world, bus)          # started and ready; stopped by the test's cleanup
    mark = orca.mark()
    ...                              # keys typed on the program
    orca.wait_said("Octave 3", mark) # what Orca said since the mark, once it said that
    orca.said(mark)                  # everything it said since, its key echo left out

Orca runs with its settings as they come (a settings folder of its own that starts empty) and
writes each thing it says to its debug log as a SPEECH OUTPUT line (orca_run.py), which is what
is read here: the speech server it would speak through is not needed for that. Its key echo (it
says each key pressed, "3", "page up") is told apart from the rest.
"""

import os
import re
import subprocess

from harness import _die_with_parent, stop_process, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "orca_run.py")
PYTHON = "/usr/bin/python3"  # Debian's, which holds Orca's modules

# Orca 43's debug log: "SPEECH OUTPUT: 'text'" then the voice, with no blank between for what it
# says and with one for the echo of a key ("'3 ' {...}", "'caps lock on' {...}").
_LINE = re.compile(r" - SPEECH OUTPUT: '(.*)'( ?)(?: voice=\w+)?\{", re.DOTALL)
_TIME = re.compile(r"\d\d:\d\d:\d\d\.\d+ - ")
_GOES_ON = " " * 18


class Orca:

    def __init__(self, world, bus):
        self.log_path = os.path.join(world.tmp, "orca.log")
        home = os.path.join(world.tmp, "orca-home")
        prefs = os.path.join(world.tmp, "orca-settings")
        for folder in (home, prefs):
            os.makedirs(folder, exist_ok=True)
        env = dict(bus.env)
        # Nothing of the user's own: Orca's settings, caches and data live in the test's folder.
        env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
                    "XDG_CACHE_HOME": os.path.join(home, "cache")})
        self.out_path = os.path.join(world.tmp, "orca.out")
        out = open(self.out_path, "wb")
        world.addCleanup(out.close)
        self.proc = subprocess.Popen([PYTHON, RUN, self.log_path, prefs], env=env, stdout=out,
                                     stderr=out, start_new_session=True,
                                     preexec_fn=_die_with_parent)
        world.addCleanup(stop_process, self.proc)
        wait_for(lambda: self._ready(), 30, interval=0.1, what="Orca to start")

    def _ready(self):
        if self.proc.poll() is not None:
            with open(self.out_path, errors="replace") as f:
                raise AssertionError("Orca ended (%s):\n%s%s"
                                     % (self.proc.returncode, f.read(), self._log()))
        return "Screen reader on" in self.said(echo=True)

    def _log(self):
        try:
            with open(self.log_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def _entries(self):
        """The log's entries: a line with a time, and the lines that go on from it (indented)."""
        entry = None
        for line in self._log().splitlines():
            if _TIME.match(line):
                if entry is not None:
                    yield entry
                entry = line
            elif entry is not None and line.startswith(_GOES_ON):
                entry += "\n" + line[len(_GOES_ON):]
        if entry is not None:
            yield entry

    def _utterances(self):
        """Everything Orca said, in order, as (text, is the echo of a key). A text of several
        lines is one line here, its blanks made one."""
        out = []
        for entry in self._entries():
            m = _LINE.search(entry)
            if m:
                text = " ".join(m.group(1).split())
                # Orca ends what it says with a full stop after a word; the text is without it.
                text = re.sub(r"(?<=\w)\.$", "", text)
                out.append((text, bool(m.group(2))))
        return out

    def mark(self):
        """Where the next thing Orca says will be."""
        return len(self._utterances())

    def said(self, mark=0, echo=False):
        """What Orca said from the mark on; its key echo too when asked."""
        return [text for text, is_echo in self._utterances()[mark:] if echo or not is_echo]

    def wait_said(self, text, mark=0, timeout=15):
        """What Orca said from the mark on, once it has said `text`."""
        def heard():
            said = self.said(mark)
            return said if text in said else None
        try:
            return wait_for(heard, timeout, interval=0.05, what="Orca to say %r" % text)
        except AssertionError:
            raise AssertionError("Orca did not say %r; it said %r" % (text, self.said(mark, True)))
