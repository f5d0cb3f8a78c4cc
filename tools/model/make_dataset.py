#!/usr/bin/python3
"""Writes a training set: network-scale inputs and band masks, in shards.

    /usr/bin/python3 make_dataset.py --out work/train --count 1000 --seed 1

Each shard is an .npz with the inputs (uint8, the grey copy scaled to fit
1024 with Lanczos-3, as the program prepares it), the masks at the same size
and the band pixels that lie under or beside a speck, a hot pixel or dust
(which the training weighs more, so that the network does not cut a band
there). The images are drawn by synth_gel with the training variation, the
wider test variation (--wide) or one of its named conditions (--condition);
--strip-cut sets the width of the cuts between a strip's lanes.
"""
import argparse
import os
from multiprocessing import Pool

import numpy as np

import synth_gel as sg

SHARD = 50


def marked_band(mask, marks, scale, reach=2.0):
    """Band pixels of a network-scale mask within `reach` pixels of a mark
    (x, y, radius in image pixels, scaled by `scale` to the network)."""
    h, w = mask.shape
    out = np.zeros_like(mask)
    for x, y, r in marks:
        cx, cy, rr = x * scale, y * scale, r * scale + reach
        x0, x1 = max(0, int(cx - rr)), min(w, int(cx + rr) + 2)
        y0, y1 = max(0, int(cy - rr)), min(h, int(cy + rr) + 2)
        if x1 <= x0 or y1 <= y0 or not mask[y0:y1, x0:x1].any():
            continue
        yy, xx = np.mgrid[y0:y1, x0:x1]
        out[y0:y1, x0:x1] |= ((xx + 0.5 - cx) ** 2 + (yy + 0.5 - cy) ** 2 <= rr * rr) & mask[y0:y1, x0:x1]
    return out


def make_shard(args):
    out, seed, shard, count, name, strip_cut = args
    rng = np.random.default_rng([seed, shard])
    inputs, masks, marked = [], [], []
    for _ in range(count):
        var = sg.condition(name, rng)
        if strip_cut:
            var.strip_cut = tuple(strip_cut)
        gel = sg.generate(rng, var)
        inp = sg.network_input(sg.gray8(gel.raw, gel.invert))
        inputs.append(inp)
        mask = sg.network_mask(gel.mask, (inp.shape[1], inp.shape[0]))
        masks.append(np.packbits(mask, axis=None))
        marked.append(np.packbits(marked_band(mask, gel.marks, inp.shape[1] / gel.raw.shape[1]), axis=None))
    shapes = np.array([i.shape for i in inputs], dtype=np.int32)
    np.savez(os.path.join(out, "shard%04d.npz" % shard), shapes=shapes,
             inputs=np.concatenate([i.ravel() for i in inputs]), masks=np.concatenate(masks),
             mask_sizes=np.array([len(m) for m in masks], dtype=np.int64), marked=np.concatenate(marked))
    return shard


def load(folder):
    """All (input, mask, marked band pixels) of a folder, as uint8 and bool
    arrays; shards written before the marks were kept have none marked."""
    samples = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".npz"):
            continue
        with np.load(os.path.join(folder, name)) as z:
            shapes, sizes, inputs, masks = z["shapes"], z["mask_sizes"], z["inputs"], z["masks"]
            marked = z["marked"] if "marked" in z else None
        off_i, off_m = 0, 0
        for (h, w), msize in zip(shapes, sizes):
            inp = inputs[off_i:off_i + h * w].reshape(h, w)
            bits = lambda a: np.unpackbits(a[off_m:off_m + msize])[:h * w].reshape(h, w).astype(bool)
            m = bits(masks)
            samples.append((inp, m, bits(marked) if marked is not None else np.zeros_like(m)))
            off_i += h * w
            off_m += msize
    return samples


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--wide", action="store_true", help="draw from the wider test variation (--condition wide)")
    ap.add_argument("--condition", default="train", help="train (the training variation) or a condition of synth_gel")
    ap.add_argument("--strip-cut", type=float, nargs=2, help="least and greatest width of a strip's cuts, "
                    "pixels at the network's scale (default: the condition's)")
    a = ap.parse_args()
    name = "wide" if a.wide else a.condition
    os.makedirs(a.out, exist_ok=True)
    shards = [(a.out, a.seed, s, min(SHARD, a.count - s * SHARD), name, a.strip_cut)
              for s in range((a.count + SHARD - 1) // SHARD)]
    with Pool(a.jobs) as pool:
        for s in pool.imap_unordered(make_shard, shards):
            print("shard", s, "done", flush=True)


if __name__ == "__main__":
    main()
