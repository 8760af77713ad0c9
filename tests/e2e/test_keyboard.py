"""The computer keyboard on a real X server: held keys past the repeat delay, the keyboard after
a click on a slider, keys held while another window takes the focus, and the letters of other
keyboard layouts."""

import subprocess
import time
import unittest

from harness import World, wait_for

VOLUME_SLIDER = (59, 50, 76, 18)  # mVOL: 885, 750; 1140 x 270 twips, in pixels
REPEAT_DELAY_MS = 660             # the X server's default
HOLD = 1.5                        # seconds: well past the delay, about twenty repeats


def notes(events, kind):
    return [e for e in events if e.msg.type == kind]


class Keyboard(World):

    def recorded(self, condition, what):
        """The recording, once condition holds for it."""
        wait_for(lambda: condition(self.events()), 10, what=what)
        return self.events()

    def hold(self, key, seconds):
        self.keydown(key)
        time.sleep(seconds)
        self.keyup(key)

    def played_note(self, key, count_before):
        """Taps key and returns the note of the note on it adds."""
        self.hold(key, 0.1)
        events = self.recorded(lambda ev: len(notes(ev, "note_off")) > count_before,
                               "the note off of %s" % key)
        return notes(events, "note_on")[-1].msg.note

    def test_held_note_key_plays_once(self):
        self.start()
        self.xdotool("keydown", "a")
        time.sleep(HOLD)
        # Still sounding: the repeats brought no release with them.
        self.assertEqual(len(notes(self.events(), "note_off")), 0)
        self.xdotool("keyup", "a")
        self.recorded(lambda ev: notes(ev, "note_off"), "the note off")
        time.sleep(0.3)  # anything late would show up now
        events = self.events()
        on, off = notes(events, "note_on"), notes(events, "note_off")
        self.assertEqual([e.msg.note for e in on], [48])
        self.assertEqual([e.msg.note for e in off], [48])
        self.assertGreaterEqual(off[0].ms - on[0].ms, HOLD * 1000 - 100)

    def test_held_control_key_repeats(self):
        self.start()
        before = self.played_note("a", 0)
        self.hold("Prior", HOLD)  # Page Up: the transposition steps at every repeat
        after = self.played_note("a", 1)
        steps = after - before
        # One for the press, and repeats at the server's rate after its delay.
        self.assertGreaterEqual(steps, 5, "Page Up did not repeat")
        self.assertLessEqual(steps, 1 + (HOLD * 1000 - REPEAT_DELAY_MS) / 30)

    def test_click_on_a_slider_then_a_key_plays(self):
        vornic = self.start()
        x, y, w, h = VOLUME_SLIDER
        vornic.click(x + w // 2, y + h // 2)
        time.sleep(0.2)
        self.hold("a", 0.1)
        events = self.recorded(lambda ev: notes(ev, "note_off"), "the note off")
        on = notes(events, "note_on")
        self.assertEqual(len(on), 1)
        # The click moved the velocity off its default, and the key still reached the layout.
        self.assertTrue(0 < on[0].msg.velocity < 127, on[0].msg)

    def test_key_held_while_another_window_takes_the_focus_is_released(self):
        vornic = self.start()
        other = subprocess.Popen(["xmessage", "-geometry", "+700+600", "other window"],
                                 env=self.env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(other.wait, 10)
        self.addCleanup(other.kill)
        other_window = wait_for(lambda: self.search_windows("xmessage"), 10,
                                what="the other window")[0]
        vornic.focus()

        self.xdotool("keydown", "a")
        self.recorded(lambda ev: notes(ev, "note_on"), "the note on")
        self.xdotool("windowfocus", "--sync", str(other_window))
        # The release goes to the other window; ours lets the note go when it loses the focus.
        events = self.recorded(lambda ev: notes(ev, "note_off"), "the note off after the focus moved")
        self.xdotool("keyup", "a")
        self.assertEqual([e.msg.note for e in notes(events, "note_on")], [48])
        self.assertEqual([e.msg.note for e in notes(events, "note_off")], [48])

        # Back on our window the key is not dead: it plays again.
        vornic.focus()
        self.assertEqual(self.played_note("a", 1), 48)
        events = self.events()
        self.assertEqual(len(notes(events, "note_on")), 2)
        self.assertEqual(len(notes(events, "note_off")), 2)

    def test_key_held_across_a_layout_switch_stops_on_release(self):
        self.start()
        self.xdotool("keydown", "a")
        self.recorded(lambda ev: notes(ev, "note_on"), "the note on")
        self.xdotool("key", "space")  # mode II, which has no A
        self.xdotool("keyup", "a")
        events = self.recorded(lambda ev: notes(ev, "note_off"), "the note off in mode II")
        self.assertEqual([e.msg.note for e in notes(events, "note_on")], [48])
        self.assertEqual([e.msg.note for e in notes(events, "note_off")], [48])

    def layout(self, name):
        subprocess.run(["setxkbmap", "-display", self.display, name], env=self.env, check=True,
                       timeout=20, capture_output=True)

    def assert_plays(self, keys, expected):
        """Taps the keys one by one; their note ons are those of the notes expected, in order
        (keys that play nothing add none)."""
        for key in keys:
            self.hold(key, 0.1)
        self.recorded(lambda ev: len(notes(ev, "note_off")) >= len(expected), "the note offs")
        time.sleep(0.3)  # anything more would show up now
        self.assertEqual([e.msg.note for e in notes(self.events(), "note_on")], expected)

    def test_letters_follow_the_layout(self):
        # German QWERTZ: the key that types Z sits where a US keyboard has Y.
        self.layout("de")
        self.start()
        self.assert_plays(["z", "y", "a"], [56, 48])  # Y is no key of mode I

    def test_non_latin_layouts_play_by_the_key_s_place(self):
        # Russian: the keys play as a US keyboard labels them (EF sits on A, YA on Z).
        self.layout("ru")
        self.start()
        # I sits on B, no key of mode I.
        self.assert_plays(["Cyrillic_ef", "Cyrillic_i", "Cyrillic_ya"], [48, 56])


if __name__ == "__main__":
    unittest.main()
