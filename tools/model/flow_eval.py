#!/usr/bin/python3
"""A quick stand-in for kst_detection_eval, for choosing between checkpoints.

    /usr/bin/python3 flow_eval.py --model work/run/model.pt --data work/val_blot work/val_wide [--bias -0.5 0 0.5]

Runs a checkpoint once per image with PyTorch, turns the band score into the
binary mask as the program does (bytes, Lanczos-3 back to the image size,
greater than 128), and replays the detection flow on its connected components
for every row of bands: position filter, selection (too wide, contained,
lanes merged), interpolation, one-to-one matching at IoU >= 0.5 and by
the region's centre inside the true box. It follows
the C++ flow closely but not to the pixel (PIL's Lanczos, box containment
instead of hull containment), so final figures come from kst_detection_eval.
"""
import argparse
import os

import numpy as np
import torch
from PIL import Image
from scipy import ndimage

import synth_gel as sg
import train


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h, maxval = int(parts[1]), int(parts[2]), int(parts[3])
    header = len(b" ".join(parts[:4])) + 1
    if maxval == 255:
        return np.frombuffer(data[header:header + w * h], np.uint8).reshape(h, w)
    return np.frombuffer(data[header:header + 2 * w * h], ">u2").reshape(h, w).astype(np.uint16)


def read_truth(path):
    dark, bits, invert, bands = False, 8, True, []
    with open(path) as f:
        for line in f:
            if line.startswith("# "):
                dark = "dark_bands=1" in line
                bits = 16 if "bits=16" in line else 8
                invert = "invert=0" not in line
            elif not line.startswith("row"):
                v = [int(t) for t in line.split()]
                bands.append((v[0], v[1], tuple(v[2:6])))
    return dark, bits, invert, bands


def components(binary):
    """Bounding boxes (min x, min y, max x, max y) of 8-connected parts of 6 or more pixels."""
    labels, n = ndimage.label(binary, structure=np.ones((3, 3), bool))
    if n == 0:
        return []
    sizes = np.bincount(labels.ravel())
    boxes = []
    for i, sl in enumerate(ndimage.find_objects(labels), start=1):
        if sl is not None and sizes[i] >= 6:
            boxes.append((sl[1].start, sl[0].start, sl[1].stop - 1, sl[0].stop - 1))
    boxes.sort(key=lambda b: (b[1], b[0]))  # raster order of the first pixel, near enough
    return boxes


def position_filter(boxes, ref, W, H):
    x, y, w, h = ref
    m = int(np.floor(np.float32(1.5) * np.float32(h) + np.float32(0.5)))
    x_hi = W - w if w <= W else 0
    x_lo = min(x_hi, x + w)
    y_lo = y - m if m <= y else 0
    y_hi = min(H, y + h + m)
    kept = [b for b in boxes if x_lo < b[0] < x_hi and y_lo < b[1] < y_hi]
    return sorted(kept, key=lambda b: b[0])


def contains(a, b):
    return a[0] <= b[0] and a[1] <= b[1] and b[2] <= a[2] and b[3] <= a[3] and a != b


def retain(boxes, ref):
    x, y, w, h = ref
    max_w = int(np.float32(w) * np.float32(1.5))
    marked = [False] * len(boxes)
    for i, a in enumerate(boxes):
        if marked[i]:
            continue
        for j, b in enumerate(boxes):
            if j == i or marked[j]:
                continue
            if b[2] - b[0] > max_w:
                marked[j] = True
            if b[2] < a[0]:
                continue
            if a[2] < b[0]:
                break
            if marked[j]:
                continue
            if a == b or contains(a, b):
                marked[j] = True
    kept = [b for b, m in zip(boxes, marked) if not m]
    lanes, cur, cur_max = [], [], None
    for b in kept:
        if cur and cur_max < b[0]:
            lanes.append(cur)
            cur = []
        cur_max = b[2] if not cur else max(cur_max, b[2])
        cur.append(b)
    if cur:
        lanes.append(cur)
    centre = y + h // 2
    out = []
    for lane in lanes:
        cands = sorted(lane, key=lambda b: abs(b[1] - centre))
        lo = hi = centre
        merged = []
        for b in cands:
            lo, hi = min(lo, b[1]), max(hi, b[3])
            if hi - lo > h:
                if not merged:
                    merged = [b]
                break
            merged.append(b)
        out.append((min(b[0] for b in merged), min(b[1] for b in merged),
                    max(b[2] for b in merged), max(b[3] for b in merged)))
    return out


def interpolate(regions):
    """regions: (x, y, w, h) with the reference first; returns the list with gap slots added, sorted by x."""
    if len(regions) == 1:
        return regions
    w, h = regions[0][2], regions[0][3]
    added = []
    for i in range(1, len(regions)):
        prev, cur = regions[i - 1], regions[i]
        gap = max(0, cur[0] - (prev[0] + prev[2]))
        if w == 0 or gap < w:
            continue
        count = gap // w
        spacing = (gap % w) // (count + 1)
        step = w + spacing
        start = prev[0] + prev[2] + spacing
        dy = (cur[1] - prev[1]) / (count + 1)
        for k in range(count):
            a = start + k * step
            centre = (a + a + step) // 2
            yy = prev[1] + (k + 1) * dy
            added.append((max(0, centre - w // 2), int(np.floor(abs(yy) + 0.5)) * (1 if yy >= 0 else -1), w, h))
    return sorted(regions + added, key=lambda r: r[0])


def iou(a, b):
    ix = min(a[2], b[2]) - max(a[0], b[0]) + 1
    iy = min(a[3], b[3]) - max(a[1], b[1]) + 1
    if ix <= 0 or iy <= 0:
        return 0.0
    inter = ix * iy
    area = lambda c: (c[2] - c[0] + 1) * (c[3] - c[1] + 1)
    return inter / (area(a) + area(b) - inter)


def centre_in(d, t):
    """How far the centre of box d lies from the centre of box t, when it lies inside t (else None)."""
    cx, cy = 0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3])
    if t[0] <= cx <= t[2] and t[1] <= cy <= t[3]:
        return np.hypot(cx - 0.5 * (t[0] + t[2]), cy - 0.5 * (t[1] + t[3]))
    return None


def one_to_one(pairs):
    """Matches taken best first from (key, detection, truth), lower keys better."""
    ud, ut = set(), set()
    for _, d, k in sorted(pairs):
        if d not in ud and k not in ut:
            ud.add(d)
            ut.add(k)
    return len(ud)


def score_gel(boxes, bands, W, H):
    """(true bands, found by IoU >= 0.5, found by centre inside, regions) over every row."""
    rows = {}
    for r, lane, box in bands:
        rows.setdefault(r, []).append((lane, box))
    truth_n = found = found_c = dets = 0
    for r, items in rows.items():
        items.sort()
        if len(items) < 2:
            continue
        rb = items[0][1]
        ref = (rb[0], rb[1], rb[2] - rb[0], rb[3] - rb[1])
        truth = [b for _, b in items[1:]]
        sel = retain(position_filter(boxes, ref, W, H), ref)
        regions = interpolate([ref] + [(b[0], b[1], b[2] - b[0], b[3] - b[1]) for b in sel])
        regions = [r_ for r_ in regions if r_ is not ref]
        dets += len(regions)
        det_boxes = [(g[0], g[1], g[0] + g[2], g[1] + g[3]) for g in regions]
        found += one_to_one([(-v, d, k) for d, g in enumerate(det_boxes) for k, t in enumerate(truth)
                             for v in [iou(g, t)] if v >= 0.5])
        found_c += one_to_one([(c, d, k) for d, g in enumerate(det_boxes) for k, t in enumerate(truth)
                               for c in [centre_in(g, t)] if c is not None])
        truth_n += len(truth)
    return truth_n, found, found_c, dets


def band_scores(net, gray):
    inp = sg.network_input(gray)
    x = np.zeros((1, 1, train.SIDE, train.SIDE), np.float32)
    x[0, 0, :inp.shape[0], :inp.shape[1]] = inp.astype(np.float32) / 255.0
    xt = torch.from_numpy(x)
    with torch.no_grad():
        lo, scale, valid = NORMALISE(xt)
        d = train.full_logits(net, train.apply_levels(xt, lo, scale), valid)[0, 0].numpy()
    return d[:inp.shape[0], :inp.shape[1]]  # the band probability is sigmoid(d + bias)


def binary_mask(d, bias, size):
    p = 0.5 * (1.0 + np.tanh(0.5 * (d + bias)))  # the sigmoid, without overflow
    byte = (np.clip(p, 0, 1) * 255).astype(np.uint8)
    return np.asarray(Image.fromarray(byte).resize(size, Image.LANCZOS)) > 128


NORMALISE = train.Normalise()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--model", required=True, nargs="+")
    ap.add_argument("--data", required=True, nargs="+")
    ap.add_argument("--bias", type=float, nargs="+", default=[0.0])
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--limit", type=int, default=0)
    a = ap.parse_args()
    torch.set_num_threads(a.threads)
    gels = []
    for folder in a.data:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".pgm"))
        if a.limit:
            names = names[:a.limit]
        for n in names:
            raw = read_pgm(os.path.join(folder, n))
            gels.append((os.path.basename(folder.rstrip("/")), raw, read_truth(os.path.join(folder, n[:-4] + ".tsv"))))
    for model in a.model:
        net = train.load_net(model)
        totals = {}
        for n, raw, (dark, bits, invert, bands) in gels:
            gray = sg.gray8(raw, invert)
            H, W = gray.shape
            d = band_scores(net, gray)
            for bias in a.bias:
                score = score_gel(components(binary_mask(d, bias, (W, H))), bands, W, H)
                for key in ("all", n):
                    acc = totals.setdefault((bias, key), [0, 0, 0, 0])
                    for i, v in enumerate(score):
                        acc[i] += v
        for (bias, key), (t, f, fc, dd) in sorted(totals.items()):
            print("%s bias %+.2f %-13s IoU recall %.4f precision %.4f  centre recall %.4f precision %.4f (%d/%d, %d)" %
                  (model, bias, key, f / max(1, t), f / max(1, dd), fc / max(1, t), fc / max(1, dd), f, t, dd),
                  flush=True)


if __name__ == "__main__":
    main()
