"""Reading screenshots: pixels of a PNG as (red, green, blue), and the few measures the tests
make on them. GdkPixbuf decodes the file; it needs no display."""

from dataclasses import dataclass
from pathlib import Path

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402


@dataclass(frozen=True)
class Box:
    left: int
    top: int
    right: int  # exclusive
    bottom: int  # exclusive

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    @property
    def centre(self):
        return (self.left + self.right) // 2, (self.top + self.bottom) // 2


class Picture:
    def __init__(self, path):
        self.path = Path(path)
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(str(self.path))
        self.width, self.height = pixbuf.get_width(), pixbuf.get_height()
        self._stride = pixbuf.get_rowstride()
        self._channels = pixbuf.get_n_channels()
        self._data = pixbuf.get_pixels()

    def __getitem__(self, point):
        x, y = point
        at = y * self._stride + x * self._channels
        return tuple(self._data[at:at + 3])

    def points(self, box):
        for y in range(max(box.top, 0), min(box.bottom, self.height)):
            for x in range(max(box.left, 0), min(box.right, self.width)):
                yield x, y

    def matching(self, box, test):
        """The points of the box whose colour passes test((r, g, b))."""
        return [p for p in self.points(box) if test(self[p])]

    def bounds(self, box, test):
        """The smallest box holding every point of box whose colour passes test, or None."""
        found = self.matching(box, test)
        if not found:
            return None
        xs, ys = [p[0] for p in found], [p[1] for p in found]
        return Box(min(xs), min(ys), max(xs) + 1, max(ys) + 1)

    def mean(self, box):
        """The mean colour of the box."""
        total, count = [0, 0, 0], 0
        for point in self.points(box):
            for i, value in enumerate(self[point]):
                total[i] += value
            count += 1
        return tuple(round(v / count) for v in total) if count else None

    def differing(self, other, box, threshold=24):
        """How many points of the box differ between the two pictures by more than threshold in
        one channel."""
        return sum(1 for p in self.points(box)
                   if max(abs(a - b) for a, b in zip(self[p], other[p])) > threshold)


def near(colour, threshold=40):
    """A test for colours within threshold of colour in every channel."""
    def test(seen):
        return all(abs(a - b) <= threshold for a, b in zip(seen, colour))
    return test


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))
