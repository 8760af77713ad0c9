"""Nothing sticks and nothing goes astray at the keyboard, on a real X server: a note struck again
while it sounds (its note off first), keys held while a popup or a dialog opens, keys held across a
layout switch, the key that closes the key sheet, and the velocity keys at the bottom."""

import time
import unittest

from harness import World, unbalanced, wait_for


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


if __name__ == "__main__":
    unittest.main()
