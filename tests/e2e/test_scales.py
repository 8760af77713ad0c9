"""Vornic at Qt's scale factors 1, 1.25, 1.5 and 2 (QT_SCALE_FACTOR) on Xvfb: the window takes
its size times the factor and keeps its outline (the key colour cut, never shown), its face is
drawn from the skin's pictures at twice the size wherever the factor is above 1 (pixel for
pixel at 2, filtered at 1.25 and 1.5, never a blown-up small picture), and the sliders and the
key labels sit where they belong."""

import os
import subprocess
import unittest

from harness import SETUP_KEY, World, wait_for
from wayland import pixel, read_pixels

SCALES = (1, 1.25, 1.5, 2)
FACE = (575, 234)
KEY = (255, 0, 255)
# Places on the face, in logical pixels: a caption the picture carries (VELOCITY), the velocity
# slider, and the label of the lowest key (its computer key, A) inside its indicator.
CAPTION = (11, 52, 44, 14)
VOLUME_SLIDER = (59, 50, 76, 18)
LOWEST_KEY_LABEL = (152, 200, 11, 20)


def physical(rect, scale):
    x, y, w, h = rect
    return (int(x * scale + 0.5), int(y * scale + 0.5), int(w * scale), int(h * scale))


def luminance(rgb):
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]


def resized(path, width, height, filter_, folder):
    """The picture at that size, as ImageMagick resizes it, written into folder (never beside the
    picture: the skin folder holds the skin alone)."""
    out = os.path.join(folder, "resized-%s-%dx%d.ppm" % (filter_, width, height))
    subprocess.run(["convert", path, "-filter", filter_, "-resize", "%dx%d!" % (width, height),
                    out], check=True, timeout=60)
    return read_pixels(out)


def distance(shot, at, reference, rect):
    """Mean absolute difference per channel over rect (pixels of reference)."""
    x0, y0, w, h = rect
    total = 0
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            a, b = pixel(shot, at[0] + x, at[1] + y), pixel(reference, x, y)
            total += sum(abs(p - q) for p, q in zip(a, b))
    return total / (3 * w * h)


class Scales(World):

    screen = "1400x700x24"

    def shot_at(self, scale):
        """Vornic at the scale factor: its window's place and size, and the screen once drawn."""
        # Centred afresh each time: a place saved at another scale lies elsewhere at this one.
        self.reg_delete(SETUP_KEY)
        vornic = self.start(extra_env={"QT_SCALE_FACTOR": str(scale)})
        path = os.path.join(self.tmp, "screen-%s.png" % scale)
        last = [None]

        def settled():
            # Drawn once the face covers its middle, and the window and the screen stay as
            # they are from one look to the next.
            place = vornic.geometry()
            self.screenshot(path)
            shot = read_pixels(path)
            x, y, w, h = place
            if pixel(shot, x + w // 2, y + h // 2) == (0, 0, 0):
                return None
            same, last[0] = (place, shot) == last[0], (place, shot)
            return (place, shot) if same else None
        (x, y, w, h), shot = wait_for(settled, 20, 0.2, "the window drawn at %s" % scale)
        self.assertEqual(vornic.stop(), 0)
        return (x, y, w, h), shot

    def test_the_window_keeps_its_face_at_every_scale(self):
        skin = os.path.join(self.bin, "skin")
        face = read_pixels(os.path.join(skin, "main.bmp"))
        for scale in SCALES:
            with self.subTest(scale=scale):
                (x, y, w, h), shot = self.shot_at(scale)
                self.assertEqual((w, h), (int(FACE[0] * scale + 0.5), int(FACE[1] * scale + 0.5)))

                # The outline: away from its edge, the key colour's pixels are cut (the screen
                # shows) and the others are drawn; the key colour itself never shows.
                cut = drawn = 0
                for ly in range(1, FACE[1] - 1):
                    for lx in range(1, FACE[0] - 1):
                        around = {pixel(face, lx + dx, ly + dy) == KEY
                                  for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
                        if len(around) != 1:
                            continue  # the outline's edge: rounding decides
                        seen = pixel(shot, x + int((lx + 0.5) * scale), y + int((ly + 0.5) * scale))
                        if around == {True}:
                            self.assertEqual(seen, (0, 0, 0), (lx, ly))
                            cut += 1
                        else:
                            self.assertNotEqual(seen, (0, 0, 0), (lx, ly))
                            drawn += 1
                self.assertGreater(cut, 40)  # the four rounded corners
                self.assertGreater(drawn, 100000)
                magenta = [(px, py) for py in range(y, y + h) for px in range(x, x + w)
                           if pixel(shot, px, py) == KEY]
                self.assertEqual(magenta, [], "the key colour shows")

                # A caption of the face: the picture's own pixels at 1 and 2, at 1.25 and 1.5
                # the picture at twice the size brought down to the scale, and not the small
                # one blown up.
                caption = physical(CAPTION, scale)
                if scale in (1, 2):
                    exact = read_pixels(os.path.join(
                        skin, "main.bmp" if scale == 1 else "main@2x.bmp"))
                    self.assertEqual(distance(shot, (x, y), exact, caption), 0)
                else:
                    fine = resized(os.path.join(skin, "main@2x.bmp"), w, h, "Triangle", self.tmp)
                    near_fine = distance(shot, (x, y), fine, caption)
                    self.assertLess(near_fine, 6)
                    for filter_ in ("Point", "Triangle"):  # blocky, or smoothed
                        blown = resized(os.path.join(skin, "main.bmp"), w, h, filter_, self.tmp)
                        self.assertLess(near_fine, distance(shot, (x, y), blown, caption) / 2,
                                        filter_)

                # The velocity slider: its thumb (light ribbed grey) stands at the far end, at
                # 127, as large as the scale makes it.
                sx, sy, sw, sh = physical(VOLUME_SLIDER, scale)
                thumb = [px for py in range(sy, sy + sh) for px in range(sx, sx + sw)
                         if min(pixel(shot, x + px, y + py)) > 150]
                self.assertGreater(len(thumb), 22 * 14 * scale * scale * 0.4)
                self.assertGreater(min(thumb), sx + sw // 2, "the thumb is not at the far end")

                # The lowest key's label: dark ink on the white key.
                lx, ly, lw, lh = physical(LOWEST_KEY_LABEL, scale)
                ink = [1 for py in range(ly, ly + lh) for px in range(lx, lx + lw)
                       if luminance(pixel(shot, x + px, y + py)) < 60]
                self.assertGreater(len(ink), 6 * scale * scale, "no label on the key")


class PlaceAtAnotherScale(World):

    screen = "1280x800x24"

    def test_a_place_saved_at_another_scale_is_pulled_onto_the_screen(self):
        # Closed at (432, 333) at factor 1: at factor 2 the same twips put the window, now
        # 1150 x 468 pixels, 416 x 134 of it on the screen, its keys and Close off it.
        self.reg_add(SETUP_KEY, "Left", str(432 * 15))
        self.reg_add(SETUP_KEY, "Top", str(333 * 15))
        vornic = self.start(extra_env={"QT_SCALE_FACTOR": "2"})
        x, y, w, h = wait_for(lambda: (lambda g: g if g[2] > FACE[0] else None)(
            vornic.geometry()), 10, what="the window at factor 2")
        self.assertEqual((w, h), (2 * FACE[0], 2 * FACE[1]))
        self.assertTrue(0 <= x and x + w <= 1280 and 0 <= y and y + h <= 800, (x, y, w, h))
        self.assertEqual((x + w, y + h), (1280, 800), "moved no further than it had to")
        # The stored place is as it was until the close.
        self.assertEqual(self.reg_values(SETUP_KEY).get("Left"), str(432 * 15))


if __name__ == "__main__":
    unittest.main()
