"""Makes the three gel images of the end-to-end session test and their geometry.

Run once with Debian's python3 from the repository root; the images and
session_gels.json are committed under tests/data/session/, so the test never
runs this. The gels come from tools/model/synth_gel.py with narrow ranges:
five lanes, two rows of bands, little noise and no dust or scratches, small
enough to keep each file below 100 KB. One is a 16-bit TIFF (deflate with
the horizontal predictor), one an 8-bit PNG and one a 16-bit PNG; both
16-bit ones hold 12-bit values, as many scanners store them.

session_gels.json gives, per file, its size, its lane and row counts and
every band's box (min x, min y, max x, max y, inclusive): where the band's
own profile reaches half its peak.
"""
import json
import sys
from pathlib import Path

import numpy as np
from PIL import Image

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "model"))
import synth_gel  # noqa: E402

OUT = ROOT / "tests" / "data" / "session"

# (file name, seed, bits); with these seeds both detection paths find the
# five bands of the lower row from a box around its leftmost band.
IMAGES = [("blot_1.tif", 101, 16), ("blot_2.png", 202, 8), ("blot_3.png", 303, 16)]


def variation(bits):
    # Dark bands on a light ground, as film and stained gels are stored; the
    # program's inverted grey copy then shows them bright.
    return synth_gel.Variation(width=(360, 360), aspect=(0.6, 0.6), lanes=(5, 5), rows=(2, 2),
                               band_fill=(0.72, 0.72), band_aspect=(0.3, 0.34), amplitude=(0.5, 0.9),
                               noise=(0.0025, 0.0025), smile=0.0, tilt=0.0, dark_band_share=0.0,
                               missing_band_share=0.0, sixteen_bit_share=1.0 if bits == 16 else 0.0)


def make(seed, bits):
    rng = np.random.default_rng(seed)
    gel = synth_gel.generate(rng, variation(bits))
    if bits == 16:
        # A 12-bit camera's values stored in 16 bits: far smaller files, and
        # the reduction to 8 bits still rounds.
        gel.raw = (np.round(gel.raw / 16.0) * 16).clip(0, 65520).astype(np.uint16)
    return gel


def save(raw, path):
    if raw.dtype == np.uint16:
        img = Image.fromarray(raw, mode="I;16")
    else:
        img = Image.fromarray(raw, mode="L")
    if path.suffix == ".tif":
        img.save(path, compression="tiff_adobe_deflate", tiffinfo={317: 2})  # horizontal predictor
    else:
        img.save(path, optimize=True)


def main():
    # No scratches and no dust: the session is about the program, not about
    # how the band finder copes with dirt.
    synth_gel.add_lines = lambda *args, **kwargs: None
    synth_gel.add_dust = lambda *args, **kwargs: None
    OUT.mkdir(parents=True, exist_ok=True)
    meta = []
    for name, seed, bits in IMAGES:
        gel = make(seed, bits)
        raw = gel.raw
        save(raw, OUT / name)
        back = np.asarray(Image.open(OUT / name))
        assert back.shape == raw.shape and np.array_equal(back.astype(np.int64), raw.astype(np.int64)), name
        h, w = raw.shape
        meta.append({
            "file": name, "width": w, "height": h, "bits": bits, "dark_bands": gel.dark_bands,
            "lanes": gel.n_lanes, "rows": gel.n_rows,
            "bands": [{"row": b.row, "lane": b.lane, "box": list(b.box)} for b in gel.bands],
        })
        print(name, w, h, gel.n_lanes, gel.n_rows, len(gel.bands), (OUT / name).stat().st_size)
    (OUT / "session_gels.json").write_text(json.dumps(meta, indent=1) + "\n")


if __name__ == "__main__":
    main()
