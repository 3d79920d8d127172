"""A picture of part of the screen, taken by the tests' screen-grab tool (raw PPM on its output)."""

import re
import struct
import subprocess
import zlib

from e2e_support import WAIT, Failure


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return self.pixels[i], self.pixels[i + 1], self.pixels[i + 2]

    def png(self):
        rows = b"".join(b"\0" + self.pixels[3 * self.width * y:3 * self.width * (y + 1)] for y in range(self.height))
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data  # noqa: E731
                                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def grab(tool, env, rect):
    """The screen's pixels in rect (x, y, width, height)."""
    data = subprocess.run([tool] + [str(v) for v in rect], env=env, capture_output=True, check=True,
                          timeout=WAIT).stdout
    match = re.match(rb"P6\n(\d+) (\d+)\n255\n", data)
    if not match:
        raise Failure("screen-grab gave no picture")
    return Picture(int(match.group(1)), int(match.group(2)), data[match.end():])
