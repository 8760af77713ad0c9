"""Playing with expression on a real X server, into the recorder: Home bending up and springing
back to exactly the centre, the wheel over the keys, the modulation keys and Ctrl + wheel, F11 and
F12 moving the velocity slider, Caps Lock latching the pedal (and its light) until Esc, the state
badges, and the F1 sheet in a screenshot."""

import os
import subprocess
import time
import unittest

from harness import SETUP_KEY, World, is_reset, read_recording, wait_for
from test_keyboard import OPTIONS_KEY
from test_playing import key_point

# The state badges, right of the keys' focus box: 3150, 1530 twips, in pixels.
BADGES = (210, 102)
# A patch of the face over the keyboard that the sheet covers with its dark ground and no text.
SHEET_PATCH = (330, 160, 140, 30)


def bends(events):
    return [e for e in events if e.msg.type == "pitchwheel"]


def controls(events, number):
    return [e.msg.value for e in events
            if e.msg.type == "control_change" and e.msg.control == number]


class Expression(World):

    def recorded(self, condition, what):
        wait_for(lambda: condition(self.events()), 10, what=what)
        return self.events()

    def caps_lock_light(self):
        out = subprocess.run(["xset", "-display", self.display, "q"], env=self.env,
                             capture_output=True, text=True, timeout=20, check=True).stdout
        return out.split("Caps Lock:")[1].split()[0]

    def shot(self, program, name):
        path = os.path.join(self.tmp, name)
        self.screenshot(path, program.window)
        return path

    def mean(self, path, box):
        x, y, w, h = box
        out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                              "-colorspace", "gray", "-format", "%[fx:mean]", "info:"],
                             capture_output=True, text=True, timeout=30, check=True)
        return float(out.stdout)

    def pixel(self, path, x, y):
        out = subprocess.run(["convert", path, "-crop", "1x1+%d+%d" % (x, y), "+repage",
                              "-format", "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]",
                              "info:"], capture_output=True, text=True, timeout=30, check=True)
        return tuple(int(v) for v in out.stdout.split(","))

    def test_home_bends_up_and_springs_back_to_exactly_the_centre(self):
        self.start()
        self.keydown("Home")
        time.sleep(0.5)  # past the glide, and into the key's repeats
        self.keyup("Home")
        events = self.recorded(lambda ev: bends(ev) and bends(ev)[-1].msg.pitch == 0 and
                               max(b.msg.pitch for b in bends(ev)) == 8191,
                               "the bend up and back")
        time.sleep(0.3)  # anything late would show up now
        moves = bends(self.events())
        pitches = [b.msg.pitch for b in moves]
        top = pitches.index(8191)
        self.assertEqual(pitches[-1], 0, "it ends exactly at the centre")
        self.assertEqual(pitches[:top + 1], sorted(pitches[:top + 1]), "a glide up")
        self.assertEqual(pitches[top:], sorted(pitches[top:], reverse=True), "and back down")
        self.assertEqual(pitches.count(8191), 1, "the repeats of the held key sent nothing")
        # Thinned: no two within 5 ms (the recording counts whole milliseconds), and the glide
        # takes about 100 ms.
        gaps = [b.ms - a.ms for a, b in zip(moves, moves[1:])]
        self.assertGreaterEqual(min(gaps), 4, gaps)
        self.assertLessEqual(len(pitches[:top + 1]), 21)
        self.assertGreaterEqual(moves[top].ms - moves[0].ms, 60)
        self.assertLessEqual(moves[top].ms - moves[0].ms, 250)
        self.assertTrue(all(b.msg.channel == 0 for b in moves))
        self.assertFalse([e for e in events if e.msg.type in ("note_on", "note_off")])

    def test_the_close_leaves_the_bend_centred_and_the_pedal_up(self):
        # On channel 3, into the output and into a recording alike.
        self.reg_add(OPTIONS_KEY, "Channel", "3")
        take = os.path.join(self.tmp, "take.mid")
        vornic = self.start(args=["--record", take])
        self.key("Caps_Lock")
        self.keydown("End")
        self.recorded(lambda ev: bends(ev) and bends(ev)[-1].msg.pitch == -8192, "the full bend")
        self.assertEqual(vornic.stop(), 0)  # with End still held
        self.keyup("End")
        for what, events in (("the output", self.events()), ("the recording",
                                                             read_recording(take))):
            with self.subTest(what):
                self.assertEqual(controls(events, 64)[0], 127, "the pedal latched down")
                self.assertEqual(bends(events)[-2].msg.pitch, -8192)
                self.assertTrue(is_reset(events[-33:-1]), events[-33:])
                self.assertEqual(events[-1].msg.type, "pitchwheel")
                self.assertEqual((events[-1].msg.channel, events[-1].msg.pitch), (2, 0))

    def test_the_wheel_over_the_keys_bends_and_springs_back(self):
        vornic = self.start()
        x, y = key_point(7)
        self.xdotool("mousemove", "--window", str(vornic.window), str(x), str(y))
        self.xdotool("click", "4")  # one notch up
        events = self.recorded(lambda ev: len(bends(ev)) > 2 and bends(ev)[-1].msg.pitch == 0,
                               "the bend back at the centre")
        pitches = [b.msg.pitch for b in bends(events)]
        self.assertEqual(max(pitches), 2048)
        self.assertEqual(pitches[-1], 0)

    def test_modulation_steps_with_its_keys_and_ctrl_wheel(self):
        vornic = self.start()
        self.key("Insert", "Insert", "Insert", "Delete")
        self.recorded(lambda ev: len(controls(ev, 1)) >= 4, "four modulation steps")
        self.xdotool("mousemove", "--window", str(vornic.window), "60", "80")
        self.keydown("ctrl")
        self.xdotool("click", "4")
        self.keyup("ctrl")
        events = self.recorded(lambda ev: len(controls(ev, 1)) >= 5, "Ctrl + wheel")
        self.assertEqual(controls(events, 1), [16, 32, 48, 32, 40])
        self.assertFalse(bends(events), "Ctrl + wheel bends nothing")
        # Sent again after a program change, on its heels.
        self.key("Down")
        events = self.recorded(lambda ev: len(controls(ev, 1)) >= 6, "the modulation again")
        kinds = [e.msg.type for e in events]
        last_program = len(kinds) - 1 - kinds[::-1].index("program_change")
        self.assertEqual(events[last_program + 1].msg.type, "control_change")
        self.assertEqual(events[last_program + 1].msg.value, 40)

    def test_f11_and_f12_move_the_velocity_slider_and_the_next_note(self):
        self.reg_add(SETUP_KEY, "Sus", "0")
        vornic = self.start()
        self.key("F11", "F11", "a")
        self.recorded(lambda ev: [e for e in ev if e.msg.type == "note_off"], "the first note")
        self.key("F12", "s")
        events = self.recorded(lambda ev: len([e for e in ev if e.msg.type == "note_off"]) >= 2,
                               "the second note")
        self.assertEqual([(e.msg.note, e.msg.velocity) for e in events
                          if e.msg.type == "note_on"], [(48, 112), (50, 120)])
        self.assertEqual(vornic.stop(), 0)
        # The slider itself moved: its value is what the close keeps.
        self.assertEqual(self.reg_values(SETUP_KEY)["Vol"], "120000")

    def test_caps_lock_latches_the_pedal_across_keys_until_esc(self):
        self.reg_add(SETUP_KEY, "Sus", "0")
        self.start()
        self.assertEqual(self.caps_lock_light(), "off")
        self.key("Caps_Lock")
        wait_for(lambda: self.caps_lock_light() == "on", 5, what="the Caps Lock light")
        self.key("a", "s")
        events = self.recorded(lambda ev: len([e for e in ev if e.msg.type == "note_off"]) >= 2,
                               "two notes")
        time.sleep(0.3)
        self.assertEqual(controls(self.events(), 64), [127], "down once, and still down")
        self.assertEqual(self.caps_lock_light(), "on")
        self.key("Escape")
        events = self.recorded(lambda ev: len(controls(ev, 64)) > 1, "the panic")
        self.assertEqual(self.caps_lock_light(), "off")
        pedal = [i for i, e in enumerate(events) if e.msg.type == "control_change" and
                 e.msg.control == 64 and e.msg.value == 127][0]
        self.assertLess(pedal, [i for i, e in enumerate(events) if e.msg.type == "note_on"][0])
        self.assertTrue(is_reset(events[-32:]), events[-32:])
        # Latched again, and let go by Caps Lock itself.
        self.key("Caps_Lock", "Caps_Lock")
        events = self.recorded(lambda ev: controls(ev, 64)[-2:] == [127, 0], "latch and release")
        self.assertEqual(self.caps_lock_light(), "off")

    def test_the_state_that_changes_what_is_heard_is_shown(self):
        self.reg_add(OPTIONS_KEY, "Channel", "10")
        take = os.path.join(self.tmp, "take.mid")
        vornic = self.start(args=["--record", take])
        time.sleep(0.5)
        shot = self.shot(vornic, "state.png")
        x, y = BADGES
        amber = self.pixel(shot, x + 2, y + 8)
        self.assertGreater(amber[0], 200, amber)  # the channel's badge
        self.assertLess(amber[2], 120, amber)
        self.key("Caps_Lock")
        time.sleep(0.5)
        badges = self.shot(vornic, "badges.png")
        self.assertGreater(self.mean(badges, (x, y, 200, 16)),
                           self.mean(shot, (x, y, 200, 16)) + 0.03, "REC and PEDAL were added")
        self.assertEqual(self.caps_lock_light(), "on")

    def test_f1_shows_the_keys_on_the_face_and_any_key_closes_it(self):
        self.reg_add(SETUP_KEY, "Sus", "0")
        vornic = self.start()
        time.sleep(0.5)
        before = self.shot(vornic, "before.png")
        self.key("F1")
        time.sleep(0.5)
        sheet = self.shot(vornic, "help-sheet.png")
        self.assertLess(self.mean(sheet, SHEET_PATCH), 0.15, "the sheet's dark ground")
        self.assertGreater(self.mean(before, SHEET_PATCH), 0.3, "the keys under it")
        # The sheet has text on it: its rows of keys are far from one flat colour.
        out = subprocess.run(["convert", sheet, "-crop", "540x120+15+12", "+repage",
                              "-colorspace", "gray", "-format", "%[fx:standard_deviation]",
                              "info:"], capture_output=True, text=True, timeout=30, check=True)
        self.assertGreater(float(out.stdout), 0.1)
        # The key that closes it plays nothing; the next one plays.
        self.key("a")
        time.sleep(0.5)
        self.assertLess(abs(self.mean(self.shot(vornic, "after.png"), SHEET_PATCH) -
                            self.mean(before, SHEET_PATCH)), 0.02, "the sheet is gone")
        self.key("s")
        events = self.recorded(lambda ev: [e for e in ev if e.msg.type == "note_off"], "a note")
        self.assertEqual([e.msg.note for e in events if e.msg.type == "note_on"], [50])


if __name__ == "__main__":
    unittest.main()
