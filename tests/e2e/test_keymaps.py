"""Key maps on a real X server: the maps that come with the program played with real key events,
a map with faults and one that cannot be read, and the map editor driven by real keys and
clicks."""

import os
import subprocess
import time
import unittest

from harness import SETUP_KEY, World, wait_for

OPTIONS_KEY = r"HKLM\Software\Brennow Software\Vornic\Options"
MENU_BUTTON = (60, 10)          # Image10: 825, 60; 1920 x 270 twips
EDITOR_CONTROLS = (163, 74)     # the editor's list of what a key plays: 945, 945; 3000 x 330
EDITOR_SAVE = (305, 74)         # its Save button, beside the list: 4125, 945; 900 x 330
# The lower part of some white on-screen keys, below the black keys, in pixels of the window.
WHITE_KEY = {0: (157, 216), 4: (197, 216), 12: (297, 216)}


def xkb(name):
    """The X keycode of an XKB key name: its PC scan code + 8."""
    rows = {"AE": 2, "AD": 16, "AC": 30, "AB": 44}
    return str(rows[name[:2]] + int(name[2:]) - 1 + 8)


def notes(events, kind):
    return [e.msg.note for e in events if e.msg.type == kind]


class KeyMaps(World):

    def setUp(self):
        super().setUp()
        self.reg_add(SETUP_KEY, "Sus", "0")  # every release at once
        self.own = os.path.join(self.config, "vornic", "keymaps")

    def write_own(self, name, text):
        os.makedirs(self.own, exist_ok=True)
        with open(os.path.join(self.own, name + ".keymap"), "w") as f:
            f.write(text)

    def use(self, map_id):
        self.reg_add(OPTIONS_KEY, "KeyMap", map_id)

    def wait_offs(self, count):
        wait_for(lambda: len(notes(self.events(), "note_off")) >= count, 10,
                 what="%d note offs" % count)
        time.sleep(0.3)  # anything more would show up now
        return self.events()

    def chord(self, keys):
        """Presses the keys together and lets them go: the notes of the note ons they add."""
        before_on = len(notes(self.events(), "note_on"))
        before_off = len(notes(self.events(), "note_off"))
        self.xdotool("keydown", *keys)
        time.sleep(0.1)
        self.xdotool("keyup", *keys)
        events = self.wait_offs(before_off + len(keys))
        return sorted(notes(events, "note_on")[before_on:])

    def test_wicki_hayden_a_major_triad_is_one_shape_at_two_roots(self):
        self.use("wicki-hayden")
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        # The root, the key two to its right, and the key up and to the right of the root.
        self.assertEqual(self.chord([xkb("AB01"), xkb("AB03"), xkb("AC02")]), [48, 52, 55])
        self.assertEqual(self.chord([xkb("AB02"), xkb("AB04"), xkb("AC03")]), [50, 54, 57])
        # The same shape a row up is the chord a fourth higher.
        self.assertEqual(self.chord([xkb("AC01"), xkb("AC03"), xkb("AD02")]), [53, 57, 60])
        self.assertNotIn("vornic.keymaps", vornic.log())
        # The map in use is kept for the next start.
        self.assertEqual(vornic.stop(), 0)
        self.assertEqual(self.reg_values(OPTIONS_KEY)["KeyMap"], "wicki-hayden")

    def test_piano_two_rows_plays_the_whole_keyboard_from_c(self):
        self.use("piano-two-rows")
        self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        keys = ["AB01", "AC02", "AB02", "AC03", "AB03", "AB04", "AC05", "AB05", "AC06", "AB06",
                "AC07", "AB07", "AB08", "AC09", "AB09", "AC10", "AB10",
                "AD01", "AE02", "AD02", "AE03", "AD03", "AE04", "AD04", "AD05", "AE06", "AD06",
                "AE07", "AD07", "AD08", "AE09", "AD09", "AE10", "AD10", "AE11", "AD11", "AD12"]
        for key in keys:
            self.xdotool("key", xkb(key))
        events = self.wait_offs(len(keys))
        self.assertEqual(notes(events, "note_on"), list(range(48, 48 + 37)))
        # Space goes back to the mode in use before the map: mode I, where A plays C.
        self.key("space")
        self.key("a")
        self.assertEqual(notes(self.wait_offs(len(keys) + 1), "note_on")[-1], 48)

    def test_by_letter_every_line_of_a_map_is_reached_on_azerty_and_dvorak(self):
        # AZERTY types M where QWERTZ has Ö, and a comma where QWERTZ has M; Dvorak types
        # letters on four places of punctuation. By letter their spare keys play those places.
        self.use("piano-two-rows")
        self.reg_add(OPTIONS_KEY, "Keys", "Letter")
        everything = ["AE%02d" % i for i in range(1, 13)] + ["AD%02d" % i for i in range(1, 13)] + \
                     ["AC%02d" % i for i in range(1, 12)] + ["AB%02d" % i for i in range(1, 11)]
        for layout in (["fr"], ["us", "-variant", "dvorak"]):
            with self.subTest(layout=layout):
                if os.path.exists(self.recording):
                    os.remove(self.recording)
                subprocess.run(["setxkbmap", "-display", self.display, *layout], env=self.env,
                               check=True, timeout=20, capture_output=True)
                vornic = self.start()
                wait_for(lambda: self.events(), 10, what="the program change")
                for key in everything:
                    self.xdotool("key", xkb(key))
                wait_for(lambda: len(notes(self.events(), "note_off")) ==
                         len(notes(self.events(), "note_on")) > 0, 10, what="every note off")
                time.sleep(0.3)
                played = set(notes(self.events(), "note_on"))
                self.assertEqual(sorted(set(range(48, 48 + 37)) - played), [])
                self.assertEqual(vornic.stop(), 0)

    def test_a_map_with_faults_plays_the_rest_and_one_that_cannot_be_read_none(self):
        self.write_own("faulty", "name Faulty\nAC01 key 200\nXX01 key 1\nAC02 key 7\n")
        self.use("faulty")
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.key("s")  # AC02
        self.assertEqual(notes(self.wait_offs(1), "note_on"), [55])
        path = os.path.join(self.own, "faulty.keymap")
        log = vornic.log()
        self.assertIn("vornic.keymaps: %s:2: key index 200 is outside 0-127" % path, log)
        self.assertIn('vornic.keymaps: %s:3: unknown key name "XX01"' % path, log)
        self.assertEqual(vornic.stop(), 0)

        # Nothing of it can be used: mode I plays, and says so.
        self.write_own("faulty", "name Faulty\nAC01 key 200\n")
        os.remove(self.recording)
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.key("a")
        self.assertEqual(notes(self.wait_offs(1), "note_on"), [48])
        self.assertIn("the key map faulty cannot be used", vornic.log())
        self.assertEqual(vornic.stop(), 0)
        with open(path) as f:
            self.assertEqual(f.read(), "name Faulty\nAC01 key 200\n", "the file is left as it is")

    def open_editor(self, vornic):
        shown = len(vornic.visible_windows())
        vornic.click(*MENU_BUTTON)
        wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the popup menu")
        self.key("k", "e")  # Keys, Edit Key Map...
        wait_for(lambda: len(vornic.visible_windows()) == shown, 10, what="the menu to close")
        vornic.focus()

    def test_the_editor_with_real_keys_and_clicks(self):
        # The X server hands the program each key before the click that follows it, and the
        # program takes them in that order: no click needs to wait for the key before it.
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.open_editor(vornic)
        # Q (AD01) is to play on-screen key 4, and Z (AB01, no key of mode I) on-screen key 12.
        self.key(xkb("AD01"))
        vornic.click(*WHITE_KEY[4])
        self.key(xkb("AB01"))
        vornic.click(*WHITE_KEY[12])
        # A (AC01) is to be the panic key, chosen in the control list.
        self.key(xkb("AC01"))
        shown = len(vornic.visible_windows())
        vornic.click(*EDITOR_CONTROLS)
        wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the control list")
        # Past the thirty on-screen keys and the controls before it: Panic.
        self.key(*["Down"] * 49, "Return", delay_ms=30)
        wait_for(lambda: len(vornic.visible_windows()) == shown, 10, what="the list to close")
        # Nothing played while the editor chose.
        self.assertEqual(notes(self.events(), "note_on"), [])
        vornic.click(*EDITOR_SAVE)

        saved = os.path.join(self.own, "mode-i.keymap")
        wait_for(lambda: os.path.exists(saved), 10, what="the saved map")
        with open(saved) as f:
            text = f.read()
        self.assertIn("\nAD01  key 4\n", text)
        self.assertIn("\nAC01  panic             # A: C\n", text, "the changed line keeps its comment")
        self.assertIn("\nAB01  key 12\n", text)
        self.assertIn("# The home row plays the white keys", text, "the comments stay")
        self.assertEqual([name for name in os.listdir(self.own)], ["mode-i.keymap"])

        # The saved map plays at once.
        vornic.focus()
        self.key(xkb("AD01"), xkb("AB01"))
        self.assertEqual(notes(self.wait_offs(2), "note_on"), [52, 60])
        self.assertEqual(vornic.stop(), 0)
        self.assertNotIn("vornic.keymaps", vornic.log())


    def test_a_note_name_of_nineteen_digits_in_a_map_not_in_use_is_only_a_fault(self):
        # Read when the menu's list is made, at the start: a signed overflow there would end a
        # build with the sanitizers, and play note 0 in any other.
        self.write_own("huge", "name Huge\nAC01 note C9223372036854775807\nAC02 key 2\n")
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.key("a")
        self.assertEqual(notes(self.wait_offs(1), "note_on"), [48])
        self.assertNotIn("runtime error", vornic.log())
        self.assertEqual(vornic.stop(), 0)
        self.use("huge")
        os.remove(self.recording)
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.key(xkb("AC01"), xkb("AC02"))
        self.assertEqual(notes(self.wait_offs(1), "note_on"), [50], "AC01 plays nothing")
        self.assertIn("huge.keymap:2: note C9223372036854775807 is outside 0-127", vornic.log())

    def test_nothing_silences_the_controls_of_home_and_caps_lock(self):
        self.write_own("quiet", "name Quiet\nHOME nothing\nCAPS nothing\nAC01 key 0\n")
        self.use("quiet")
        self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.xdotool("keydown", "Home")
        time.sleep(0.3)
        self.xdotool("keyup", "Home")
        self.key("Caps_Lock", "a", "End")
        self.wait_offs(1)
        time.sleep(0.3)
        events = self.events()
        self.assertEqual([e for e in events if e.msg.type == "control_change"], [],
                         "Caps Lock latches nothing")
        played = [e for e in events if e.msg.type == "note_on"][0]
        bends = [e for e in events if e.msg.type == "pitchwheel"]
        self.assertTrue(bends, "End still bends")
        self.assertEqual([e for e in bends if e.ms < played.ms], [], "Home bends nothing")
        out = subprocess.run(["xset", "-display", self.display, "q"], env=self.env,
                             capture_output=True, text=True, timeout=20, check=True).stdout
        self.assertEqual(out.split("Caps Lock:")[1].split()[0], "off",
                         "the light tells the latch, which is not there")

    def test_a_stored_map_that_cannot_be_read_keeps_its_setting(self):
        self.write_own("broken", "name Broken\nAC01 key 300\n")
        self.use("broken")
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.assertIn("the key map broken cannot be used", vornic.log())
        self.assertEqual(vornic.stop(), 0)
        self.assertEqual(self.reg_values(OPTIONS_KEY)["KeyMap"], "broken")

    def test_a_fifo_named_as_a_map_is_said_to_be_no_regular_file(self):
        os.makedirs(self.own, exist_ok=True)
        os.mkfifo(os.path.join(self.own, "fifo.keymap"))
        self.use("fifo")
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.key("a")
        self.assertEqual(notes(self.wait_offs(1), "note_on"), [48])
        self.assertIn("fifo.keymap is not a regular file", vornic.log())
        self.assertEqual(vornic.stop(), 0)

    def test_the_editor_saves_nothing_unchanged_and_keeps_a_changed_line_s_comment_and_crlf(self):
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.open_editor(vornic)
        vornic.click(*EDITOR_SAVE)  # nothing changed
        time.sleep(0.5)
        self.assertFalse(os.path.exists(os.path.join(self.own, "mode-i.keymap")),
                         "no copy of the map that came with the program")
        self.assertEqual(vornic.stop(), 0)

        self.write_own("mine", "name Mine\r\n  AC01  key 0   # A\r\nAC02 key 2\r\nAC01 key 9\r\n")
        self.use("mine")
        os.remove(self.recording)
        vornic = self.start()
        wait_for(lambda: self.events(), 10, what="the program change")
        self.open_editor(vornic)
        self.key(xkb("AC01"))
        vornic.click(*WHITE_KEY[4])
        vornic.click(*EDITOR_SAVE)
        saved = os.path.join(self.own, "mine.keymap")
        wait_for(lambda: "key 4" in open(saved, newline="").read(), 10, what="the saved map")
        with open(saved, newline="") as f:
            self.assertEqual(f.read(), "name Mine\r\n  AC01  key 4   # A\r\nAC02 key 2\r\n")
        self.assertEqual(vornic.stop(), 0)


if __name__ == "__main__":
    unittest.main()
