"""Writes a.tif and b.tif into the folder given: two 4000 x 3000 16-bit
gels (12 and 16 lanes in 3 rows of dark bands on a light, uneven, noisy
ground) for the tests and benchmarks of long sessions of image switches."""
import sys

import numpy as np
from PIL import Image

rng = np.random.default_rng(7)
y, x = np.mgrid[0:3000, 0:4000]
for name, lanes in (("a.tif", 12), ("b.tif", 16)):
    gel = 50000 + 2 * x + 3 * y + rng.integers(0, 2000, (3000, 4000))
    for lane in range(lanes):
        x0 = 200 + lane * 3400 // lanes
        for row in (800, 1500, 2200):
            gel[row:row + 60, x0:x0 + 3400 * 7 // (10 * lanes)] -= 30000
    Image.fromarray(np.clip(gel, 0, 65535).astype(np.uint16)).save(f"{sys.argv[1]}/{name}")
