"""The computer keyboard on a real X server: held keys past the repeat delay, the keyboard after
a click on a slider, keys held while another window takes the focus, the keys by their place on
the keyboard and by the letters of other keyboard layouts, and the labels of the on-screen keys."""

import os
import subprocess
import time
import unittest

from harness import World, wait_for

OPTIONS_KEY = r"HKLM\Software\Brennow Software\Vornic\Options"
VOLUME_SLIDER = (59, 50, 76, 18)  # mVOL: 885, 750; 1140 x 270 twips, in pixels
REPEAT_DELAY_MS = 660             # the X server's default
HOLD = 1.5                        # seconds: well past the delay, about twenty repeats

# The physical keys of the two modes in key order, as X keycodes (PC scan code + 8): where the
# QWERTZ keyboard that the key tables were drawn for has A W S E D F T G Z H U J K O L P, and
# Y S X D C V G B H N J M Q 2 W 3 E R 5 T 6 Z 7 U I 9 O 0 P.
MODE_I_KEYCODES = [38, 25, 39, 26, 40, 41, 28, 42, 29, 43, 30, 44, 45, 32, 46, 33]
MODE_II_KEYCODES = [52, 39, 53, 40, 54, 55, 42, 56, 43, 57, 44, 58,
                    24, 11, 25, 12, 26, 27, 14, 28, 15, 29, 16, 30, 31, 18, 32, 19, 33]

# The middle of some on-screen keys' labels, in pixels of the window: on a white key inside its
# indicator, on a black key in its lower part.
KEY_LABEL_CELLS = {0: (157, 210), 1: (167, 182), 2: (176, 210), 3: (186, 182), 4: (197, 210),
                   8: (247, 182), 12: (297, 210)}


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

    def by_letter(self):
        self.reg_add(OPTIONS_KEY, "Keys", "Letter")

    def test_letters_follow_the_layout(self):
        # By letter, German QWERTZ: the key that types Z sits where a US keyboard has Y.
        self.by_letter()
        self.layout("de")
        self.start()
        self.assert_plays(["z", "y", "a"], [56, 48])  # Y is no key of mode I

    def test_non_latin_layouts_play_by_the_key_s_place(self):
        # By letter, Russian: the keys play as a US keyboard labels them (EF sits on A, YA on Z).
        self.by_letter()
        self.layout("ru")
        self.start()
        # I sits on B, no key of mode I.
        self.assert_plays(["Cyrillic_ef", "Cyrillic_i", "Cyrillic_ya"], [48, 56])

    def test_by_letter_a_us_keyboard_misses_a_black_key(self):
        # What playing by position mends: on US the key between T and U types Y, no key of mode
        # I, and the Z in the lower row plays G sharp.
        self.by_letter()
        self.layout("us")
        self.start()
        self.assert_plays(["28", "29", "30", "52"], [54, 58, 56])

    def note_ons_played(self, keys):
        """Taps the keys (X keycodes) one by one and returns the notes of the note ons they add,
        once all of their note offs are in."""
        def counts(events):
            return len(notes(events, "note_on")), len(notes(events, "note_off"))
        on_before, off_before = counts(self.events())
        for key in keys:
            self.hold(str(key), 0.05)
        self.recorded(lambda ev: counts(ev)[1] >= off_before + len(keys), "the note offs")
        time.sleep(0.3)  # anything more would show up now
        return [e.msg.note for e in notes(self.events(), "note_on")[on_before:]]

    def test_by_position_the_same_keys_play_the_same_notes_on_us_and_azerty(self):
        # By position, the default: the keyboard layout changes under the running program, and
        # the keys at the same places go on playing both modes' keys in order.
        self.layout("us")
        self.start()
        self.recorded(lambda ev: ev, "the program change")
        for layout in ("us", "fr", "us"):
            with self.subTest(layout=layout):
                self.layout(layout)
                time.sleep(0.3)
                self.assertEqual(self.note_ons_played(MODE_I_KEYCODES), list(range(48, 64)))
                self.key("space")  # mode II
                self.assertEqual(self.note_ons_played(MODE_II_KEYCODES), list(range(48, 77)))
                self.key("space")  # mode I again

    def label_cells(self, program, keys):
        """The pixels of the on-screen keys' label cells, one bytes object per key."""
        path = os.path.join(self.tmp, "window.rgb")
        subprocess.run(["import", "-display", self.display, "-window", str(program.window),
                        "-depth", "8", "rgb:" + path], env=self.env, check=True, timeout=30,
                       capture_output=True)
        width = program.geometry()[2]
        with open(path, "rb") as f:
            pixels = f.read()
        cells = []
        for key in keys:
            x, y = KEY_LABEL_CELLS[key]
            rows = [pixels[((y + dy) * width + x) * 3:((y + dy) * width + x + 10) * 3]
                    for dy in range(-5, 6)]
            cells.append(b"".join(rows))
        return cells

    def shown_labels(self, program, keys):
        """The label cells once the window has handled all that reached it before and shows it:
        a key typed now (Down, the next instrument) has been played, so the events before it,
        a change of the keymap among them, have been handled; then two looks in a row agree,
        so the repaint they asked for is on the screen."""
        before = len(notes(self.events(), "program_change"))
        self.key("Down")
        self.recorded(lambda ev: len(notes(ev, "program_change")) > before,
                      "the program change of Down")
        last = []

        def steady():
            cells = self.label_cells(program, keys)
            same = last == [cells]
            last[:] = [cells]
            return cells if same else None
        return wait_for(steady, 10, 0.1, "the labels to stay as they are")

    def test_labels_follow_the_keyboard_layout_of_the_x_server(self):
        # By position the labels show what the layout prints on the keys: switching from US to
        # AZERTY changes the labels of the keys whose letters differ, and only those.
        self.layout("us")
        program = self.start()
        keys = sorted(KEY_LABEL_CELLS)
        us = self.shown_labels(program, keys)
        self.layout("fr")
        fr = self.shown_labels(program, keys)
        differs = [key for key, a, b in zip(keys, us, fr) if a != b]
        self.assertEqual(differs, [0, 1])  # A W on US, Q Z on AZERTY; S E D ... alike

        # Hidden labels leave the keys as the skin draws them.
        program.stop()
        self.reg_add(OPTIONS_KEY, "KeyLabels", "0")
        bare_program = self.start()
        bare = self.shown_labels(bare_program, keys)
        self.layout("us")
        self.assertEqual(self.shown_labels(bare_program, keys), bare)
        self.assertTrue(all(a != b for a, b in zip(us, bare)), "every label was drawn")


if __name__ == "__main__":
    unittest.main()
