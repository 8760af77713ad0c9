#!/usr/bin/python3
"""Orca, the screen reader, as Debian ships it and with its settings as they come, for one test:

    orca_run.py DEBUG_FILE PREFS_DIR

Orca runs on the accessibility bus of the environment it is given and writes its debug log to
DEBUG_FILE, one line as soon as it is written (a SPEECH OUTPUT line for each thing it says), with
its settings in PREFS_DIR, which starts empty (so every setting is Orca's default).

/usr/bin/orca is not used: it refuses to start while any other Orca of the same user runs, and
with --replace it kills them, so tests running side by side would stop each other's screen
reader (and a desktop's own). This runs the same Orca, by its own main(), without that check.
"""

import os
import sys

# Orca's own package, not a module of the tests that lie beside this file.
sys.path = [p for p in sys.path if os.path.abspath(p or ".") != os.path.dirname(__file__)]

from orca import debug  # noqa: E402


def main(debug_file, prefs_dir):
    debug.debugLevel = debug.LEVEL_ALL
    debug.eventDebugLevel = debug.LEVEL_OFF
    # Line by line: the test reads what was said while Orca runs.
    debug.debugFile = open(debug_file, "w", buffering=1)
    from orca import orca
    manager = orca.getSettingsManager()
    manager.activate(prefs_dir, {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
