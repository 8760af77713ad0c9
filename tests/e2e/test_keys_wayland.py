"""The keys by their place on Wayland (Weston's X11 backend inside an Xvfb, see wayland.py): the
key events of a Wayland client carry the key's scan code as on X11, so By Position plays the same
rows there, and By Letter follows the compositor's layout. The key labels cannot read the
compositor's keymap: they show a US keyboard's keys, and the program says so in its log."""

import os
import time
import unittest

from harness import MIDIMAP_KEY, wait_for
from test_keyboard import OPTIONS_KEY
from wayland import WestonWorld

# X keycodes (PC scan code + 8) of the keys where a US keyboard, Weston's layout here, has T, Y,
# U and Z; the QWERTZ keyboard of the key tables has T, Z, U and Y there.
T_Y_U_Z = ["28", "29", "30", "52"]


def notes(events, kind):
    return [e for e in events if e.msg.type == kind]


class KeysOnWeston(WestonWorld):

    backend = "x11"

    def test_by_position_the_key_s_place_counts_on_wayland_too(self):
        # Mode I: T plays F sharp, the key between T and U G sharp, U A sharp.
        cases = (("Position", [54, 56, 58]), ("Letter", [54, 58, 56]))
        for mapping, expected in cases:
            with self.subTest(mapping=mapping):
                self.recording = os.path.join(self.tmp, "%s.mid" % mapping)
                self.reg_add(MIDIMAP_KEY, "CurrentInstrument", "MIDI File: " + self.recording)
                self.reg_add(OPTIONS_KEY, "Keys", mapping)
                vornic = self.start(wait=False,
                                    extra_env={"QT_LOGGING_RULES": "vornic.keyboard.info=true"})
                self.wait_view(vornic)
                self.pin_pointer()
                wait_for(self.events, 10, what="the program change")
                for key in T_Y_U_Z:
                    self.keydown(key)
                    time.sleep(0.05)
                    self.keyup(key)
                wait_for(lambda: len(notes(self.events(), "note_off")) >= len(expected), 10,
                         what="the note offs")
                time.sleep(0.3)  # anything more would show up now
                self.assertEqual([e.msg.note for e in notes(self.events(), "note_on")],
                                 expected)
                if mapping == "Position":
                    wait_for(lambda: "the keymap of this window system cannot be read"
                             in vornic.log(), 10, what="the labels' word on the keymap")
                self.assertEqual(vornic.stop(), 0)


if __name__ == "__main__":
    unittest.main()
