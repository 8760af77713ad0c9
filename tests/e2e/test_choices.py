"""The player's choices from the command line on a real X server: --record while the recorder
device is the output, --output for one run, and an output that is not there."""

import os
import subprocess
import time
import unittest

from harness import MIDIMAP_KEY, SETUP_KEY, World, read_recording, wait_for


def played(events):
    return [(e.msg.type, getattr(e.msg, "note", getattr(e.msg, "program", None)))
            for e in events if not e.msg.is_meta and e.msg.type != "control_change"]


class Choices(World):

    def test_record_while_the_recorder_is_the_output(self):
        take = os.path.join(self.tmp, "take.mid")
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.reg_add(SETUP_KEY, "Instr", "25")
        vornic = self.start(args=["--record", take])
        self.key("a", "s")
        wait_for(lambda: len([e for e in self.events() if e.msg.type == "note_off"]) >= 2, 10,
                 what="the two note offs in the output")
        self.assertEqual(vornic.stop(), 0)
        # The recording holds what the output got, from the first program change on; only the
        # close's reset comes after.
        out, recorded = played(self.events()), played(read_recording(take))
        self.assertEqual(recorded[0], ("program_change", 25))
        self.assertEqual(recorded, out)
        self.assertEqual(recorded, [("program_change", 25), ("note_on", 48), ("note_off", 48),
                                    ("note_on", 50), ("note_off", 50)])

    def test_output_for_one_run_leaves_the_stored_choice(self):
        other = os.path.join(self.tmp, "other.mid")
        stored = self.reg_values(MIDIMAP_KEY)["CurrentInstrument"]
        self.reg_add(SETUP_KEY, "Sus", "0")
        vornic = self.start(args=["--output", "MIDI File: " + other])
        self.key("a")
        wait_for(lambda: os.path.exists(other) and
                 [e for e in read_recording(other) if e.msg.type == "note_off"], 10,
                 what="the note off in the chosen output")
        self.assertEqual(vornic.stop(), 0)
        self.assertEqual(played(read_recording(other))[1:], [("note_on", 48), ("note_off", 48)])
        self.assertFalse(os.path.exists(self.recording), "the stored output was not opened")
        self.assertEqual(self.reg_values(MIDIMAP_KEY)["CurrentInstrument"], stored)

    def test_an_output_that_is_not_there_is_refused_with_the_list(self):
        out = subprocess.run([self.vornic, "--output", "No Such Port"], env=self.env,
                             capture_output=True, text=True, timeout=60, cwd=self.tmp)
        self.assertEqual(out.returncode, 2, out.stderr)
        # One line says it, with the list of the outputs there are.
        said = [line for line in out.stderr.splitlines() if "No Such Port" in line]
        self.assertEqual(len(said), 1, out.stderr)
        self.assertTrue(said[0].startswith('vornic: no MIDI output is named "No Such Port"'),
                        said[0])
        self.assertIn('"MIDI File: ' + self.recording + '"', said[0])
        self.assertEqual(self.reg_values(SETUP_KEY), {}, "nothing was saved")

    def test_a_recording_that_cannot_be_written_is_refused(self):
        out = subprocess.run([self.vornic, "--record", "/no/such/folder/take.mid"], env=self.env,
                             capture_output=True, text=True, timeout=60, cwd=self.tmp)
        self.assertEqual(out.returncode, 2, out.stderr)
        self.assertIn("cannot record into /no/such/folder/take.mid", out.stderr)


if __name__ == "__main__":
    unittest.main()
