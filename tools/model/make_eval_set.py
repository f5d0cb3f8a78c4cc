#!/usr/bin/python3
"""Writes the held-out test set for the detection flow.

    /usr/bin/python3 make_eval_set.py --out work/eval --count 200 --seed 90210

Images come from synth_gel with the wider test variation (or one of its
named conditions, --condition) and another seed than training. Each image is
a binary PGM as stored (8 or 16 bit, maxval 255 or 65535), and gel_NNN.tsv
lists its bands: row, lane, min x, min y, max x, max y of each band's exact
mask, after a first line telling whether the stored image has dark bands on a
light ground, its bit depth and whether it is read inverted (the program's
invert setting).
"""
import argparse
import os
from multiprocessing import Pool

import numpy as np

import synth_gel as sg


def write_pgm(path, raw):
    h, w = raw.shape
    maxval = 65535 if raw.dtype == np.uint16 else 255
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n%d\n" % (w, h, maxval))
        f.write(raw.astype(">u2").tobytes() if maxval == 65535 else raw.tobytes())


def make(args):
    out, seed, index, name = args
    rng = np.random.default_rng([seed, index])
    gel = sg.generate(rng, sg.condition(name, rng))
    write_pgm(os.path.join(out, "gel_%03d.pgm" % index), gel.raw)
    with open(os.path.join(out, "gel_%03d.tsv" % index), "w") as f:
        f.write("# dark_bands=%d bits=%d invert=%d\n" % (gel.dark_bands, gel.raw.dtype.itemsize * 8, gel.invert))
        f.write("row\tlane\tmin_x\tmin_y\tmax_x\tmax_y\n")
        for b in gel.bands:
            f.write("%d\t%d\t%d\t%d\t%d\t%d\n" % ((b.row, b.lane) + b.box))
    return index, gel.raw.shape, gel.raw.dtype.itemsize * 8, gel.dark_bands, len(gel.bands)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=90210)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--condition", default="wide", help="a condition of synth_gel (wide: today's test set)")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    with Pool(a.jobs) as pool:
        for r in pool.imap_unordered(make, [(a.out, a.seed, i, a.condition) for i in range(a.count)]):
            print(*r, flush=True)


if __name__ == "__main__":
    main()
