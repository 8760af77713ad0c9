"""Playing like an instrument on a real X server: the mouse on the on-screen keys (presses and a
glide with real pointer events), Shift as the sustain pedal, and a release time one can hear."""

import time
import unittest

from harness import SETUP_KEY, World, wait_for

# Key indicators of the on-screen keyboard, in twips (left edges; white keys from top 2955,
# 165 wide and 405 high; black keys from top 2100, 60 wide and 705 high).
INDICATOR_LEFT = [2280, 2475, 2565, 2760, 2880, 3180, 3375, 3480, 3675, 3780]
BLACK = {1, 3, 6, 8, 10}


def key_point(index):
    """The middle of an on-screen key's indicator, in pixels from the window's corner."""
    left = INDICATOR_LEFT[index]
    if index % 12 in BLACK:
        return (left + 30) // 15, (2100 + 352) // 15
    return (left + 82) // 15, (2955 + 202) // 15


def kinds(events):
    """The recording without its program change, as (kind, note or controller, value)."""
    out = []
    for e in events:
        m = e.msg
        if m.type in ("note_on", "note_off"):
            out.append((m.type, m.note))
        elif m.type == "control_change":
            out.append(("control_change", m.control, m.value))
    return out


class Playing(World):

    def recorded(self, condition, what):
        wait_for(lambda: condition(self.events()), 10, what=what)
        return self.events()

    def test_mouse_presses_and_a_glide_play_the_keys_under_the_pointer(self):
        self.reg_add(SETUP_KEY, "Sus", "0")  # no release time: each key stops as it is left
        vornic = self.start()
        place = vornic.geometry()[:2]
        win = str(vornic.window)
        # A click on C, then a press on D glided over D sharp to E and let go there.
        vornic.click(*key_point(0))
        x, y = key_point(2)
        self.xdotool("mousemove", "--window", win, str(x), str(y))
        self.xdotool("mousedown", "1")
        # Each key is left once the program has played it: moves that came together would be
        # taken as one.
        for played, index in ((50, 3), (51, 4)):
            self.recorded(lambda ev: ("note_on", played) in kinds(ev), "note %d" % played)
            x, y = key_point(index)
            self.xdotool("mousemove", "--window", win, str(x), str(y))
        self.recorded(lambda ev: ("note_on", 52) in kinds(ev), "note 52")
        self.xdotool("mouseup", "1")
        events = self.recorded(lambda ev: len([e for e in ev if e.msg.type == "note_off"]) >= 4,
                               "the four note offs")
        self.assertEqual(kinds(events), [
            ("note_on", 48), ("note_off", 48),
            ("note_on", 50), ("note_off", 50),
            ("note_on", 51), ("note_off", 51),
            ("note_on", 52), ("note_off", 52)])
        self.assertEqual(vornic.geometry()[:2], place, "the presses did not move the window")

    def test_shift_held_across_a_key_is_the_sustain_pedal(self):
        self.start()
        self.keydown("shift")
        self.recorded(lambda ev: ("control_change", 64, 127) in kinds(ev), "the pedal going down")
        self.key("a")
        self.recorded(lambda ev: ("note_off", 48) in kinds(ev), "the note off")
        self.keyup("shift")
        events = self.recorded(
            lambda ev: ("control_change", 64, 0) in kinds(ev) and
            ("note_off", 48) in kinds(ev), "the pedal going up")
        played = kinds(events)
        self.assertEqual(played[0], ("control_change", 64, 127))
        self.assertEqual(played.count(("control_change", 64, 127)), 1)
        self.assertLess(played.index(("note_on", 48)), played.index(("control_change", 64, 0)))
        self.assertTrue(all(e.msg.channel == 0 for e in events if hasattr(e.msg, "channel")))

    def test_release_at_its_maximum_rings_on_for_two_and_a_half_seconds(self):
        self.reg_add(SETUP_KEY, "Sus", "250000")
        self.start()
        down = time.monotonic()
        self.keydown("a")
        self.recorded(lambda ev: [e for e in ev if e.msg.type == "note_on"], "the note on")
        self.keyup("a")
        up = time.monotonic()
        events = self.recorded(lambda ev: [e for e in ev if e.msg.type == "note_off"],
                               "the note off")
        on = [e for e in events if e.msg.type == "note_on"][0]
        off = [e for e in events if e.msg.type == "note_off"][0]
        # The note went on after the key went down and before the test saw it; the key went up
        # after that, within `up - down` of the key going down. The release then rings for
        # 2500 ms.
        held_at_most = (up - down) * 1000
        self.assertGreaterEqual(off.ms - on.ms, 2500 - 50)
        self.assertLessEqual(off.ms - on.ms, held_at_most + 2500 + 700)


if __name__ == "__main__":
    unittest.main()
