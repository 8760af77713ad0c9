"""Key maps on a real X server: the maps that come with the program played with real key events,
a map with faults and one that cannot be read, and the map editor driven by real keys and
clicks."""

import os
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
        self.assertIn("\nAC01  panic\n", text)
        self.assertIn("\nAB01  key 12\n", text)
        self.assertIn("# The home row plays the white keys", text, "the comments stay")
        self.assertEqual([name for name in os.listdir(self.own)], ["mode-i.keymap"])

        # The saved map plays at once.
        vornic.focus()
        self.key(xkb("AD01"), xkb("AB01"))
        self.assertEqual(notes(self.wait_offs(2), "note_on"), [52, 60])
        self.assertEqual(vornic.stop(), 0)
        self.assertNotIn("vornic.keymaps", vornic.log())


if __name__ == "__main__":
    unittest.main()
