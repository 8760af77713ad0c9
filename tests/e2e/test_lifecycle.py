"""The whole program's life under Xvfb: first run, close and start again, a second copy,
the system's stop signals, the About window and Always on Top."""

import signal
import time
import unittest

from harness import SETUP_KEY, World, is_reset, wait_for

# Places in pixels from the window's corner (twips / 15).
MENU_BUTTON = (60, 10)     # Image10: 825, 60; 1920 x 270
CLOSE_BUTTON = (395, 11)   # Image1: 5865, 105; 315 x 135
VOLUME_SLIDER = (59, 50, 76, 18)   # mVOL: 885, 750; 1140 x 270
RELEASE_SLIDER = (184, 50, 76, 18)  # Sus: 2760, 750; 1140 x 270
SURFACE = (20, 150)        # bare face of the window: no control there
WINDOW_SIZE = (575, 234)
SCREEN = (1280, 800)

EIGHT = ["Top", "Left", "ModeL", "Instr", "Chord", "Vol", "Sus", "Octave"]


def notes(events, kind):
    return [e for e in events if e.msg.type == kind]


class Lifecycle(World):

    def play(self, key, hold=0.2):
        self.keydown(key)
        time.sleep(hold)
        self.keyup(key)

    def recorded_until(self, condition, what):
        """The recording, once condition(recording) holds."""
        def check():
            events = self.events()
            return events if condition(events) else None
        return wait_for(check, 10, what=what)

    def test_first_run(self):
        vornic = self.start()
        x, y, w, h = vornic.geometry()
        self.assertEqual((w, h), WINDOW_SIZE)
        # Nothing stored: the window stays centred where it was first shown.
        self.assertEqual((x, y), ((SCREEN[0] - w) // 2, (SCREEN[1] - h) // 2))

        self.play("a")
        events = self.recorded_until(lambda ev: notes(ev, "note_off"), "the note off")
        first = events[0].msg
        self.assertEqual((first.type, first.program, first.channel), ("program_change", 0, 0))
        on = notes(events, "note_on")
        self.assertEqual([(m.msg.note, m.msg.velocity) for m in on], [(48, 127)])
        off = notes(events, "note_off")
        self.assertEqual([m.msg.note for m in off], [48])
        self.assertGreaterEqual(off[0].ms, on[0].ms + 150)  # held for 200 ms

        self.assertEqual(vornic.stop(), 0)
        self.assertTrue(is_reset(self.events()[-32:]))
        saved = self.reg_values(SETUP_KEY)
        self.assertEqual(saved, {
            "Top": str(y * 15), "Left": str(x * 15), "ModeL": "0", "Instr": "0", "Chord": "0",
            "Vol": "127000", "Sus": "50000", "Octave": " 12"})

    def test_close_and_start_again_restores_everything(self):
        vornic = self.start()
        self.key("space")                          # mode II
        self.key("Down", "Down", "Down")           # instrument 3
        self.key("Right", "Right")                 # chord 2, Minor
        self.key("F7")                             # mode II octave button 5: shift 24
        vx, vy, vw, vh = VOLUME_SLIDER
        vornic.click(vx + vw // 3, vy + vh // 2)
        rx, ry, rw, rh = RELEASE_SLIDER
        vornic.click(rx + 2 * rw // 3, ry + rh // 2)
        # Drag the window by its surface (no window manager here: it follows the pointer).
        x0, y0, _, _ = vornic.geometry()
        self.xdotool("mousemove", "--window", str(vornic.window), *map(str, SURFACE))
        self.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.xdotool("mousemove", str(x0 + SURFACE[0] - 20 * step),
                         str(y0 + SURFACE[1] - 12 * step))
            time.sleep(0.05)
        self.xdotool("mouseup", "1")
        x1, y1, _, _ = wait_for(lambda: vornic.geometry()[:2] != (x0, y0) and vornic.geometry(),
                                5, what="the window to move")
        self.assertEqual((x1, y1), (x0 - 100, y0 - 60))

        vornic.focus()
        vornic.click(*CLOSE_BUTTON)
        self.assertEqual(vornic.wait(), 0)
        first = self.reg_values(SETUP_KEY)
        self.assertEqual(sorted(first), sorted(EIGHT))
        self.assertEqual(first["Top"], str(y1 * 15))
        self.assertEqual(first["Left"], str(x1 * 15))
        self.assertEqual(first["ModeL"], "1")
        self.assertEqual(first["Instr"], "3")
        self.assertEqual(first["Chord"], "2")
        self.assertEqual(first["Octave"], " 24")
        self.assertRegex(first["Vol"], r"^\d+$")
        self.assertNotEqual(first["Vol"], "127000", "the click moved the volume slider")
        self.assertNotEqual(first["Sus"], "50000", "the click moved the release slider")

        # The recorder goes on with the first run's recording: the second run's start after it.
        first_run = len(self.events())
        again = self.start()
        self.assertEqual(again.geometry()[:2], (x1, y1))
        events = self.recorded_until(lambda ev: ev[first_run:], "the program change")
        self.assertEqual((events[first_run].msg.type, events[first_run].msg.program),
                         ("program_change", 3))
        self.assertEqual(again.stop(), 0)
        self.assertEqual(self.reg_values(SETUP_KEY), first)

    def test_a_second_copy_says_so_and_ends_while_the_first_plays_on(self):
        first = self.start()
        second = self.start(wait=False)
        box = second.wait_window("Kelvo")
        self.assertEqual(self.search_windows("Vornic"), [first.window])
        self.xdotool("windowfocus", "--sync", str(box))
        self.key("Return")
        self.assertEqual(second.wait(), 1, "a refused start exits with status 1")
        self.assertEqual(self.reg_values(SETUP_KEY), {}, "the second copy saved nothing")

        self.assertTrue(first.running())
        first.focus()
        self.play("a")
        events = self.recorded_until(lambda ev: notes(ev, "note_off"), "the first copy's note")
        self.assertEqual([e.msg.note for e in notes(events, "note_on")], [48])
        self.assertEqual(first.stop(), 0)

    def test_stop_signals_save_and_end_with_the_reset(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.reg_delete(SETUP_KEY)
                vornic = self.start()
                self.keydown("a")  # a note still sounding when the signal comes
                self.recorded_until(lambda ev: notes(ev, "note_on"), "the note on")
                self.assertEqual(vornic.stop(sig), 0)
                self.keyup("a")
                events = self.events()
                self.assertTrue(is_reset(events[-32:]), events[-33:])
                self.assertEqual(sorted(self.reg_values(SETUP_KEY)), sorted(EIGHT))

    def open_menu_and_choose(self, vornic, keys):
        shown = len(vornic.visible_windows())
        vornic.click(*MENU_BUTTON)
        wait_for(lambda: len(vornic.visible_windows()) > shown, 10, what="the popup menu")
        self.key(*keys)
        wait_for(lambda: len(vornic.visible_windows()) == shown or self.search_windows("About"),
                 10, what="the popup menu to close")

    def test_about_then_ok_keeps_the_sliders(self):
        self.reg_add(SETUP_KEY, "Vol", "64000")
        self.reg_add(SETUP_KEY, "Sus", "120000")
        vornic = self.start()
        # The third item: About (Always on Top, the web page, About, then the player's choices).
        self.open_menu_and_choose(vornic, ["Down", "Down", "Down", "Return"])
        about = wait_for(lambda: self.search_windows("About"), 10, what="the About window")[0]
        self.xdotool("windowfocus", "--sync", str(about))
        self.key("Return")  # OK is the default button
        wait_for(lambda: not self.search_windows("About"), 10, what="the About window to hide")
        self.assertTrue(vornic.running())

        vornic.focus()
        self.play("a")
        events = self.recorded_until(lambda ev: notes(ev, "note_off"), "the note off")
        self.assertEqual([e.msg.velocity for e in notes(events, "note_on")], [64])
        self.assertEqual(vornic.stop(), 0)
        saved = self.reg_values(SETUP_KEY)
        self.assertEqual((saved["Vol"], saved["Sus"]), ("64000", "120000"))

    def test_always_on_top_twice_leaves_the_window_as_it_was(self):
        vornic = self.start()
        before = vornic.geometry()
        for _ in range(2):
            self.open_menu_and_choose(vornic, ["Down", "Return"])  # the first item
            self.assertEqual(vornic.geometry(), before)
        self.assertTrue(vornic.running())
        vornic.focus()
        self.play("a")
        self.recorded_until(lambda ev: notes(ev, "note_off"), "the note off")
        self.assertEqual(vornic.stop(), 0)


if __name__ == "__main__":
    unittest.main()
