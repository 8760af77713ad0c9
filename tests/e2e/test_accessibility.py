"""Vornic as a screen reader meets it: the real program under Xvfb on an accessibility bus of the
test's own, its tree read and its events heard through AT-SPI (pyatspi), as Orca reads them.
Every visible control says what it is and its name; the velocity slider's value is the velocity
the keys play with, whether the mouse or the screen reader moved it; a change of instrument,
chord, transposition, octave or mode is told, and the focus stays on the keys; a held key is reported pressed, and so are the
other notes of the chord it plays."""

import unittest

from atspi import AccessibilityBus
from harness import World, wait_for

APP = "vornic"
# Roles that name no control: a screen reader passes over them, or says nothing useful.
NO_ROLE = {"filler", "unknown", "invalid", "redundant object"}
VOLUME_SLIDER = (59, 50, 76, 18)  # mVOL in pixels of the window


def by_name(tree, name):
    found = [o for o in tree if o["name"] == name]
    if not found:
        raise AssertionError("nothing named %r among %s" % (name, [o["name"] for o in tree]))
    return found[0]


def slider(tree, name):
    """The slider itself, not the place on the window that holds it (named as it is)."""
    return [o for o in tree if o["name"] == name and o["role"] == "slider"][0]


def starting(tree, prefix):
    return [o for o in tree if o["name"].startswith(prefix)]


class ScreenReader(World):

    def setUp(self):
        super().setUp()
        self.bus = AccessibilityBus(self)
        self.env = self.bus.env  # the program and the X tools run on the bus

    def start_read(self):
        """Vornic started, and its tree once its main window is in it."""
        self.start()
        return self.bus.wait_tree(APP, lambda t: any(o["name"] == "Keyboard" for o in t),
                                  "the main window in the tree")

    def velocity(self):
        return slider(self.bus.tree(APP), "Velocity")

    def test_every_visible_control_has_a_name_and_a_role(self):
        tree = self.start_read()
        shown = [o for o in tree[1:] if "showing" in o["states"] and "visible" in o["states"]]
        self.assertGreater(len(shown), 50)
        for o in shown:
            with self.subTest(path=o["path"], name=o["name"]):
                self.assertTrue(o["name"], o)
                self.assertNotIn(o["role"], NO_ROLE, o)

        expected = [
            ("Menu", "push button"), ("Mode I", "radio button"), ("Mode II", "radio button"),
            ("Minimize", "push button"), ("Close", "push button"),
            ("Select Instrument", "push button"), ("Select Chord", "push button"),
            ("Panic", "push button"), ("Transpose Down", "push button"),
            ("Transpose Up", "push button"), ("Keyboard", "panel"),
        ] + [("Octave %d" % n, "radio button") for n in range(1, 10)]
        for name, role in expected:
            with self.subTest(name=name):
                self.assertEqual(by_name(tree, name)["role"], role)

        # The box that holds the keys' focus; it says the last change after its name.
        keys = [o for o in tree if o["role"] == "canvas"]
        self.assertEqual(len(keys), 1)
        self.assertTrue(keys[0]["name"].startswith("Keys"), keys[0])
        self.assertIn("focused", keys[0]["states"])
        # The displays say their setting after their title.
        for prefix in ("Instrument: ", "Chord: ", "Transposition: 0", "MIDI output: MIDI File"):
            with self.subTest(display=prefix):
                self.assertEqual(len([o for o in starting(tree, prefix)
                                      if o["role"] in ("label", "push button")]), 1, prefix)
        # The start's octave and mode are the checked choices.
        self.assertIn("checked", by_name(tree, "Octave 5")["states"])
        self.assertNotIn("checked", by_name(tree, "Octave 4")["states"])
        self.assertIn("checked", by_name(tree, "Mode I")["states"])
        # The sliders, in the panel's units.
        self.assertEqual(slider(tree, "Velocity")["value"],
                         {"current": 127, "minimum": 0, "maximum": 127})
        self.assertEqual(slider(tree, "Release")["value"],
                         {"current": 500, "minimum": 0, "maximum": 2500})
        # Thirty keys, named by note and computer key, C3 to F5 at the start.
        keyboard = by_name(tree, "Keyboard")
        keys = [o for o in tree if o["path"][:-1] == keyboard["path"]]
        self.assertEqual(len(keys), 30)
        self.assertEqual(keys[0]["name"], "C3, key A")
        self.assertEqual(keys[1]["name"], "C sharp 3, key W")
        self.assertEqual(keys[29]["name"], "F5")
        self.assertTrue(all(k["role"] == "push button" for k in keys))

    def test_the_velocity_slider_says_the_velocity_the_keys_play_with(self):
        self.start_read()
        # The mouse drags the thumb two thirds of the way back.
        window = self.programs[0].window
        x, y, w, h = VOLUME_SLIDER
        self.xdotool("mousemove", "--window", str(window), str(x + w - 8), str(y + h // 2))
        self.xdotool("mousedown", "1")
        for step in range(1, 9):
            self.xdotool("mousemove", "--window", str(window), str(x + w - 8 - 4 * step),
                         str(y + h // 2))
        self.xdotool("mouseup", "1")
        moved = wait_for(lambda: (lambda v: v if v < 127 else None)(
            self.velocity()["value"]["current"]), 10, what="the slider's value to follow")
        self.programs[0].focus()
        self.key("a")
        played = wait_for(lambda: [e for e in self.events() if e.msg.type == "note_on"], 10,
                          what="the note")
        self.assertEqual(played[-1].msg.velocity, moved)

        # Set by the screen reader, the same.
        self.bus.probe("set-value", APP, "Velocity", "64")
        wait_for(lambda: self.velocity()["value"]["current"] == 64, 10, what="the value 64")
        self.key("s")
        played = wait_for(lambda: (lambda on: on if len(on) == 2 else None)(
            [e for e in self.events() if e.msg.type == "note_on"]), 10, what="the second note")
        self.assertEqual(played[-1].msg.velocity, 64)

    def test_changes_made_from_the_keyboard_are_told(self):
        # Listening from before the start, as a screen reader that runs already.
        with self.bus.listen(APP, "object:property-change:accessible-name",
                             "object:state-changed:checked",
                             "object:state-changed:showing",
                             "object:state-changed:focused") as heard:
            self.start_read()
            cases = [
                ("Down", "name", "Instrument: 001"),
                ("Right", "name", "Chord: Major"),
                ("Prior", "name", "Transposition: 1"),
                ("3", "checked", "Octave 3"),
                ("space", "checked", "Mode II"),
            ]
            for key, kind, name in cases:
                with self.subTest(key=key):
                    self.key(key)
                    if kind == "name":
                        heard.wait_for(lambda e: e["type"].endswith("accessible-name")
                                       and e["name"].startswith(name), "the name %r" % name)
                    else:
                        heard.wait_for(lambda e: e["type"].endswith("checked") and
                                       e["name"] == name and e["detail1"] == 1,
                                       "%r checked" % name)
                    # And the window's status line shows it as a notification, which a
                    # screen reader speaks wherever the focus is.
                    heard.wait_for(lambda e: e["type"].endswith("showing") and e["detail1"] == 1
                                   and e["role"] == "notification"
                                   and e["name"].startswith(name), "the news of %r" % name)
            # A semitone up, the octave below the start, mode II: the lowest key plays C sharp 1,
            # and the computer key of the US keyboard's place plays it. Its new name was told.
            heard.wait_for(lambda e: e["type"].endswith("accessible-name") and
                           e["name"] == "C sharp 1, key Z", "the lowest key renamed")
            tree = self.bus.tree(APP)
            keyboard = by_name(tree, "Keyboard")
            lowest = [o for o in tree if o["path"] == keyboard["path"] + [0]][0]
            self.assertEqual(lowest["name"], "C sharp 1, key Z")
            # The keys kept the focus through it all (the lists the arrows stepped never took
            # it), and the status line shows the last news.
            self.assertEqual([o["name"] for o in tree if "focused" in o["states"]
                              and "showing" in o["states"]], ["Keys"])
            self.assertEqual([o["name"] for o in tree if o["role"] == "notification"
                              and "showing" in o["states"]], ["Mode II"])
            self.assertFalse([e for e in heard.heard if e["type"].endswith("focused")
                              and e["detail1"] == 1 and e["name"] != "Keys"])

    def test_a_held_key_is_reported_pressed(self):
        with self.bus.listen(APP, "object:state-changed:checked") as heard:
            self.start_read()

            def key_a():
                return by_name(self.bus.tree(APP), "C3, key A")
            self.assertNotIn("pressed", key_a()["states"])
            self.keydown("a")
            try:
                wait_for(lambda: "pressed" in key_a()["states"], 10, what="the key pressed")
                self.assertIn("checked", key_a()["states"])
                heard.wait_for(lambda e: e["name"] == "C3, key A" and e["detail1"] == 1,
                               "the key going down")
            finally:
                self.keyup("a")
            wait_for(lambda: "pressed" not in key_a()["states"], 10, what="the key released")
            heard.wait_for(lambda e: e["name"] == "C3, key A" and e["detail1"] == 0,
                           "the key going up")

            # The other notes of the chord it plays sound with it: their keys are pressed too.
            self.key("Right")  # Major: C, E, G and the C above
            self.keydown("a")
            try:
                heard.wait_for(lambda e: e["name"] == "E3, key D" and e["detail1"] == 1,
                               "the third going down")
                wait_for(lambda: "pressed" in by_name(self.bus.tree(APP), "G3, key G")["states"],
                         10, what="the fifth pressed")
            finally:
                self.keyup("a")
            heard.wait_for(lambda e: e["name"] == "E3, key D" and e["detail1"] == 0,
                           "the third going up")


if __name__ == "__main__":
    unittest.main()
