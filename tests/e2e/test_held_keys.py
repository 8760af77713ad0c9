"""Nothing sticks and nothing goes astray at the keyboard, on a real X server: a note struck again
while it sounds (its note off first), keys held while a popup or a dialog opens, keys held across a
layout switch, the key that closes the key sheet, and the velocity keys at the bottom."""

import os
import subprocess
import time
import unittest

from harness import World, unbalanced, wait_for

MENU_BUTTON = (60, 10)     # Image10: 825, 60; 1920 x 270 twips
OUTPUT_NAME = (347, 81)    # Label4: 4440, 1140; 1530 x 165 twips
EDITOR_CANCEL = (373, 74)  # the key map editor's Cancel, beside its list: 5145, 945; 900 x 330 twips
REPEAT_DELAY_S = 0.66       # the X server's default


def notes(events, kind):
    return [e.msg.note for e in events if e.msg.type == kind and
            (kind != "note_on" or e.msg.velocity > 0)]


class HeldKeys(World):

    def recorded(self, condition, what):
        wait_for(lambda: condition(self.events()), 10, what=what)
        return self.events()

    def test_a_note_struck_again_goes_off_before_it_goes_on_again(self):
        self.start()
        self.key("Right")  # chord type Major
        self.keydown("a")  # 48 52 55 60
        self.recorded(lambda ev: len(notes(ev, "note_on")) == 4, "the chord of A")
        self.keydown("f")  # 53 57 60 65: 60 again
        self.recorded(lambda ev: len(notes(ev, "note_on")) == 8, "the chord of F")
        self.keyup("a")
        self.keyup("f")
        self.recorded(lambda ev: 65 in notes(ev, "note_off"), "the note offs of F")
        time.sleep(0.3)  # anything late would show up now
        events = self.events()
        self.assertEqual(unbalanced(events), [])
        sixty = [(e.msg.type, e.msg.note) for e in events
                 if e.msg.type in ("note_on", "note_off") and e.msg.note == 60]
        self.assertEqual(sixty, [("note_on", 60), ("note_off", 60), ("note_on", 60),
                                 ("note_off", 60)])


    def test_keys_held_when_a_popup_opens_are_released(self):
        for opener in (MENU_BUTTON, OUTPUT_NAME):
            with self.subTest(opener=opener):
                vornic = self.start()
                self.keydown("a")
                self.keydown("s")
                self.keydown("d")
                self.keydown("Home")     # the bend up
                self.keydown("Shift_L")  # the pedal
                self.recorded(lambda ev: len(notes(ev, "note_on")) == 3, "the three notes")
                shown = len(vornic.visible_windows())
                vornic.click(*opener)
                wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the popup")
                for key in ("a", "s", "d", "Home", "Shift_L"):
                    self.keyup(key)
                # The popup took the keyboard: the keys were let go when it opened.
                events = self.recorded(lambda ev: len(notes(ev, "note_off")) == 3,
                                       "the note offs while the popup is open")
                self.assertEqual(sorted(notes(events, "note_off")), [48, 50, 52])
                self.key("Escape")  # closes the popup, and reaches nothing else
                wait_for(lambda: len(vornic.visible_windows()) == shown, 10,
                         what="the popup to close")
                self.key("a")  # a press, not a repeat
                events = self.recorded(lambda ev: len(notes(ev, "note_off")) == 4, "A again")
                self.assertEqual(notes(events, "note_on"), [48, 50, 52, 48])
                pedal = [e.msg.value for e in events
                         if e.msg.type == "control_change" and e.msg.control == 64]
                self.assertEqual(pedal, [127, 0])
                bends = [e.msg.pitch for e in events if e.msg.type == "pitchwheel"]
                self.assertTrue(bends and bends[-1] == 0, bends)
                last_on = [e for e in events if e.msg.type == "note_on"][-1]
                later_bends = [e for e in events if e.msg.type == "pitchwheel" and
                               e.ms > last_on.ms]
                self.assertEqual(later_bends, [], "A plays at the centre, not bent")
                self.assertEqual(unbalanced(events), [])
                vornic.stop()
                self.programs.clear()
                os.remove(self.recording)

    def test_a_key_let_go_in_the_other_mode_is_up(self):
        self.start()
        self.keydown("a")
        self.recorded(lambda ev: notes(ev, "note_on"), "A")
        self.key("space")   # mode II, which has no A
        self.keyup("a")
        self.recorded(lambda ev: notes(ev, "note_off"), "A's note off in mode II")
        self.key("space")   # mode I again
        self.key("a", "a")  # both presses play
        events = self.recorded(lambda ev: len(notes(ev, "note_off")) == 3, "A twice")
        self.assertEqual(notes(events, "note_on"), [48, 48, 48])
        self.assertEqual(unbalanced(events), [])


    def caps_lock_light(self):
        out = subprocess.run(["xset", "-display", self.display, "q"], env=self.env,
                             capture_output=True, text=True, timeout=20, check=True).stdout
        return out.split("Caps Lock:")[1].split()[0]

    def test_the_key_that_closes_the_key_sheet_does_nothing_else(self):
        self.start()
        self.key("F1")
        self.keydown("a")  # closes the sheet
        time.sleep(REPEAT_DELAY_S + 0.6)  # well into its repeats
        self.keyup("a")
        self.key("s")  # plays
        events = self.recorded(lambda ev: notes(ev, "note_off"), "S")
        time.sleep(0.3)
        self.assertEqual(notes(self.events(), "note_on"), [50])

    def test_a_key_let_go_while_the_sheet_is_open_leaves_it_open(self):
        self.start()
        self.keydown("a")
        self.recorded(lambda ev: notes(ev, "note_on"), "A")
        self.keydown("F1")  # opens the sheet, and repeats
        self.keyup("a")
        self.recorded(lambda ev: notes(ev, "note_off"), "A's note off")
        time.sleep(REPEAT_DELAY_S + 0.4)
        self.keyup("F1")
        self.key("s")  # closes the sheet, which was still open: it plays nothing
        self.key("d")  # plays
        self.recorded(lambda ev: len(notes(ev, "note_off")) == 2, "D")
        time.sleep(0.3)
        self.assertEqual(notes(self.events(), "note_on"), [48, 52])

    def test_caps_lock_s_light_tells_the_latch_after_the_sheet_and_the_editor(self):
        vornic = self.start()
        self.assertEqual(self.caps_lock_light(), "off")
        self.key("F1")
        self.key("Caps_Lock")  # closes the sheet: no latch
        time.sleep(0.3)
        self.assertEqual(self.caps_lock_light(), "off")
        # The key map editor takes Caps Lock as the key to change: no latch either.
        shown = len(vornic.visible_windows())
        vornic.click(*MENU_BUTTON)
        wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the popup menu")
        self.key("k", "e")  # Keys, Edit Key Map...
        wait_for(lambda: len(vornic.visible_windows()) == shown, 10, what="the menu to close")
        vornic.focus()
        self.key("Caps_Lock")
        time.sleep(0.3)
        self.assertEqual(self.caps_lock_light(), "off")
        vornic.click(*EDITOR_CANCEL)
        self.key("Caps_Lock")  # now it latches, and its light says so
        wait_for(lambda: self.caps_lock_light() == "on", 5, what="the light of the latch")
        pedal = [e.msg.value for e in self.events()
                 if e.msg.type == "control_change" and e.msg.control == 64]
        self.assertEqual(pedal, [127])


    def test_f11_held_stops_above_a_silent_velocity(self):
        self.start()
        self.keydown("F11")
        time.sleep(REPEAT_DELAY_S + 1.2)  # 127 down to 0 is 16 steps, the repeats give far more
        self.keyup("F11")
        self.key("a")
        events = self.recorded(lambda ev: notes(ev, "note_off"), "A")
        on = [e.msg for e in events if e.msg.type == "note_on"]
        self.assertEqual([(m.note, m.velocity) for m in on], [(48, 8)])


if __name__ == "__main__":
    unittest.main()
