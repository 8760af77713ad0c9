"""The built-in synthesizer through a real sound server: each test starts its own PulseAudio with
a null sink (sound.py) and runs vornic with no synthesizer settings at all, so it plays through
its default driver as on a desktop; what the sink plays is recorded from its monitor."""

import os
import signal
import time
import unittest

from harness import MIDIMAP_KEY, SETUP_KEY, SYNTH_KEY, World, wait_for
from sound import SoundServer, note_hz, power, sounding_spans

SYNTH = "Vornic Synthesizer"
C3, G3 = 48, 55  # the keys a and g in mode I at the start's octave


class Sound(World):

    def setUp(self):
        super().setUp()
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", SYNTH)
        self.server = SoundServer(self, self.env, self.tmp)

    def play(self, key, hold):
        self.keydown(key)
        time.sleep(hold)
        self.keyup(key)

    def test_notes_sound_at_the_sink_in_order(self):
        self.reg_add(SETUP_KEY, "Sus", "0")  # no release delay: a note stops with its key
        self.server.start()
        recorder = self.server.record(os.path.join(self.tmp, "sink.raw"))
        vornic = self.start()
        self.assertEqual(self.reg_values(SYNTH_KEY), {}, "no synthesizer settings at all")
        streams = wait_for(self.server.sink_inputs, 20, what="the synthesizer's stream")
        self.assertEqual(len(streams), 1, streams)
        self.play("a", 0.4)
        time.sleep(1.2)  # the piano's release
        self.play("g", 0.4)
        time.sleep(1.2)
        self.assertEqual(vornic.stop(), 0)
        recorder.stop()

        left = recorder.left()
        spans = sounding_spans(left)
        self.assertEqual(len(spans), 2, "two notes, each heard once: %s" % (spans,))
        first, second = ([left[int(s * 48000):int(min(e, s + 0.3) * 48000)] for s, e in spans])
        # Each stretch is strongest at its own note, not at the other's.
        self.assertGreater(power(first, note_hz(C3)), 4 * power(first, note_hz(G3)))
        self.assertGreater(power(second, note_hz(G3)), 4 * power(second, note_hz(C3)))

    def test_stopping_the_server_while_a_note_plays_leaves_the_program_running(self):
        self.server.start()
        vornic = self.start()
        wait_for(self.server.sink_inputs, 20, what="the synthesizer's stream")
        self.keydown("a")
        time.sleep(0.3)
        self.server.stop()
        time.sleep(0.5)
        self.keyup("a")
        self.assertTrue(vornic.running(), vornic.log())
        # The window still answers: Down steps the instrument, and the close saves it.
        vornic.focus()
        self.key("Down")
        time.sleep(0.3)
        self.assertEqual(vornic.stop(), 0)
        self.assertEqual(self.reg_values(SETUP_KEY).get("Instr"), "1")
        self.assertIn("vornic.synth", vornic.log(), "the lost server leaves a line")

    def test_a_synthesizer_that_cannot_start_shows_the_open_error_and_ends(self):
        damaged = os.path.join(self.tmp, "damaged.sf2")
        with open(damaged, "wb") as f:
            f.write(b"RIFF\x40\x00\x00\x00sfbkLIST\x30\x00\x00\x00INFOnothing of a SoundFont")
        text = os.path.join(self.tmp, "text.sf2")
        with open(text, "w") as f:
            f.write("these are not samples\n")
        cases = [
            # what, SoundFont (None: the machine's), server running, window shows first, status
            ("damaged inside", damaged, True, True, 1),
            ("no audio driver starts", None, False, True, 1),
            ("not a SoundFont", text, True, False, 1),
        ]
        for what, font, server, window_first, status in cases:
            with self.subTest(what):
                self.reg_delete(SETUP_KEY)
                if font:
                    self.reg_add(SYNTH_KEY, "SoundFont", font)
                else:
                    self.reg_delete(SYNTH_KEY, "SoundFont")
                if server:
                    self.server.start()
                vornic = self.start(wait=False)
                if window_first:
                    vornic.wait_window()
                box = vornic.wait_window("Kelvo - Error")
                self.assertEqual(bool(self.search_windows("Vornic")), window_first)
                self.xdotool("windowfocus", "--sync", str(box))
                self.key("Return")
                self.assertEqual(vornic.wait(), status, vornic.log())
                self.assertEqual(self.reg_values(SETUP_KEY), {}, "nothing was saved")
                self.assertIn("vornic.synth", vornic.log())
                self.server.stop()


if __name__ == "__main__":
    unittest.main()
