"""How well a text reads on a screenshot: the contrast of its ink on its ground, as the web's
accessibility guidelines measure it (1 to 21; text needs 4.5).

    ratio, ink, ground = text_contrast("shot.png", (x, y, w, h))

The ground is the colour most of the box shows; the ink, the colour of the box that stands out
most from it among those drawn on more than a pixel or two (the core of the letters, where the
edges of antialiased text blend into the ground). ImageMagick reads the picture.
"""

import re
import subprocess

_ENTRY = re.compile(r"^\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)")


def _channel(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = (_channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def colours(picture, box):
    """The colours of a box of the picture and how many pixels show each, most first."""
    x, y, w, h = box
    out = subprocess.run(
        ["convert", picture, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-alpha", "off",
         "-format", "%c", "histogram:info:-"],
        capture_output=True, text=True, timeout=30, check=True).stdout
    found = []
    for line in out.splitlines():
        m = _ENTRY.match(line)
        if m:
            found.append((int(m.group(1)), (int(m.group(2)), int(m.group(3)), int(m.group(4)))))
    return sorted(found, reverse=True)


def text_contrast(picture, box, least_pixels=3):
    """(ratio, ink, ground) of the text in a box of the picture."""
    found = colours(picture, box)
    if not found:
        raise AssertionError("nothing in %s of %s" % (box, picture))
    ground = found[0][1]
    inks = [rgb for count, rgb in found[1:] if count >= least_pixels] or [ground]
    ink = max(inks, key=lambda rgb: contrast(rgb, ground))
    return contrast(ink, ground), ink, ground
