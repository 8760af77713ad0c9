"""Vornic on a JACK server of the test's own: the JACK MIDI output read by jack_midi_dump, and the
server stopping under a playing Vornic."""

import os
import re
import unittest

from harness import SETUP_KEY, World, wait_for
from jack import JackServer, MidiDump, is_reset, notes


class Jack(World):

    def setUp(self):
        super().setUp()
        self.jack = JackServer(self, self.env, self.tmp).start()
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.reg_add(SETUP_KEY, "Vol", "100000")  # velocity 100

    def start_on_jack(self, *args):
        vornic = self.start(args=["--output", "JACK MIDI", *args])
        self.jack.wait_port("vornic:midi_out")
        return vornic

    def listen(self, vornic):
        """jack_midi_dump on vornic:midi_out, once the connection carries what Vornic sends: Esc
        (panic, a reset) until the dump shows one."""
        dump = MidiDump(self.jack)

        def reset_seen():
            vornic.focus()
            self.key("Escape")
            return wait_for(lambda: is_reset(dump.messages()) or None, 1.0, what="a reset")
        try:
            wait_for(reset_seen, 20, interval=0, what="a reset through the new connection")
        except AssertionError:
            self.fail("nothing reached jack_midi_dump:\n" + vornic.log())
        dump.new()
        return dump

    def midi_warnings(self, vornic):
        return [line for line in vornic.log().splitlines() if line.startswith("vornic.midi:")]

    def test_the_output_connects_nowhere_and_plays_a_chord_at_each_key(self):
        self.reg_add(SETUP_KEY, "Chord", "8")  # Major 9th
        vornic = self.start_on_jack()
        self.assertEqual(self.jack.connections("vornic:midi_out"), [],
                         "the output connects nowhere by itself")
        dump = self.listen(vornic)
        self.key("a")
        got = dump.wait(lambda m: len(notes(m, "off")) >= 5, what="the chord and its release")
        self.assertEqual(notes(got), [("on", n, 100) for n in (48, 52, 55, 59, 62)] +
                         [("off", n, 0) for n in (48, 52, 55, 59, 62)])
        self.assertEqual(vornic.stop(), 0)
        # What the close sent went out before the port went away.
        self.assertTrue(is_reset(dump.wait(is_reset, what="the close's reset")))

    def test_the_server_stopping_leaves_vornic_playing_without_an_output(self):
        vornic = self.start_on_jack()
        dump = self.listen(vornic)
        self.keydown("a")
        dump.wait(lambda m: notes(m, "on"), what="the held note")
        before = self.midi_warnings(vornic)  # no ALSA sequencer here, say
        self.jack.stop()
        # One line says so, and a message; the program plays on.
        box = wait_for(lambda: [w for w in self.search_windows("Vornic") if w != vornic.window],
                       20, what="the message")[0]
        self.assertTrue(vornic.running())
        self.assertEqual(len(self.midi_warnings(vornic)), len(before) + 1, vornic.log())
        self.assertIn("JACK server stopped", self.midi_warnings(vornic)[-1])
        self.xdotool("windowfocus", "--sync", str(box))
        self.key("Return")
        wait_for(lambda: box not in self.search_windows("Vornic"), 10, what="the message to close")
        self.keyup("a")
        vornic.focus()
        self.key("s", "d", "Escape")
        self.assertTrue(vornic.running())
        self.assertEqual(vornic.stop(), 0)
        self.assertIn("Octave", self.reg_values(SETUP_KEY), "the settings were saved")
        self.assertEqual(len(self.midi_warnings(vornic)), len(before) + 1, vornic.log())


if __name__ == "__main__":
    unittest.main()
