#!/usr/bin/python3
"""Trains the band-segmentation network and exports it to ONNX.

    /usr/bin/python3 train.py --data work/train --out work/run --steps 3000
    /usr/bin/python3 train.py --export work/run/model.pt --onnx ../../assets/band_detection.onnx

The network is a compact U-Net. It is fully convolutional, so it trains on
crops of the network-scale inputs and runs on the whole 1024 x 1024 input.
It works at half resolution inside (a stride-2 first layer) and scales its
scores back up at the end, which keeps inference cheap on a CPU.
"""
import argparse
import math
import os
import time

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import make_dataset

SIDE = 1024


def conv(cin, cout, stride=1):
    return nn.Sequential(nn.Conv2d(cin, cout, 3, stride=stride, padding=1), nn.ReLU(inplace=True))


class BandNet(nn.Module):
    """A U-Net over 1/4 .. 1/32 of the input with a light 1/2-scale stage.

    stem: 1/2 scale, 8 channels; encoder: 1/4, 1/8, 1/16, 1/32; decoder back
    to 1/4, then to 1/2 joined with the stem, then scores x2 to full size.
    """

    def __init__(self, stem=8, c=(16, 24, 32, 48)):
        super().__init__()
        self.stem = conv(1, stem, stride=2)
        chans = (stem,) + tuple(c)
        self.down = nn.ModuleList(
            nn.Sequential(conv(chans[i], chans[i + 1], stride=2), conv(chans[i + 1], chans[i + 1]))
            if i > 0 else conv(chans[i], chans[i + 1], stride=2)
            for i in range(len(chans) - 1))
        self.up = nn.ModuleList(conv(chans[i + 1] + chans[i], chans[i]) for i in reversed(range(len(chans) - 1)))
        self.head = nn.Conv2d(stem, 2, 1)

    def forward(self, x):
        skips = [self.stem(x)]
        for d in self.down:
            skips.append(d(skips[-1]))
        y = skips.pop()
        for u in self.up:
            s = skips.pop()
            y = F.interpolate(y, scale_factor=2.0, mode="bilinear", align_corners=False)
            y = u(torch.cat([y, s], dim=1))
        y = self.head(y)
        y = F.interpolate(y, scale_factor=2.0, mode="bilinear", align_corners=False)
        return y  # logits; the exported model adds the softmax


class Exported(nn.Module):
    """The network with the softmax; `band_bias` is added to the band logit
    first, which moves the 0.5 decision level (chosen on a validation set)."""

    def __init__(self, net, band_bias=0.0):
        super().__init__()
        self.net = net
        self.register_buffer("bias", torch.tensor([0.0, band_bias]).view(1, 2, 1, 1))

    def forward(self, x):
        return torch.softmax(self.net(x) + self.bias, dim=1)


def place(inp, mask):
    """The padded 1024 x 1024 canvas the program feeds: image top-left, zero elsewhere."""
    x = np.zeros((SIDE, SIDE), np.uint8)
    y = np.zeros((SIDE, SIDE), bool)
    h, w = inp.shape
    x[:h, :w] = inp
    y[:h, :w] = mask
    return x, y


def batch(pairs, rng, size, crop):
    xs, ys = [], []
    for _ in range(size):
        inp, mask = pairs[rng.integers(len(pairs))]
        h, w = inp.shape
        # crops mostly inside the picture, sometimes over its padded edge
        if rng.random() < 0.85:
            y0 = rng.integers(0, max(1, h - crop + 1)) if h > crop else 0
            x0 = rng.integers(0, max(1, w - crop + 1)) if w > crop else 0
        else:
            y0 = rng.integers(0, SIDE - crop + 1)
            x0 = rng.integers(0, SIDE - crop + 1)
        cx = np.zeros((crop, crop), np.uint8)
        cy = np.zeros((crop, crop), bool)
        sub_i = inp[y0:y0 + crop, x0:x0 + crop]
        cx[:sub_i.shape[0], :sub_i.shape[1]] = sub_i
        cy[:sub_i.shape[0], :sub_i.shape[1]] = mask[y0:y0 + crop, x0:x0 + crop]
        if rng.random() < 0.5:
            cx, cy = cx[:, ::-1], cy[:, ::-1]
        xs.append(cx.astype(np.float32) / 255.0)
        ys.append(cy.astype(np.int64))
    return torch.from_numpy(np.stack(xs)[:, None].copy()), torch.from_numpy(np.stack(ys).copy())


def shifted_any(t, reach, dim):
    """Pixels with a band pixel within `reach` before them (first) and after them (second) along `dim`."""
    before = torch.zeros_like(t)
    after = torch.zeros_like(t)
    n = t.shape[dim]
    for s in range(1, min(reach, n - 1) + 1):
        before.narrow(dim, s, n - s).logical_or_(t.narrow(dim, 0, n - s))
        after.narrow(dim, 0, n - s).logical_or_(t.narrow(dim, s, n - s))
    return before, after


def loss_weights(target, gap_weight=1.0, edge_weight=1.0, reach=6):
    """Per-pixel loss weights. Background pixels with band pixels within
    `reach` on both their left and their right (the narrow gaps between
    neighbouring lanes) count `gap_weight` times, so that the network keeps
    adjacent bands apart; background pixels within `reach` above or below a
    band count `edge_weight` times, so that a band does not run into the smear
    under it or the band above."""
    t = target.bool()
    w = torch.ones(t.shape, dtype=torch.float32)
    if edge_weight > 1.0:
        above, below = shifted_any(t, reach, t.dim() - 2)
        w[(above | below) & ~t] = edge_weight
    if gap_weight > 1.0:
        left, right = shifted_any(t, reach, t.dim() - 1)
        w[left & right & ~t] = gap_weight
    return w


def loss_fn(logits, target, gap_weight=1.0, edge_weight=1.0):
    if gap_weight > 1.0 or edge_weight > 1.0:
        ce = (F.cross_entropy(logits, target, reduction="none") * loss_weights(target, gap_weight, edge_weight)).mean()
    else:
        ce = F.cross_entropy(logits, target)
    p = torch.softmax(logits, dim=1)[:, 1]
    t = target.float()
    inter = (p * t).sum()
    dice = 1 - (2 * inter + 1) / (p.sum() + t.sum() + 1)
    return ce + 0.5 * dice


def evaluate(net, pairs):
    net.eval()
    tp = fp = fn = 0
    with torch.no_grad():
        for inp, mask in pairs:
            x, y = place(inp, mask)
            out = net(torch.from_numpy(x.astype(np.float32)[None, None] / 255.0))
            pred = (torch.softmax(out, 1)[0, 1].numpy() > 0.5)
            tp += int((pred & y).sum())
            fp += int((pred & ~y).sum())
            fn += int((~pred & y).sum())
    net.train()
    return tp / max(1, tp + fp), tp / max(1, tp + fn)


def load_state(path):
    """The weights of a checkpoint, or of an exported ONNX model of the same shape."""
    if not path.endswith(".onnx"):
        return torch.load(path, map_location="cpu")["state"]
    import onnx
    from onnx import numpy_helper
    m = onnx.load(path)
    return {i.name[len("net."):]: torch.from_numpy(numpy_helper.to_array(i).copy())
            for i in m.graph.initializer if i.name.startswith("net.")}


def train(a):
    torch.manual_seed(a.seed)
    rng = np.random.default_rng(a.seed)
    torch.set_num_threads(a.threads)
    pairs = [p for folder in a.data for p in make_dataset.load(folder)]
    val = pairs[-a.val:]
    pairs = pairs[:-a.val]
    print("training images", len(pairs), "validation", len(val), flush=True)
    arch = {"stem": a.stem, "c": tuple(a.chans)}
    net = BandNet(**arch)
    if a.init:  # go on from an earlier run (or an exported model) of the same shape
        net.load_state_dict(load_state(a.init))
    print("parameters", sum(p.numel() for p in net.parameters()), flush=True)
    opt = torch.optim.AdamW(net.parameters(), lr=a.lr, weight_decay=1e-4)
    os.makedirs(a.out, exist_ok=True)
    start = time.time()
    running = 0.0
    for step in range(1, a.steps + 1):
        lr = a.lr * 0.5 * (1 + math.cos(math.pi * min(1.0, step / a.steps)))
        if step < 100:
            lr *= step / 100
        for g in opt.param_groups:
            g["lr"] = lr
        x, y = batch(pairs, rng, a.batch, a.crop)
        loss = loss_fn(net(x), y, a.gap_weight, a.edge_weight)
        opt.zero_grad()
        loss.backward()
        opt.step()
        running = 0.98 * running + 0.02 * loss.item() if step > 1 else loss.item()
        if step % 50 == 0:
            print("step %d loss %.4f lr %.5f %.0fs" % (step, running, lr, time.time() - start), flush=True)
        if step % a.eval_every == 0 or step == a.steps:
            prec, rec = evaluate(net, val)
            print("step %d pixel precision %.4f recall %.4f" % (step, prec, rec), flush=True)
            saved = {"arch": arch, "step": step, "state": net.state_dict()}
            torch.save(saved, os.path.join(a.out, "model.pt"))
            torch.save(saved, os.path.join(a.out, "model_%d.pt" % step))


def export(a):
    import onnx
    saved = torch.load(a.export, map_location="cpu")
    net = BandNet(**saved["arch"])
    net.load_state_dict(saved["state"])
    net.eval()
    model = Exported(net, a.band_bias)
    dummy = torch.zeros(1, 1, SIDE, SIDE)
    torch.onnx.export(model, dummy, a.onnx, input_names=["input"], output_names=["output"],
                      opset_version=12, do_constant_folding=True)
    m = onnx.load(a.onnx)
    m.ir_version = 7
    onnx.checker.check_model(m)
    onnx.save(m, a.onnx)
    ops = {}
    for n in m.graph.node:
        ops[n.op_type] = ops.get(n.op_type, 0) + 1
    print("wrote", a.onnx, os.path.getsize(a.onnx), "bytes; ir", m.ir_version,
          "opset", [(o.domain, o.version) for o in m.opset_import], "ops", ops,
          "parameters", sum(p.numel() for p in net.parameters()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", nargs="+", help="one or more folders written by make_dataset.py")
    ap.add_argument("--out", default="work/run")
    ap.add_argument("--steps", type=int, default=3000)
    ap.add_argument("--batch", type=int, default=12)
    ap.add_argument("--crop", type=int, default=288)
    ap.add_argument("--lr", type=float, default=3e-3)
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--stem", type=int, default=8)
    ap.add_argument("--chans", type=int, nargs="+", default=[16, 24, 32, 48])
    ap.add_argument("--val", type=int, default=20)
    ap.add_argument("--eval-every", type=int, default=500)
    ap.add_argument("--init")
    ap.add_argument("--gap-weight", type=float, default=1.0)
    ap.add_argument("--edge-weight", type=float, default=1.0)
    ap.add_argument("--export")
    ap.add_argument("--onnx")
    ap.add_argument("--band-bias", type=float, default=0.0)
    a = ap.parse_args()
    if a.export:
        export(a)
    else:
        train(a)


if __name__ == "__main__":
    main()
