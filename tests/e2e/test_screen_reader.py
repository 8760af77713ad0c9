"""Vornic with a real screen reader: Orca as Debian ships it, with its settings as they come, on
an accessibility bus of the test's own, the program under Xvfb started as on a desktop where a
screen reader runs (no setting of ours turns the program's accessibility on). What Orca says is
read from its log: each change made from the keyboard is said once, in words, while the focus
stays on the keys; a note says nothing; the menu opens from the keyboard and is walked with the
arrows; the keys sheet is read when it opens."""

import os
import unittest

from atspi import AccessibilityBus
from harness import MIDIMAP_KEY, World, wait_for
from screenreader import Orca

APP = "vornic"


class ScreenReader(World):

    def setUp(self):
        super().setUp()
        self.bus = AccessibilityBus(self)
        self.env = dict(self.bus.env)
        # As on a desktop: the program makes its accessibility known because a screen reader
        # runs, not because we ask it to.
        self.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.orca = Orca(self, self.bus)

    def start_heard(self):
        """Vornic started, once Orca has followed the focus to its keys."""
        mark = self.orca.mark()
        vornic = self.start()
        self.orca.wait_said("Keys canvas", mark)
        return vornic

    def say(self, key, text):
        """Presses `key` (xdotool's name) and waits until Orca has said `text`."""
        mark = self.orca.mark()
        self.key(key)
        self.orca.wait_said(text, mark)

    def test_every_change_from_the_keys_is_said_once_in_words_and_a_note_says_nothing(self):
        self.start_heard()
        mark = self.orca.mark()
        cases = [
            ("Down", "Instrument: 001 - Bright Acoustic Piano"),
            ("Right", "Chord: Major"),
            ("3", "Octave 3"),
            ("Prior", "Transposition: 1"),
            ("space", "Mode II"),
            ("F10", "Octave 9"),
            ("space", "Mode I"),
            ("Caps_Lock", "Sustain pedal latched"),
            ("Caps_Lock", "Sustain pedal released"),
            ("F11", "Velocity 120"),
            ("F12", "Velocity 127"),
            ("Delete", "Modulation 0"),
        ]
        for key, text in cases:
            with self.subTest(key=key):
                self.say(key, text)
        # Held, the bend is said where it arrives and where it comes back to, not on its way.
        self.keydown("Home")
        self.orca.wait_said("Pitch bend full up", mark)
        self.keyup("Home")
        self.orca.wait_said("Pitch bend centre", mark)
        # A slider set from the screen reader says its value.
        self.bus.probe("set-value", APP, "Release", "1000")
        self.orca.wait_said("Release 1000 milliseconds", mark)
        # A note, and then the panic: only the panic is said.
        self.key("a")
        self.say("Escape", "All notes stopped")
        expected = [text for _, text in cases] + [
            "Pitch bend full up", "Pitch bend centre", "Release 1000 milliseconds",
            "All notes stopped"]
        self.assertEqual(self.orca.said(mark), expected)
        self.assertIn("a", self.orca.said(mark, echo=True), "the note's key was echoed by Orca")

    def test_shift_f10_opens_the_menu_and_its_arrows_choose_midi_channel_3(self):
        self.start_heard()
        self.say("space", "Mode II")
        mark = self.orca.mark()
        self.key("shift+F10")
        self.orca.wait_said("Always on Top", mark)
        for item in ["Brennow Web Site...", "About Vornic...", "MIDI Output", "MIDI Input",
                     "SoundFont...", "Record to MIDI File...", "MIDI Channel"]:
            self.say("Down", item)
        self.say("Right", "1 checked")
        self.say("Down", "2")
        self.say("Down", "3")
        self.say("Return", "MIDI channel 3")
        # Shift+F10 opened the menu and did nothing else: the octave is still the fifth.
        self.assertNotIn("Octave 9", self.orca.said(mark))
        tree = self.bus.tree(APP)
        self.assertIn("checked", [o for o in tree if o["name"] == "Octave 5"][0]["states"])
        badges = [o for o in tree if o["name"].startswith("MIDI channel") and o["role"] == "label"]
        self.assertEqual([(b["name"], "showing" in b["states"]) for b in badges],
                         [("MIDI channel 3", True)])
        self.key("z")  # the lowest key of mode II (Y on QWERTZ): C3
        played = wait_for(lambda: [e.msg for e in self.events() if e.msg.type == "note_on"], 10,
                          what="the note")
        self.assertEqual((played[-1].channel, played[-1].note), (2, 48))

        wait_for(lambda: [e for e in self.events() if e.msg.type == "note_off"], 10,
                 what="the note's end")

        # The Menu key opens it too; Esc closes it, and stops no note.
        before = len(self.events())
        mark = self.orca.mark()
        self.say("Menu", "Always on Top")
        self.key("Escape")
        self.say("Prior", "Transposition: 1")
        self.assertNotIn("All notes stopped", self.orca.said(mark))
        self.assertEqual(len(self.events()), before, "Esc closed the menu and sent nothing")

    def test_the_key_map_editor_from_the_keyboard_says_its_prompt_and_esc_closes_it(self):
        self.start_heard()
        mark = self.orca.mark()
        self.key("shift+F10")
        self.orca.wait_said("Always on Top", mark)
        self.key("k")  # Keys
        self.orca.wait_said("By Position checked", mark)
        self.key("e")  # Edit Key Map...
        said = wait_for(lambda: [t for t in self.orca.said(mark)
                                 if t.startswith("Edit Key Map: Mode I")], 15,
                        what="the editor's prompt")
        self.assertIn("Press the computer key to change", said[0])
        self.say("w", "W (AD02) plays on-screen key 1 (C#). Click an on-screen key, or choose "
                      "below (Tab):")
        mark = self.orca.mark()
        self.key("Tab")
        self.orca.wait_said("Choose what it plays... combo box", mark)
        self.say("Escape", "Key map editor closed, nothing changed")
        # The keys play again.
        self.key("a")
        wait_for(lambda: [e for e in self.events() if e.msg.type == "note_on"], 10,
                 what="a note")

    def test_a_start_that_ends_says_why_and_tells_the_reason_behind_show_details(self):
        # The output kept is a recording in a folder that is not there: it cannot open.
        folder = os.path.join(self.tmp, "no-such-folder")
        self.reg_add(MIDIMAP_KEY, "CurrentInstrument", "MIDI File: " + folder + "/take.mid")
        mark = self.orca.mark()
        vornic = self.start(wait=False)
        said = self.orca.wait_said("Unable to open a midi output device. Terminating...", mark)
        self.assertIn("alert Kelvo - Error", said)
        self.bus.probe("action", APP, "Show Details...", "Press")
        reason = 'vornic.midi: the MIDI output "MIDI File: %s/take.mid" did not open' % folder
        wait_for(lambda: [o for o in self.bus.tree(APP) if reason in (o["text"] or "")], 10,
                 what="the reason behind Show Details")
        self.bus.probe("action", APP, "OK", "Press")
        self.assertEqual(vornic.wait(), 1)
        self.assertIn(reason, vornic.log(), "and on standard error")

    def test_a_recording_is_started_in_its_dialog_and_stopped_from_the_keyboard(self):
        # At home in the test's folder: the dialog proposes a file there.
        home = os.path.join(self.tmp, "home")
        os.makedirs(home)
        mark = self.orca.mark()
        self.start(extra_env={"HOME": home})
        self.orca.wait_said("Keys canvas", mark)
        mark = self.orca.mark()
        self.key("Menu")
        self.orca.wait_said("Always on Top", mark)
        self.key("r")  # Record to MIDI File...
        # The dialog opens on the name it proposes, in the file name's box; Return takes it.
        self.orca.wait_said("File name: text", mark)
        mark = self.orca.mark()
        self.key("Return")
        said = wait_for(lambda: [t for t in self.orca.said(mark) if t.startswith("Recording to")],
                        15, what="the recording said")
        takes = [name for name in os.listdir(home) if name.endswith(".mid")]
        self.assertEqual(len(takes), 1, takes)
        self.assertEqual(said, ["Recording to " + takes[0]])
        # Stop Recording takes its place in the menu.
        mark = self.orca.mark()
        self.key("Menu")
        self.orca.wait_said("Always on Top", mark)
        for item in ["Brennow Web Site...", "About Vornic...", "MIDI Output", "MIDI Input",
                     "SoundFont...", "Stop Recording"]:
            self.say("Down", item)
        self.say("Return", "Recording stopped")

    def test_the_keys_sheet_is_read_when_it_opens(self):
        self.start_heard()
        mark = self.orca.mark()
        self.key("F1")
        heard = wait_for(lambda: [t for t in self.orca.said(mark) if t.startswith("Keys of")],
                         15, what="the sheet to be read")
        self.assertEqual(len(heard), 1)
        self.assertTrue(heard[0].startswith("Keys of Mode I. A plays C, W plays C sharp"),
                        heard[0])
        self.assertIn("Escape: panic: every note stops", heard[0])


if __name__ == "__main__":
    unittest.main()
