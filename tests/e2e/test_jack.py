"""Vornic on a JACK server of the test's own: the JACK MIDI output read by jack_midi_dump, a MIDI
keyboard played into vornic:midi_in through the chord engine (a sender written with
python3-rtmidi), and the server stopping under a playing Vornic."""

import re
import subprocess
import time
import unittest

from harness import MIDIMAP_KEY, SETUP_KEY, SYNTH_KEY, World, wait_for
from jack import (AudioRecording, JackServer, MidiDump, Sender, is_reset, notes,
                  seen_within)
from sound import note_hz, power, sounding_spans

LABEL4 = (347, 81)  # the MIDI OUT label: 4440, 1140; 1530 x 165 twips
MENU_BUTTON = (60, 10)
PROBE = (0xBF, 0, 0)  # bank select on channel 16: Vornic passes it on, on its own channel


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
            return seen_within(lambda: is_reset(dump.messages()), 1.0)
        try:
            wait_for(reset_seen, 20, interval=0, what="a reset through the new connection")
        except AssertionError:
            self.fail("nothing reached jack_midi_dump:\n" + vornic.log())
        dump.new()
        return dump

    def play_in(self, vornic):
        """A sender into vornic:midi_in and jack_midi_dump on vornic:midi_out, once both
        connections carry what is sent: a probe until the dump shows it come through."""
        self.jack.wait_port("vornic:midi_in")
        dump = MidiDump(self.jack)
        sender = Sender(self.jack)
        self.jack.connect(sender.port, "vornic:midi_in")

        def through():
            sender.send(*PROBE)
            return seen_within(lambda: (0xB0, 0, 0) in dump.messages(), 1.0)
        try:
            wait_for(through, 20, interval=0, what="a message through Vornic")
        except AssertionError:
            self.fail("nothing came through Vornic:\n" + vornic.log())
        dump.new()
        return sender, dump

    def choose(self, vornic, keys, opener=MENU_BUTTON):
        """Opens the popup menu (or the list under the MIDI OUT label) and types `keys`."""
        shown = len(vornic.visible_windows())
        vornic.click(*opener)
        wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the popup menu")
        self.key(*keys)
        wait_for(lambda: len(vornic.visible_windows()) == shown, 10, what="the menu to close")

    def outputs(self):
        """The MIDI output list as Vornic shows it now, from the line that refuses an output
        that is not there."""
        out = subprocess.run([self.vornic, "--output", "?"], env=self.env, capture_output=True,
                             text=True, timeout=60, cwd=self.tmp)
        return re.findall(r'"([^"]*)"', out.stderr.split("the outputs here are", 1)[1])

    def midi_warnings(self, vornic):
        return [line for line in vornic.log().splitlines() if line.startswith("vornic.midi:")]

    def synth_lines(self, vornic):
        return [line for line in vornic.log().splitlines() if line.startswith("vornic.synth:")]

    def stop_the_server_and_play_on(self, vornic, before):
        """Stops the JACK server while "a" is held: one vornic.midi line says so, and a message;
        the program plays on, on no output, and ends well."""
        self.jack.stop()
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
        self.assertEqual(len(self.midi_warnings(vornic)), len(before) + 1, vornic.log())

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
        self.stop_the_server_and_play_on(vornic, before)
        self.assertIn("Octave", self.reg_values(SETUP_KEY), "the settings were saved")


    def test_an_input_note_plays_its_chord_and_its_release_stops_it_after_a_chord_change(self):
        self.reg_add(SETUP_KEY, "Chord", "1")  # Major
        vornic = self.start_on_jack("--input", "JACK MIDI")
        sender, dump = self.play_in(vornic)
        sender.send(0x93, 60, 90)  # channel 4 comes out on Vornic's own
        got = dump.wait(lambda m: len(notes(m, "on")) >= 4, what="the chord")
        self.assertEqual(notes(got), [("on", n, 90) for n in (60, 64, 67, 72)])
        self.assertEqual({m[0] for m in got}, {0x90})
        vornic.focus()
        self.key("Right")  # Minor
        sender.send(0xB3, 1, 64)  # the modulation wheel goes through
        sender.send(0x83, 60, 0)
        got = dump.wait(lambda m: len(notes(m, "off")) >= 4, what="the release")
        self.assertEqual(got[0], (0xB0, 1, 64))
        self.assertEqual(notes(got), [("off", n, 0) for n in (60, 64, 67, 72)],
                         "the notes the note on sent")
        sender.send(0x90, 62, 100)
        got = dump.wait(lambda m: len(notes(m, "on")) >= 4, what="a minor chord")
        self.assertEqual([n for _, n, _ in notes(got)], [62, 65, 69, 74])
        self.assertEqual(vornic.stop(), 0)
        self.assertEqual(self.reg_values(r"HKLM\Software\Brennow Software\Vornic\Options")
                         .get("MidiInput"), "None", "--input is for one run")

    def test_the_input_and_the_keyboard_on_the_same_note_hold_it_together(self):
        self.reg_add(SETUP_KEY, "Chord", "0")  # Note
        vornic = self.start_on_jack("--input", "JACK MIDI")
        sender, dump = self.play_in(vornic)
        sender.send(0x90, 48, 90)
        dump.wait(lambda m: notes(m, "on"), what="the input's note")
        vornic.focus()
        self.keydown("a")  # 48 as well: struck again
        dump.wait(lambda m: notes(m, "on"), what="the key's note")
        sender.send(0x80, 48, 0)
        sender.send(*PROBE)
        got = dump.wait(lambda m: (0xB0, 0, 0) in m, what="the probe after the input's release")
        self.assertEqual(notes(got), [], "the key still holds the note")
        self.keyup("a")
        got = dump.wait(lambda m: notes(m, "off"), what="the release of the key")
        self.assertEqual(notes(got), [("off", 48, 0)])
        self.assertEqual(vornic.stop(), 0)

    def test_a_connection_to_the_input_removed_releases_its_notes(self):
        vornic = self.start_on_jack("--input", "JACK MIDI")
        sender, dump = self.play_in(vornic)
        sender.send(0x90, 60, 100)
        sender.send(0x90, 64, 100)
        dump.wait(lambda m: len(notes(m, "on")) >= 2, what="the held notes")
        self.jack.disconnect(sender.port, "vornic:midi_in")
        got = dump.wait(lambda m: len(notes(m, "off")) >= 2, what="their release")
        self.assertEqual(sorted(n for _, n, _ in notes(got, "off")), [60, 64])
        self.assertTrue(vornic.running())
        self.assertEqual(vornic.stop(), 0)

    def test_the_server_stopped_while_input_notes_sound_and_its_return(self):
        vornic = self.start_on_jack("--input", "JACK MIDI")
        sender, dump = self.play_in(vornic)
        sender.send(0x90, 60, 100)
        dump.wait(lambda m: notes(m, "on"), what="the held note")
        before = self.midi_warnings(vornic)
        sender.close()
        self.jack.stop()
        box = wait_for(lambda: [w for w in self.search_windows("Vornic") if w != vornic.window],
                       20, what="the message")[0]
        self.assertEqual(len(self.midi_warnings(vornic)), len(before) + 1, vornic.log())
        self.xdotool("windowfocus", "--sync", str(box))
        self.key("Return")
        wait_for(lambda: box not in self.search_windows("Vornic"), 10, what="the message to close")

        # The server comes back: JACK MIDI can be chosen again, and the note that the input held
        # was let go: K (the same note, 60) sounds and stops again as its own.
        self.jack.start()
        # Vornic's JACK thread finds the server again by itself.
        wait_for(lambda: self.jack.has_client("vornic"), 20, what="Vornic back on the server")
        downs = self.outputs().index("JACK MIDI") + 1
        vornic.focus()
        self.choose(vornic, ["Down"] * downs + ["Return"], opener=LABEL4)
        self.jack.wait_port("vornic:midi_out")
        dump = self.listen(vornic)
        self.key("k")
        got = dump.wait(lambda m: notes(m, "off"), what="K's note and its release")
        self.assertEqual(notes(got), [("on", 60, 100), ("off", 60, 0)])
        self.assertTrue(vornic.running())
        self.assertEqual(vornic.stop(), 0)

    def start_synth_on_jack(self):
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", "Vornic Synthesizer")
        self.reg_add(SYNTH_KEY, "AudioDriver", "jack")
        vornic = self.start()
        for port in ("vornic:out_L", "vornic:out_R"):
            self.jack.wait_port(port)
        return vornic

    def test_the_synthesizer_plays_through_its_own_ports_at_the_notes_pitch(self):
        vornic = self.start_synth_on_jack()
        playback = (["system:playback_1"], ["system:playback_2"])
        wait_for(lambda: (self.jack.connections("vornic:out_L"),
                          self.jack.connections("vornic:out_R")) == playback, 10,
                 what="the synthesizer's ports connected to the system's playback ports")
        self.assertNotIn("vornic:midi_out", self.jack.ports(), "no MIDI port of its own")
        recording = AudioRecording(self.jack, 4)
        vornic.focus()
        for key in ("a", "g"):  # C3, then G3
            self.keydown(key)
            time.sleep(0.4)
            self.keyup(key)
            time.sleep(1.0)  # the piano's release
        left, right = recording.channels()
        self.assertTrue(vornic.running())
        self.assertEqual(vornic.stop(), 0)

        spans = sounding_spans(left)
        self.assertEqual(len(spans), 2, "two notes, each heard once: %s" % (spans,))
        for (start, end), note, other in zip(spans, (48, 55), (55, 48)):
            x = left[int(start * 48000):int(end * 48000)]
            self.assertGreater(power(x, note_hz(note)), 4 * power(x, note_hz(other)),
                               "note %d at its pitch" % note)
        self.assertEqual(len(sounding_spans(right)), 2, "both channels sound")

    def test_the_server_stopping_under_the_synthesizer_leaves_vornic_playing(self):
        vornic = self.start_synth_on_jack()
        self.keydown("a")
        before = self.midi_warnings(vornic)
        synth_lines = self.synth_lines(vornic)
        self.stop_the_server_and_play_on(vornic, before)
        self.assertEqual(self.synth_lines(vornic), synth_lines, "the one line is the server's")
        self.assertEqual(self.reg_values(MIDIMAP_KEY).get("CurrentInstrument"),
                         "Vornic Synthesizer", "the choice stays")


if __name__ == "__main__":
    unittest.main()
