"""Vornic on Wayland (Qt's wayland platform on Debian's Weston, see wayland.py).

On a headless Weston: the window appears at 575 x 234, the key colour of its picture leaves
the compositor's background showing through, and the stored settings are restored at start and
saved when a stop signal closes it, as on X11. A headless Weston has no seat, so nothing can be
typed or clicked there: keys, the drag, the Close button, the popup menu and the About window
are driven on Weston's X11 backend inside an Xvfb, where xdotool's events reach Weston as a
real keyboard and pointer.

What Wayland itself does not allow a program, and Vornic therefore does not do there: placing
its window (the saved place is not applied at start, and the program cannot read its place at
exit, so it keeps the place saved before) and moving it itself (the compositor always does the
drag).
"""

import os
import signal
import time
import unittest

from harness import SETUP_KEY, is_reset, wait_for
from test_lifecycle import CLOSE_BUTTON, EIGHT, MENU_BUTTON, SURFACE, WINDOW_SIZE
from wayland import BACKGROUND, KEY_COLOUR, WestonWorld, pixel, read_pixels


def notes(events, kind):
    return [e for e in events if e.msg.type == kind]


class OnHeadlessWeston(WestonWorld):

    backend = "headless"

    def test_the_window_appears_at_its_size_and_its_key_colour_is_transparent(self):
        vornic = self.start(wait=False)
        view = self.wait_view(vornic)
        self.assertEqual(view.app, "vornic")
        self.assertEqual((view.width, view.height), WINDOW_SIZE)

        face = read_pixels(os.path.join(self.bin, "skin", "main.bmp"))
        self.assertEqual(face[:2], WINDOW_SIZE)
        key = {(x, y) for y in range(face[1]) for x in range(face[0])
               if pixel(face, x, y) == KEY_COLOUR}
        self.assertTrue(key, "the skin's picture has no key colour to cut away")

        def painted():
            # Drawn once the whole face covers the background.
            shot = self.screenshot()
            covered = all(pixel(shot, view.x + x, view.y + y) != BACKGROUND
                          for y in range(face[1]) for x in range(face[0]) if (x, y) not in key)
            return shot if covered else None
        shot = wait_for(painted, 15, 0.2, "the window's face to be drawn")
        shown = {(x, y) for (x, y) in key if pixel(shot, view.x + x, view.y + y) != BACKGROUND}
        self.assertEqual(shown, set(), "key-coloured pixels that hide the background")
        width, height, _ = shot
        self.assertFalse(any(pixel(shot, x, y) == KEY_COLOUR
                             for y in range(height) for x in range(width)),
                         "the key colour shows on the screen")
        self.assertEqual(vornic.stop(), 0)

    def test_settings_are_restored_at_start_and_saved_by_a_stop_signal(self):
        stored = {"Top": "1500", "Left": "3000", "ModeL": "1", "Instr": "5", "Chord": "2",
                  "Vol": "64000", "Sus": "100000", "Octave": " 24"}
        for name, value in stored.items():
            self.reg_add(SETUP_KEY, name, value)
        vornic = self.start(wait=False)
        self.wait_view(vornic)
        events = wait_for(self.events, 10, what="the program change")
        self.assertEqual((events[0].msg.type, events[0].msg.program), ("program_change", 5))

        self.assertEqual(vornic.stop(signal.SIGTERM), 0)
        self.assertTrue(is_reset(self.events()[-32:]))
        saved = self.reg_values(SETUP_KEY)
        self.assertEqual(sorted(saved), sorted(EIGHT))
        sound = [name for name in EIGHT if name not in ("Top", "Left")]
        self.assertEqual({n: saved[n] for n in sound}, {n: stored[n] for n in sound})
        # The place: a Wayland program cannot read it, so the one saved before stays.
        self.assertEqual((saved["Top"], saved["Left"]), (stored["Top"], stored["Left"]))


class OnWestonInXvfb(WestonWorld):

    backend = "x11"

    def test_keys_play_the_compositor_drags_and_the_close_button_saves(self):
        vornic = self.start(wait=False)
        view = self.wait_view(vornic)
        self.pin_pointer()

        # A held key plays once: the repeats Qt makes on Wayland bring no release with them.
        self.keydown("a")
        time.sleep(1.2)
        self.keyup("a")
        events = wait_for(lambda: notes(self.events(), "note_off"), 10, what="the note off")
        time.sleep(0.3)
        events = self.events()
        self.assertEqual([e.msg.note for e in notes(events, "note_on")], [48])
        self.assertEqual([e.msg.note for e in notes(events, "note_off")], [48])

        self.key("space")  # mode II
        self.key("Down", "Down")  # instrument 2
        wait_for(lambda: [e for e in self.events() if e.msg.type == "program_change"][1:],
                 10, what="the program change of Down")

        # The drag goes to the compositor, which moves the window.
        self.xdotool("mousemove", str(view.x + SURFACE[0]), str(view.y + SURFACE[1]))
        self.xdotool("mousedown", "1")
        for step in range(1, 6):
            self.xdotool("mousemove", str(view.x + SURFACE[0] + 20 * step),
                         str(view.y + SURFACE[1] + 12 * step))
            time.sleep(0.05)
        self.xdotool("mouseup", "1")
        moved = wait_for(lambda: next((v for v in self.views() if v.title == "Vornic"
                                       and (v.x, v.y) != (view.x, view.y)), None),
                         10, what="the compositor to move the window")
        self.assertEqual((moved.x - view.x, moved.y - view.y), (100, 60))

        self.click_at(moved.x + CLOSE_BUTTON[0], moved.y + CLOSE_BUTTON[1])
        self.assertEqual(vornic.wait(), 0)
        saved = self.reg_values(SETUP_KEY)
        self.assertEqual((saved["ModeL"], saved["Instr"]), ("1", "2"))
        self.assertTrue(is_reset(self.events()[-32:]))

    def test_the_menu_opens_below_its_button_and_the_keys_play_again_after_about(self):
        vornic = self.start(wait=False)
        view = self.wait_view(vornic)
        self.pin_pointer()
        self.click_at(view.x + MENU_BUTTON[0], view.y + MENU_BUTTON[1])
        # A popup is in the scene before its first frame gives it a size: wait for that.
        menu = wait_for(lambda: [p for p in self.popups() if p[2] > 0 and p[3] > 0], 10,
                        what="the popup menu, drawn")[0]
        # Its corner lies under the menu button, which spans 825-2745 x 60-330 twips.
        self.assertTrue(view.x + 55 <= menu[0] <= view.x + 183 and
                        view.y + 4 <= menu[1] <= view.y + 30, (view, menu))

        # The third item: About (Always on Top, the web page, About, then the player's choices).
        self.key("Down", "Down", "Down", "Return")
        about = wait_for(lambda: [v for v in self.views() if v.title == "About"], 10,
                         what="the About window")[0]
        self.assertEqual(self.popups(), [])
        self.key("Return")  # OK is the default button
        wait_for(lambda: not [v for v in self.views() if v.title == "About"], 10,
                 what="the About window to close, from %r" % about)
        self.assertTrue(vornic.running())

        # The main window has the keyboard again.
        self.key("a")
        events = wait_for(lambda: notes(self.events(), "note_off"), 10, what="the note off")
        self.assertEqual([e.msg.note for e in events], [48])
        self.assertEqual(vornic.stop(), 0)


if __name__ == "__main__":
    unittest.main()
