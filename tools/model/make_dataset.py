#!/usr/bin/python3
"""Writes a training set: network-scale inputs and band masks, in shards.

    /usr/bin/python3 make_dataset.py --out work/train --count 1000 --seed 1

Each shard is an .npz with the inputs (uint8, the grey copy scaled to fit
1024 with Lanczos-3, as the program prepares it) and the masks at the same
size. The images are drawn by synth_gel with the training variation, the
wider test variation (--wide) or one of its named conditions (--condition).
"""
import argparse
import os
from multiprocessing import Pool

import numpy as np

import synth_gel as sg

SHARD = 50


def make_shard(args):
    out, seed, shard, count, name = args
    rng = np.random.default_rng([seed, shard])
    inputs, masks = [], []
    for _ in range(count):
        gel = sg.generate(rng, sg.condition(name, rng))
        inp = sg.network_input(sg.gray8(gel.raw, gel.invert))
        inputs.append(inp)
        masks.append(np.packbits(sg.network_mask(gel.mask, (inp.shape[1], inp.shape[0])), axis=None))
    shapes = np.array([i.shape for i in inputs], dtype=np.int32)
    np.savez(os.path.join(out, "shard%04d.npz" % shard), shapes=shapes,
             inputs=np.concatenate([i.ravel() for i in inputs]), masks=np.concatenate(masks),
             mask_sizes=np.array([len(m) for m in masks], dtype=np.int64))
    return shard


def load(folder):
    """All (input, mask) pairs of a folder, as uint8 and bool arrays."""
    pairs = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".npz"):
            continue
        with np.load(os.path.join(folder, name)) as z:
            shapes, sizes, inputs, masks = z["shapes"], z["mask_sizes"], z["inputs"], z["masks"]
        off_i, off_m = 0, 0
        for (h, w), msize in zip(shapes, sizes):
            inp = inputs[off_i:off_i + h * w].reshape(h, w)
            m = np.unpackbits(masks[off_m:off_m + msize])[:h * w].reshape(h, w).astype(bool)
            off_i += h * w
            off_m += msize
            pairs.append((inp, m))
    return pairs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--wide", action="store_true", help="draw from the wider test variation (--condition wide)")
    ap.add_argument("--condition", default="train", help="train (the training variation) or a condition of synth_gel")
    a = ap.parse_args()
    name = "wide" if a.wide else a.condition
    os.makedirs(a.out, exist_ok=True)
    shards = [(a.out, a.seed, s, min(SHARD, a.count - s * SHARD), name) for s in range((a.count + SHARD - 1) // SHARD)]
    with Pool(a.jobs) as pool:
        for s in pool.imap_unordered(make_shard, shards):
            print("shard", s, "done", flush=True)


if __name__ == "__main__":
    main()
