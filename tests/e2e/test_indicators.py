"""What sounds is what shows, on the real program's screen under Xvfb: a held key's indicator is
filled, at a contrast of at least 3:1 against the key's art at rest, on a white key and on a
black one; the other notes of the chord it plays wear a ring, the quieter style: its rim as
bright, the key's art inside."""

import os
import unittest

from harness import World, wait_for
from wayland import pixel, read_pixels

# Indicators in pixels of the window (SD(0), the lowest C, and SD(1), the C sharp above it).
WHITE_INDICATOR = (152, 197, 11, 27)
BLACK_INDICATOR = (165, 140, 4, 47)
# The E and the G above it: SD(4) and SD(7).
THIRD = (192, 197, 11, 27)
FIFTH = (232, 197, 11, 27)


def linear(channel):
    c = channel / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    """The contrast ratio of two colours, as WCAG counts it (1 to 21)."""
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def median_colour(shot, origin, rect, inset=1):
    """The median colour inside rect (window pixels), inset from its edge: the fill, past the
    border and past a label's few strokes."""
    x0, y0, w, h = rect
    pixels = sorted((pixel(shot, origin[0] + x, origin[1] + y)
                     for y in range(y0 + inset, y0 + h - inset)
                     for x in range(x0 + inset, x0 + w - inset)), key=luminance)
    return pixels[len(pixels) // 2]


def rim_colour(shot, origin, rect, width=2):
    """The median colour of the frame `width` pixels wide just inside rect."""
    x0, y0, w, h = rect
    pixels = sorted((pixel(shot, origin[0] + x, origin[1] + y)
                     for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                     if min(x - x0, y - y0, x0 + w - 1 - x, y0 + h - 1 - y) < width), key=luminance)
    return pixels[len(pixels) // 2]


# The digit under each octave button, in pixels of the window (Image4(i): left 1020 + 375 i,
# top 1140, 300 x 165 twips; the digit below it).
def octave_digit(index):
    return (68 + 25 * index, 89, 20, 8)


class Indicators(World):

    def look(self, name):
        path = os.path.join(self.tmp, name + ".png")
        self.screenshot(path)
        return read_pixels(path)

    def test_a_held_key_is_filled_at_three_times_the_contrast_of_its_art(self):
        vornic = self.start()
        x, y, _, _ = vornic.geometry()
        rest = wait_for(lambda: (lambda s: s if pixel(s, x + 150, y + 150) != (0, 0, 0) else None)(
            self.look("rest")), 15, 0.2, "the window drawn")
        self.keydown("a")
        self.keydown("w")
        try:
            held = wait_for(lambda: (lambda s: s if median_colour(s, (x, y), WHITE_INDICATOR) !=
                                     median_colour(rest, (x, y), WHITE_INDICATOR) else None)(
                self.look("held")), 10, 0.1, "the lit indicators")
            # One more look, so that both keys are lit (they go down one after the other).
            held = self.look("held")
        finally:
            self.keyup("w")
            self.keyup("a")
        for what, rect in (("white key", WHITE_INDICATOR), ("black key", BLACK_INDICATOR)):
            with self.subTest(what):
                lit = median_colour(held, (x, y), rect)
                art = median_colour(rest, (x, y), rect)
                self.assertGreaterEqual(contrast(lit, art), 3.0, "%s on %s" % (lit, art))

    def test_the_other_notes_of_the_chord_wear_a_ring_while_they_sound(self):
        vornic = self.start()
        x, y, _, _ = vornic.geometry()
        self.key("Right")  # Major: C, E, G and the C above
        rest = wait_for(lambda: (lambda s: s if pixel(s, x + 150, y + 150) != (0, 0, 0) else None)(
            self.look("rest")), 15, 0.2, "the window drawn")
        self.keydown("a")
        try:
            held = wait_for(lambda: (lambda s: s if rim_colour(s, (x, y), FIFTH) !=
                                     rim_colour(rest, (x, y), FIFTH) else None)(
                self.look("held")), 10, 0.1, "the rings")
        finally:
            self.keyup("a")
        # The held key, filled.
        self.assertGreaterEqual(contrast(median_colour(held, (x, y), WHITE_INDICATOR),
                                         median_colour(rest, (x, y), WHITE_INDICATOR)), 3.0)
        for what, rect in (("the third", THIRD), ("the fifth", FIFTH)):
            with self.subTest(what):
                art = median_colour(rest, (x, y), rect)
                rim = rim_colour(held, (x, y), rect)
                inside = median_colour(held, (x, y), rect, inset=3)
                self.assertGreaterEqual(contrast(rim, art), 3.0, "its rim %s on %s" % (rim, art))
                self.assertLess(contrast(inside, art), 1.3, "not filled: %s on %s" % (inside, art))
        # And gone once the notes stop.
        wait_for(lambda: rim_colour(self.look("after"), (x, y), FIFTH) ==
                 rim_colour(rest, (x, y), FIFTH), 10, 0.1, "the rings gone")

    def test_no_octave_digit_tells_another_octave_than_the_lit_button(self):
        # The fifth button is lit at start; a digit drawn brighter than the others under any
        # other button would tell the wrong octave.
        vornic = self.start()
        x, y, _, _ = vornic.geometry()
        shot = wait_for(lambda: (lambda s: s if pixel(s, x + 150, y + 150) != (0, 0, 0) else None)(
            self.look("rest")), 15, 0.2, "the window drawn")

        def ink(index):
            bx, by, w, h = octave_digit(index)
            return max((pixel(shot, x + bx + dx, y + by + dy) for dy in range(h)
                        for dx in range(w)), key=luminance)
        inks = [ink(i) for i in range(9)]
        for i, colour in enumerate(inks):
            if i != 4:  # the lit one's may be
                self.assertLess(max(abs(a - b) for a, b in zip(colour, inks[0])), 16,
                                "the digit %d is drawn %s, the first %s" % (i + 1, colour, inks[0]))


if __name__ == "__main__":
    unittest.main()
