"""The built-in synthesizer through a real sound server: each test starts its own PulseAudio, or
its own PipeWire, with a null sink (sound.py) and runs vornic with no synthesizer settings at
all, so it plays through its default driver as on a desktop; what the sink plays is recorded
from its monitor. The tests of SoundTests run on both servers."""

import math
import os
import signal
import time
import unittest

from harness import MIDIMAP_KEY, SETUP_KEY, SYNTH_KEY, World, wait_for
from sound import (RATE, PipeWireServer, SoundServer, envelope_db, note_hz, onset, power, rms,
                   sounding_spans)

SYNTH = "Vornic Synthesizer"
C3, G3 = 48, 55  # the keys a and g in mode I at the start's octave
SOUNDFONTS = ("/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2")
# VMPK with its defaults plays a note at -16.5 dBFS (RMS of its loudest half second) at this
# null sink; a single note of ours sits within 6 dB of it.
PEER_DBFS = -16.5


def strongest_note(x, notes):
    """Of the MIDI notes given, the one whose pitch is strongest in the signal."""
    return max(notes, key=lambda n: power(x, note_hz(n)))


def note_starts(x, level=0.02):
    """Where each note begins: the first sample past `level` where the signal rises by more than
    20 dB over what it was 5 to 25 ms before (a note's tail under the next one does not hide
    it)."""
    n = int(0.005 * RATE)
    levels = [rms(x[i:i + n]) for i in range(0, len(x) - n + 1, n)]
    starts, skip_until = [], 0
    for k, v in enumerate(levels):
        if k < skip_until or v < level or max(levels[max(0, k - 5):max(0, k - 1)] or [0]) * 10 > v:
            continue
        start = next(i for i in range(max(0, k - 1) * n, len(x)) if abs(x[i]) >= level)
        starts.append(start)
        skip_until = k + 60  # 300 ms
    return starts


def loudest_db(x, seconds=0.5):
    """The RMS level in dBFS of the loudest stretch of `seconds`."""
    n = int(seconds * RATE)
    best = max((rms(x[i:i + n]) for i in range(0, max(1, len(x) - n), n // 4)), default=0)
    return 20 * math.log10(best) if best > 0 else float("-inf")


class SoundTests:
    """What holds on every sound server; `make_server` makes the test's own."""

    def setUp(self):
        super().setUp()
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", SYNTH)
        self.server = self.make_server(self.env, self.tmp)

    def asleep(self):
        """True once the synthesizer's stream sleeps, as the server sees it."""
        return self.server.sink_inputs()[0]["corked"]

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
        self.assertEqual(vornic.stop(), 0, vornic.log())
        recorder.stop()

        left = recorder.left()
        spans = sounding_spans(left)
        self.assertEqual(len(spans), 2, "two notes, each heard once: %s" % (spans,))
        first, second = ([left[int(s * 48000):int(min(e, s + 0.3) * 48000)] for s, e in spans])
        # Each stretch is strongest at its own note, not at the other's.
        self.assertGreater(power(first, note_hz(C3)), 4 * power(first, note_hz(G3)))
        self.assertGreater(power(second, note_hz(G3)), 4 * power(second, note_hz(C3)))

    def test_the_stream_sleeps_in_silence_and_the_next_note_sounds_whole(self):
        self.reg_add(SETUP_KEY, "Sus", "0")
        # A roomy buffer: a busy test machine must not starve the stream and make a gap in a
        # note that this test would take for a start cut short.
        self.reg_add(SYNTH_KEY, "Periods", "16")
        self.server.start()
        recorder = self.server.record(os.path.join(self.tmp, "sink.raw"))
        vornic = self.start()
        wait_for(self.server.sink_inputs, 20, what="the synthesizer's stream")
        self.assertTrue(self.asleep(), "nothing played yet: the stream sleeps")
        # Another note wakes the stream, and has faded well before the note played while the
        # stream runs: the tail of the same note under it would add or cancel by its phase.
        self.play("g", 0.3)
        time.sleep(0.6)
        self.play("a", 0.3)  # while the stream runs: how the note should start
        wait_for(self.asleep, 15, what="the stream to sleep in the silence")
        self.play("a", 0.3)  # the note after the silence
        time.sleep(1.2)
        self.assertEqual(vornic.stop(), 0, vornic.log())
        recorder.stop()

        left = recorder.left()
        starts = note_starts(left)
        self.assertEqual(len(starts), 3, "three notes, each heard once: %s"
                         % [round(t / RATE, 3) for t in starts])
        running, after = starts[1], starts[2]
        x = left[after:after + int(0.3 * RATE)]
        self.assertEqual(strongest_note(x, [C3 - 1, C3, C3 + 1, G3]), C3)
        # Its first 30 ms are those of the note played while the stream ran: nothing of its
        # start was lost or cut.
        want, got = envelope_db(left, running, ms=30), envelope_db(left, after, ms=30)
        for i, (w, g) in enumerate(zip(want, got)):
            self.assertAlmostEqual(g, w, delta=3.0, msg="%d ms in: %s vs %s" % (5 * i, got, want))

    def test_the_sound_server_goes_away_and_comes_back(self):
        self.reg_add(SETUP_KEY, "Sus", "0")
        # A roomy buffer: on a busy test machine gaps in the note would blur its pitch.
        self.reg_add(SYNTH_KEY, "Periods", "16")
        self.server.start()
        vornic = self.start()
        wait_for(self.server.sink_inputs, 20, what="the synthesizer's stream")
        self.keydown("a")
        time.sleep(0.3)
        self.server.stop()
        wait_for(lambda: "the sound server went away" in vornic.log(), 10,
                 what="the line about the lost server")
        self.keyup("a")
        self.assertTrue(vornic.running(), vornic.log())
        self.server.start()
        wait_for(lambda: "the sound server is back" in vornic.log(), 15,
                 what="the line about the server's return")
        wait_for(self.server.sink_inputs, 10, what="the synthesizer's stream again")
        recorder = self.server.record(os.path.join(self.tmp, "sink.raw"))
        self.play("g", 0.4)
        time.sleep(1.2)
        # The window still answers: Down steps the instrument, and the close saves it.
        vornic.focus()
        self.key("Down")
        time.sleep(0.3)
        self.assertEqual(vornic.stop(), 0, vornic.log())
        recorder.stop()
        self.assertEqual(self.reg_values(SETUP_KEY).get("Instr"), "1")
        left = recorder.left()
        spans = sounding_spans(left)
        self.assertEqual(len(spans), 1, "the new note, and nothing stale: %s" % (spans,))
        x = left[int(spans[0][0] * RATE):int(spans[0][0] * RATE) + int(0.3 * RATE)]
        self.assertEqual(strongest_note(x, [C3, G3 - 1, G3, G3 + 1]), G3)
        log = vornic.log()
        self.assertEqual(log.count("the sound server went away"), 1, log)
        self.assertEqual(log.count("the sound server is back"), 1, log)

    def test_a_note_and_a_loud_chord_are_loud_and_never_clipped(self):
        fonts = [f for f in SOUNDFONTS if os.path.exists(f)]
        self.assertTrue(fonts)
        for font in fonts:
            for chord, what in ((0, "a note"), (8, "a five-note chord")):
                with self.subTest(font=os.path.basename(font), chord=what):
                    self.reg_delete(SETUP_KEY)
                    self.reg_add(SYNTH_KEY, "SoundFont", font)
                    self.reg_add(SETUP_KEY, "Chord", str(chord))  # Major 9th: five notes
                    self.server.start()
                    recorder = self.server.record(os.path.join(self.tmp, "sink.raw"))
                    vornic = self.start()
                    wait_for(self.server.sink_inputs, 20, what="the synthesizer's stream")
                    self.play("a", 1.0)  # at the full velocity of a first start
                    time.sleep(0.5)
                    self.assertEqual(vornic.stop(), 0, vornic.log())
                    recorder.stop()
                    self.server.stop()
                    both = recorder.samples()
                    peak = max(abs(v) for v in both)
                    self.assertLess(peak, 32767 / 32768, "below full scale")
                    self.assertGreater(peak, 0.2)
                    if chord == 0:
                        level = loudest_db(recorder.left())
                        self.assertLess(abs(level - PEER_DBFS), 6.0, "%.1f dBFS" % level)



class SoundOnPulseAudio(SoundTests, World):

    def make_server(self, env, folder):
        return SoundServer(self, env, folder)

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
                lines = [line for line in vornic.log().splitlines()
                         if line.startswith("vornic.synth:")]
                self.assertEqual(len(lines), 1, "one line says why: %s" % lines)
                if not server:
                    for said in ("pulseaudio: ", "alsa: ", "jack: ",
                                 "start PulseAudio or PipeWire, or choose a MIDI output with "
                                 "`--output`"):
                        self.assertIn(said, lines[0])
                    self.assertNotIn("Cannot connect to server", vornic.log(),
                                     "JACK's own lines go through the log categories")
                self.server.stop()


class SoundOnPipeWire(SoundTests, World):

    def make_server(self, env, folder):
        return PipeWireServer(self, env, folder)

    def asleep(self):
        """The stream sleeps, and the graph does not run its node."""
        return super().asleep() and all(n["state"] != "running" for n in self.server.nodes())


if __name__ == "__main__":
    unittest.main()
