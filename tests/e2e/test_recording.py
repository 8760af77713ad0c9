"""The real program killed while it records: vornic records into a MIDI file while keys are
typed on it, and gets SIGKILL once a number of notes drawn at random are in the file. Whatever
moment the kill falls on, the file it leaves opens with mido and holds every note on that was
in it before the kill."""

import os
import random
import subprocess
import unittest

import mido

from harness import SETUP_KEY, World, read_recording, wait_for

KEYS = ["a", "s", "d", "f", "g", "h", "j", "k", "w", "e", "t", "z", "u"]


def notes_on(events):
    return [(e.ms, e.msg.note) for e in events
            if e.msg.type == "note_on" and e.msg.velocity > 0]


class KilledWhileRecording(World):

    def test_every_kill_leaves_a_file_that_opens_with_all_the_notes_before(self):
        self.reg_add(SETUP_KEY, "Sus", "0")
        chooser = random.Random(17)
        for round_ in range(20):
            with self.subTest(round=round_):
                take = os.path.join(self.tmp, "take-%d.mid" % round_)
                vornic = self.start(args=["--output", "MIDI File: " + take])
                keys = [chooser.choice(KEYS) for _ in range(400)]
                typing = subprocess.Popen(["xdotool", "key", "--delay", "1", *keys],
                                          env=self.env, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
                try:
                    target = chooser.randint(1, 60)
                    before = wait_for(
                        lambda: os.path.exists(take) and
                        len(notes_on(read_recording(take))) >= target and
                        notes_on(read_recording(take)), 30, what="%d notes" % target)
                    vornic.kill()
                finally:
                    typing.kill()
                    typing.wait()
                # Read once, as any program would: no second try.
                events, ticks = [], 0
                for msg in mido.MidiFile(take).tracks[0]:
                    ticks += msg.time
                    if msg.type == "note_on" and msg.velocity > 0:
                        events.append((ticks, msg.note))
                self.assertGreaterEqual(len(events), len(before))
                self.assertEqual(events[:len(before)], before)


if __name__ == "__main__":
    unittest.main()
